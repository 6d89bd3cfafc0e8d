#pragma once
// Small text helpers for labels refreshed every frame: they build into a reused buffer and
// write a label only when its text really changes, so a running race allocates nothing for
// its displays once the buffers have grown to their longest text.
#include <charconv>
#include <string>
#include <string_view>

#include "platform/ui/Widgets.h"

namespace racer {

/// Appends a whole number in decimal ("-12", "0", "3000").
inline void AppendInt(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

/// Appends minutes ":" seconds ":" hundredths.
inline void AppendJoinedTime(std::string& out, const std::string& minutes, const std::string& seconds,
                             const std::string& hundredths) {
    out += minutes;
    out += ':';
    out += seconds;
    out += ':';
    out += hundredths;
}

/// Sets a label's text if it differs; a null label is skipped (the scene did not set it).
inline void SetLabelText(Label* label, std::string_view text) {
    if (label && label->text != text) label->text.assign(text.data(), text.size());
}

}  // namespace racer
