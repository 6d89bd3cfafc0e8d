#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/SteeringWheelControl.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// A point on a circle round the wheel's centre, `degrees` clockwise from straight up.
Vec2 At(float degrees, float radius = 100.0f) {
    const float a = glm::radians(degrees);
    return Vec2(std::sin(a), std::cos(a)) * radius;
}

struct WheelScene {
    test::EngineFixture f;
    SteeringWheelControl* wheel = nullptr;
    WheelScene() {
        auto s = f.NewScene();
        wheel = &s->CreateObject("Wheel").AddComponent<SteeringWheelControl>();
        f.Activate(std::move(s));
        f.engine.RunFrame();
    }
    // Drags from `from` to `to` degrees in small steps, as a finger reports it.
    void Drag(PointerId finger, float from, float to) {
        wheel->PointerDown(finger, At(from));
        const int steps = 20;
        for (int i = 1; i <= steps; ++i)
            wheel->PointerMove(finger, At(from + (to - from) * static_cast<float>(i) / steps));
    }
};

struct DragCase {
    float from, to;  // degrees clockwise from up where the finger goes down and ends
    float expectedAngle;
};

class SteeringWheelDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(SteeringWheelDrag, TurnsByTheFingersAngleUpToTheLimit) {
    WheelScene w;
    w.Drag(1, GetParam().from, GetParam().to);
    EXPECT_NEAR(w.wheel->Angle(), GetParam().expectedAngle, 1e-3f);
    EXPECT_NEAR(w.wheel->Value(), GetParam().expectedAngle / w.wheel->maximumAngle, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteeringWheelDrag,
    ::testing::Values(DragCase{0.0f, 60.0f, 60.0f},      // top, dragged right: clockwise, steering right
                      DragCase{0.0f, -45.0f, -45.0f},    // dragged left
                      DragCase{180.0f, 120.0f, -60.0f},  // at the bottom, a drag to the right turns it back
                      DragCase{150.0f, 210.0f, 60.0f},   // across straight down: no jump of a whole turn
                      DragCase{0.0f, 300.0f, 120.0f},    // held at the limit
                      DragCase{-90.0f, -300.0f, -120.0f}));

TEST(SteeringWheelControl, IgnoresTheCentreAndSecondFingers) {
    WheelScene w;
    w.wheel->PointerDown(1, Vec2(2.0f, 2.0f));  // inside the dead radius: no direction yet
    w.wheel->PointerMove(1, Vec2(-3.0f, 1.0f));
    EXPECT_FLOAT_EQ(w.wheel->Angle(), 0.0f);
    w.wheel->PointerMove(1, At(30.0f));  // out of the centre: the direction counts from here
    w.wheel->PointerMove(1, At(50.0f));
    EXPECT_NEAR(w.wheel->Angle(), 20.0f, 1e-3f);

    w.wheel->PointerDown(2, At(90.0f));  // a second finger on the wheel turns nothing
    w.wheel->PointerMove(2, At(0.0f));
    w.wheel->PointerUp(2);
    EXPECT_NEAR(w.wheel->Angle(), 20.0f, 1e-3f);
    EXPECT_TRUE(w.wheel->IsHeld());
}

TEST(SteeringWheelControl, ReturnsToTheCentreInRealTimeOnceLetGo) {
    WheelScene w;
    w.Drag(7, 0.0f, 100.0f);
    w.f.engine.RunFrames(30);
    EXPECT_NEAR(w.wheel->Angle(), 100.0f, 1e-3f) << "held: stays turned";
    w.wheel->PointerUp(7);
    w.f.engine.MutableTime().SetTimeScale(0.0f);  // a paused game still lets the wheel go back
    w.f.engine.RunFrames(6);                      // 0.1 s at 400 degrees per second
    EXPECT_NEAR(w.wheel->Angle(), 60.0f, 0.5f);
    w.f.engine.RunFrames(60);
    EXPECT_FLOAT_EQ(w.wheel->Angle(), 0.0f) << "and stops at the centre";
}

TEST(SteeringWheelControl, SwitchedOffItLetsGoAndCentres) {
    WheelScene w;
    w.Drag(3, 0.0f, -80.0f);
    w.wheel->Object().SetActive(false);
    EXPECT_FALSE(w.wheel->IsHeld());
    EXPECT_FLOAT_EQ(w.wheel->Value(), 0.0f);
}

}  // namespace
}  // namespace racer
