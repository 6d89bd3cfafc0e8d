#pragma once
// How the game shows a time: minutes, seconds and hundredths, each at least two digits.
#include <string>

namespace racer {

struct TimeStrings {
    std::string minutes;     ///< whole seconds / 60; three or more digits from 100 minutes on
    std::string seconds;     ///< 00 to 59
    std::string hundredths;  ///< 00 to 99, truncated, never rounded up
    /// minutes ":" seconds ":" hundredths, e.g. "01:15:00".
    std::string Joined() const;
};

/// The time strings of `seconds` (float seconds). Negative and non-finite times, which no
/// clock produces, show as "00:00:00".
TimeStrings FormatTime(float seconds);
/// The same three strings written into existing ones (the race clocks, every fixed step).
void FormatTime(float seconds, std::string& minutes, std::string& secs, std::string& hundredths);

}  // namespace racer
