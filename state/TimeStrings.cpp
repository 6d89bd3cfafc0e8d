#include "state/TimeStrings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace racer {

namespace {

// A whole, non-negative number in decimal, at least two digits ("00" format). %.0f prints
// any integral double exactly, so even the largest float's minutes come out whole.
void WriteTwoDigits(double whole, std::string& out) {
    // The race clocks format six of these every fixed step: below 100 the two digits are
    // written directly (the same text snprintf gives, without its float formatting), into the
    // string's own room.
    if (whole >= 0.0 && whole < 100.0 && !std::signbit(whole) && std::trunc(whole) == whole) {
        const int n = static_cast<int>(whole);
        const char text[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        out.assign(text, 2);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02.0f", whole);
    out.assign(text);
}

}  // namespace

std::string TimeStrings::Joined() const { return minutes + ":" + seconds + ":" + hundredths; }

TimeStrings FormatTime(float t) {
    TimeStrings strings;
    FormatTime(t, strings.minutes, strings.seconds, strings.hundredths);
    return strings;
}

void FormatTime(float t, std::string& minutesText, std::string& secondsText, std::string& hundredthsText) {
    // Also -0 (a hand-edited store), which would otherwise print its sign: "00:-0:-0".
    if (!std::isfinite(t) || !(t > 0.0f)) t = 0.0f;

    // Minutes: integer division of the whole seconds. Past 2^63 s every float is a multiple
    // of 2^40, which makes the double quotient close enough for a clock nobody will read.
    double wholeSeconds = std::trunc(static_cast<double>(t));
    double minutes = wholeSeconds < 9.2e18
                         ? static_cast<double>(static_cast<std::int64_t>(wholeSeconds) / 60)
                         : std::floor(wholeSeconds / 60.0);

    // fmod is exact, so 61.5 gives 1.5 and floors to 1.
    double seconds = std::floor(std::fmod(static_cast<double>(t), 60.0));

    // The product is taken in single precision on purpose: its rounding makes 1.15f show 15
    // hundredths, where the exact product (114.9999...) would truncate to 14. Near the float
    // limit it overflows; such a time has no fraction anyway.
    float scaled = t * 100.0f;
    double hundredths = std::isfinite(scaled) ? std::fmod(std::trunc(static_cast<double>(scaled)), 100.0) : 0.0;

    WriteTwoDigits(minutes, minutesText);
    WriteTwoDigits(seconds, secondsText);
    WriteTwoDigits(hundredths, hundredthsText);
}

}  // namespace racer
