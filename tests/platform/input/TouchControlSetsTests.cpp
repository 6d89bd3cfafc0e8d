#include <gtest/gtest.h>

#include "platform/input/InputNames.h"
#include "platform/input/SteeringWheelControl.h"
#include "platform/input/TouchControlSets.h"
#include "platform/ui/Widgets.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// Both control sets with their widgets, as the race scene has them; the UI front end's part
// (holding buttons) is done by setting `pressed`.
struct ControlsScene {
    test::EngineFixture f;
    SceneObject* wheelSet = nullptr;
    SceneObject* arrowSet = nullptr;
    SteeringWheelControl* wheel = nullptr;
    Button* throttle = nullptr;
    Button* brake = nullptr;
    Button* handbrake = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Button* up = nullptr;
    Button* down = nullptr;
    Button* arrowHandbrake = nullptr;
    ArrowControlSet* arrows = nullptr;

    ControlsScene() {
        auto s = f.NewScene();
        wheelSet = &s->CreateObject("WheelControl");
        wheel = &wheelSet->CreateChild("Wheel").AddComponent<SteeringWheelControl>();
        throttle = &wheelSet->CreateChild("Accelerate").AddComponent<Button>();
        brake = &wheelSet->CreateChild("Brake").AddComponent<Button>();
        handbrake = &wheelSet->CreateChild("Handbrake").AddComponent<Button>();
        auto& ws = wheelSet->AddComponent<WheelControlSet>();
        ws.wheel = wheel;
        ws.throttle = throttle;
        ws.brake = brake;
        ws.handbrake = handbrake;

        arrowSet = &s->CreateObject("ArrowControl");
        left = &arrowSet->CreateChild("Left").AddComponent<Button>();
        right = &arrowSet->CreateChild("Right").AddComponent<Button>();
        up = &arrowSet->CreateChild("Accelerate").AddComponent<Button>();
        down = &arrowSet->CreateChild("Brake").AddComponent<Button>();
        arrowHandbrake = &arrowSet->CreateChild("Handbrake").AddComponent<Button>();
        auto& as = arrowSet->AddComponent<ArrowControlSet>();
        as.handbrake = arrowHandbrake;
        arrows = &as;
        as.left = left;
        as.right = right;
        as.up = up;
        as.down = down;
        f.Activate(std::move(s));
    }
    float Touch(std::string_view axis) {
        // Only the touch source is written here, so the strongest value is the touch one.
        return f.engine.Input().GetAxis(axis);
    }
};

struct ArrowCase {
    bool left, right, up, down;
    float horizontal, vertical;
};

class ArrowControlSetAxes : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowControlSetAxes, HeldButtonsGiveTheDrivingAxes) {
    ControlsScene c;
    c.wheelSet->SetActive(false);
    const ArrowCase a = GetParam();
    c.left->pressed = a.left;
    c.right->pressed = a.right;
    c.up->pressed = a.up;
    c.down->pressed = a.down;
    c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kVerticalAxis), a.vertical);  // the pedals act at once
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 0.0f);
    for (int frame = 0; frame < 30; ++frame) c.f.engine.RunFrame();  // the steering glides to full lock
    EXPECT_FLOAT_EQ(c.Touch(kHorizontalAxis), a.horizontal);
    EXPECT_FLOAT_EQ(c.Touch(kVerticalAxis), a.vertical);
}

// A thumb's tap on an arrow gives part of the lock and lets it go again quickly; pressing the
// other arrow starts from the centre; the handbrake button feeds "Jump".
TEST(ArrowControlSet, SteeringGlidesOutAndBackAndTheHandbrakeFeedsJump) {
    ControlsScene c;
    c.wheelSet->SetActive(false);
    const float frame = 1.0f / 60.0f;  // the fixture's real seconds per frame
    c.right->pressed = true;
    for (int i = 0; i < 7; ++i) c.f.engine.RunFrame();  // a 0.12 s tap
    const float peak = c.Touch(kHorizontalAxis);
    EXPECT_NEAR(peak, 7.0f * frame * c.arrows->steerRate, 1e-4f);
    EXPECT_LT(peak, 0.4f);
    c.right->pressed = false;
    c.f.engine.RunFrame();
    EXPECT_NEAR(c.Touch(kHorizontalAxis), peak - frame * c.arrows->returnRate, 1e-4f);
    for (int i = 0; i < 5; ++i) c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kHorizontalAxis), 0.0f) << "back in the centre a tenth of a second after the tap";

    c.right->pressed = true;
    for (int i = 0; i < 10; ++i) c.f.engine.RunFrame();
    ASSERT_GT(c.Touch(kHorizontalAxis), 0.0f);
    c.right->pressed = false;
    c.left->pressed = true;
    c.f.engine.RunFrame();
    EXPECT_NEAR(c.Touch(kHorizontalAxis), -frame * c.arrows->steerRate, 1e-4f);

    c.arrowHandbrake->pressed = true;
    c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 1.0f);
    c.arrowSet->SetActive(false);
    c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 0.0f);
    EXPECT_FLOAT_EQ(c.Touch(kHorizontalAxis), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowControlSetAxes,
                         ::testing::Values(ArrowCase{false, false, false, false, 0.0f, 0.0f},
                                           ArrowCase{false, true, true, false, 1.0f,
                                                     1.0f},  // two fingers: right and up
                                           ArrowCase{true, false, false, true, -1.0f, -1.0f},
                                           ArrowCase{true, true, true, true, 0.0f, 0.0f}));  // opposites cancel

TEST(WheelControlSet, WheelPedalsAndHandbrakeFeedTheTouchSource) {
    ControlsScene c;
    c.arrowSet->SetActive(false);
    c.wheel->PointerDown(1, Vec2(0.0f, 100.0f));
    c.wheel->PointerMove(1, Vec2(100.0f, 0.0f));  // a quarter turn clockwise
    c.throttle->pressed = true;
    c.handbrake->pressed = true;
    c.f.engine.RunFrame();
    EXPECT_NEAR(c.Touch(kHorizontalAxis), 90.0f / c.wheel->maximumAngle, 1e-4f);
    EXPECT_FLOAT_EQ(c.Touch(kVerticalAxis), 1.0f);
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 1.0f);

    c.throttle->pressed = false;
    c.brake->pressed = true;
    c.handbrake->pressed = false;
    c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kVerticalAxis), -1.0f);
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 0.0f);
}

TEST(WheelControlSet, ASetSwitchedOffLetsGoOfEveryAxis) {
    ControlsScene c;
    c.arrowSet->SetActive(false);
    c.throttle->pressed = true;
    c.handbrake->pressed = true;
    c.f.engine.RunFrame();
    ASSERT_FLOAT_EQ(c.Touch(kVerticalAxis), 1.0f);
    c.wheelSet->SetActive(false);  // the pause or the end of the race hides the set
    c.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(c.Touch(kVerticalAxis), 0.0f);
    EXPECT_FLOAT_EQ(c.Touch(kJumpAxis), 0.0f);
}

}  // namespace
}  // namespace racer
