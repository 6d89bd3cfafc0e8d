/*
 * Checks that pointer movement and scroll gather between Apply calls and are spent by each one,
 * while the held button is a state that lasts until it is changed or reset.
 */
#include <gtest/gtest.h>

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"
#include "platform/input/PointerAxes.h"

namespace racer {
namespace {

TEST(PointerAxes, SumsAFramesMovementThenStartsAgainAtZero) {
    PointerAxes p;
    InputAxes input;
    p.AddMotion(10.0f, 4.0f);
    p.AddMotion(5.0f, -14.0f);  // two motion events in one frame
    p.AddScroll(1.0f);
    p.SetPrimaryHeld(true);
    p.Apply(input);
    // Movement is scaled by 0.1: x sums to 15 and gives 1.5, y sums to -10 and gives 1.0 once
    // flipped.
    EXPECT_FLOAT_EQ(input.GetAxis(kMouseXAxis), 1.5f);
    EXPECT_FLOAT_EQ(input.GetAxis(kMouseYAxis), 1.0f) << "windows count y down; the axis counts up";
    EXPECT_FLOAT_EQ(input.GetAxis(kMouseScrollAxis), 0.1f);
    EXPECT_TRUE(input.GetButton(kPrimaryPointerAxis));

    p.Apply(input);  // a frame without events
    EXPECT_FLOAT_EQ(input.GetAxis(kMouseXAxis), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis(kMouseScrollAxis), 0.0f);
    EXPECT_TRUE(input.GetButton(kPrimaryPointerAxis)) << "the button stays held";

    p.Reset();
    p.Apply(input);
    EXPECT_FALSE(input.GetButton(kPrimaryPointerAxis));
}

}  // namespace
}  // namespace racer
