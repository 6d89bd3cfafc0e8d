/*
 * Drives the keyboard's digital keys through KeyboardDriving, which turns held keys into gliding
 * axis values; SetKey only changes what is held, and each Apply moves the axes by the time it is
 * given.
 */
#include <gtest/gtest.h>

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"
#include "platform/input/KeyboardDriving.h"

namespace racer {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(KeyboardDriving, SteeringGlidesInAndOutAndSnapsThroughZero) {
    KeyboardDriving k;
    InputAxes input;
    k.SetKey(DrivingKey::Right, 0, true);
    k.Apply(input, 0.1f);
    EXPECT_NEAR(input.GetAxis(kHorizontalAxis), 0.3f, 1e-5f) << "3 per second towards the key";
    k.Apply(input, 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kHorizontalAxis), 1.0f) << "and no further than full";

    k.SetKey(DrivingKey::Right, 0, false);
    k.SetKey(DrivingKey::Left, 0, true);
    // The axis stood at 1. Gliding down from there would leave it at 0.95 after this frame; the
    // snap to 0 gives -0.05 instead.
    k.Apply(input, kFrame);
    EXPECT_NEAR(input.GetAxis(kHorizontalAxis), -3.0f * kFrame, 1e-5f) << "the other way starts from 0";

    k.SetKey(DrivingKey::Left, 0, false);
    k.Apply(input, kFrame);
    EXPECT_FLOAT_EQ(input.GetAxis(kHorizontalAxis), 0.0f) << "let go, it falls back to 0, not past it";
}

TEST(KeyboardDriving, TwoKeysForOneDirectionAndTheHandbrake) {
    KeyboardDriving k;
    InputAxes input;
    // The second argument tells apart the keys bound to one direction, so releasing one must not
    // cancel the other.
    k.SetKey(DrivingKey::Up, 0, true);  // the up arrow
    k.SetKey(DrivingKey::Up, 1, true);  // and W
    k.SetKey(DrivingKey::Up, 0, false);
    k.SetKey(DrivingKey::Handbrake, 0, true);
    k.Apply(input, 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kVerticalAxis), 1.0f) << "W still holds the throttle";
    EXPECT_FLOAT_EQ(input.GetAxis(kJumpAxis), 1.0f);

    k.ReleaseAll();
    k.Apply(input, 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kVerticalAxis), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kJumpAxis), 0.0f);
    // Count and slot 5 lie outside the key table; a full second of Apply would reveal either one
    // if it had been stored.
    k.SetKey(DrivingKey::Count, 0, true);  // out of range: ignored, no crash
    k.SetKey(DrivingKey::Up, 5, true);
    k.Apply(input, 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kVerticalAxis), 0.0f);
}

}  // namespace
}  // namespace racer
