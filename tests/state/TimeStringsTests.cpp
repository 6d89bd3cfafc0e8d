/*
 * Pins down the text shown for race times, the keys for numbered saved values and the circuit
 * names. The time tests cover both forms of FormatTime: one returns a TimeStrings, whose Joined()
 * puts colons between the parts, and the other writes into three strings the caller owns. Each
 * test stands alone and shares no state.
 */
#include "state/Circuits.h"
#include "state/SavedStateKeys.h"
#include "state/TimeStrings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace racer {
namespace {

TEST(FormatTimeTest, ShowsMinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Minutes do not roll over into hours: 3600.5 s is 60 minutes and 0.5 s, hence 60:00:50. 1.15f
    // is stored slightly below 1.15 but must show 15 hundredths; cutting off the exact stored
    // value would give 14.
    const Case cases[] = {
        {0.0f, "00:00:00"},     {75.0f, "01:15:00"},     {61.5f, "01:01:50"},
        {83.25f, "01:23:25"},   {125.5f, "02:05:50"},    {250.75f, "04:10:75"},
        {3600.5f, "60:00:50"},  {6000.0f, "100:00:00"},  {59.999f, "00:59:99"},  // truncated, never rounded up
        {119.99f, "01:59:99"},  {1.15f, "00:01:15"},     {0.01f, "00:00:01"},
        {600000.0f, "10000:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTime(c.seconds).Joined(), c.shown) << c.seconds;
}

TEST(FormatTimeTest, KeepsTheThreePartsApart) {
    TimeStrings t = FormatTime(6061.07f);
    EXPECT_EQ(t.minutes, "101");
    EXPECT_EQ(t.seconds, "01");
    EXPECT_EQ(t.hundredths, "07");
}

TEST(FormatTimeTest, WritingIntoStringsThatHeldAnotherTimeLeavesNothingOfIt) {
    // The race clocks reuse their strings: a shorter text must replace a longer one whole.
    std::string minutes = "1234567890123456789012345", seconds = "xx", hundredths = "long leftover text";
    // FLT_MAX makes the minutes longer than their starting text, and 59.99 then shrinks them to
    // two digits.
    for (float t : {6061.07f, 75.5f, 0.0f, FLT_MAX, 59.99f}) {
        FormatTime(t, minutes, seconds, hundredths);
        const TimeStrings fresh = FormatTime(t);
        EXPECT_EQ(minutes, fresh.minutes) << t;
        EXPECT_EQ(seconds, fresh.seconds) << t;
        EXPECT_EQ(hundredths, fresh.hundredths) << t;
    }
}

TEST(FormatTimeTest, TimesNoClockMakesShowAsZero) {
    // NaN compares false with every number, so a plain test for below zero would let it through.
    const float cases[] = {-0.5f, -75.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float t : cases) EXPECT_EQ(FormatTime(t).Joined(), "00:00:00") << t;
}

TEST(FormatTimeTest, TheLargestFloatStillGivesWholeStrings) {
    TimeStrings t = FormatTime(FLT_MAX);
    // FLT_MAX is about 3.4e38 s, or 5.7e36 minutes: 37 digits, far more than a 64-bit integer
    // holds.
    EXPECT_GT(t.minutes.size(), 30u);
    EXPECT_EQ(t.minutes.find_first_not_of("0123456789"), std::string::npos) << t.minutes;
    EXPECT_EQ(t.seconds.size(), 2u);
    EXPECT_EQ(t.hundredths, "00");
}

TEST(SavedStateKeysTest, NumberedKeysAppendThePlainDecimalNumber) {
    EXPECT_EQ(OwnedCarNumberKey(1), "OwnedCarNumber1");
    EXPECT_EQ(OwnedCarNumberKey(12), "OwnedCarNumber12");
    EXPECT_EQ(BestLapTimeKey(2), "BestLapTimeLevel2");
    EXPECT_EQ(BestRaceTimeKey(3), "BestRaceTimeLevel3");
}

TEST(CircuitsTest, NamesOnlyTheThreeCircuits) {
    EXPECT_EQ(CircuitName(1), "Easy");
    EXPECT_EQ(CircuitName(2), "Medium");
    EXPECT_EQ(CircuitName(3), "Hard");
    // 0 and 4 are the nearest numbers outside the valid range of 1 to 3.
    for (int outside : {0, 4, -1}) {
        EXPECT_EQ(CircuitName(outside), "") << outside;
        EXPECT_FALSE(IsValidCircuit(outside)) << outside;
    }
}

}  // namespace
}  // namespace racer
