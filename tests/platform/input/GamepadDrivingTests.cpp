/*
 * Covers the path from raw gamepad values to driving axes: the dead-zone arithmetic on its own,
 * then a pad whose stored state reaches InputAxes when Apply is called, where it competes with the
 * keyboard.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/input/GamepadDriving.h"
#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"

namespace racer {
namespace {

struct DeadZoneCase {
    float value, zone, expected;
};

class GamepadDeadZone : public ::testing::TestWithParam<DeadZoneCase> {};

// What lies outside the zone is rescaled so that there is no jump at its edge: 0.575 with a zone
// of 0.15 gives (0.575 - 0.15) / 0.85 = 0.5. Values past 1 are clamped, and NaN reads as centred.
TEST_P(GamepadDeadZone, InsideIsZeroAndTheRestSpansTheFullRange) {
    EXPECT_NEAR(GamepadDriving::RemoveDeadZone(GetParam().value, GetParam().zone), GetParam().expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GamepadDeadZone,
                         ::testing::Values(DeadZoneCase{0.1f, 0.15f, 0.0f}, DeadZoneCase{0.15f, 0.15f, 0.0f},
                                           DeadZoneCase{0.575f, 0.15f, 0.5f}, DeadZoneCase{-0.575f, 0.15f, -0.5f},
                                           DeadZoneCase{1.0f, 0.15f, 1.0f}, DeadZoneCase{1.5f, 0.15f, 1.0f},
                                           DeadZoneCase{std::numeric_limits<float>::quiet_NaN(), 0.15f, 0.0f}));

TEST(GamepadDriving, StickTriggersAndAFeedTheGamepadSource) {
    GamepadDriving pad;
    InputAxes input;
    pad.SetSteering(-1.0f);
    pad.SetThrottle(1.0f);
    pad.SetBrake(0.3f);
    pad.SetHandbrake(true);
    pad.Apply(input);
    EXPECT_FLOAT_EQ(input.GetAxis(kHorizontalAxis), -1.0f);
    // The brake has a dead zone of 0.05, so 0.3 becomes about 0.263 and the axis about 0.737.
    EXPECT_NEAR(input.GetAxis(kVerticalAxis), 1.0f - (0.3f - 0.05f) / 0.95f, 1e-5f) << "right trigger minus left";
    EXPECT_FLOAT_EQ(input.GetAxis(kJumpAxis), 1.0f);

    // The keyboard at the same time: the stronger of the two wins per axis.
    input.SetAxis(kHorizontalAxis, InputSource::Keyboard, 0.4f);
    EXPECT_FLOAT_EQ(input.GetAxis(kHorizontalAxis), -1.0f);

    pad.Reset();  // unplugged
    // The cleared state has to be applied to replace the old -1; only then does the keyboard's 0.4
    // show.
    pad.Apply(input);
    EXPECT_FLOAT_EQ(input.GetAxis(kHorizontalAxis), 0.4f);
    EXPECT_FLOAT_EQ(input.GetAxis(kVerticalAxis), 0.0f);
}

}  // namespace
}  // namespace racer
