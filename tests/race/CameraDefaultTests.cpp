/*
 * These tests run an orbit camera in a small simulated scene and check its glide, distance,
 * angles, pause and reset, then test angle limiting and the smoothing function on their own.
 * OrbitScene builds the scene, Pointer writes the input axes, and a frame must run before that
 * input shows in the orbit's fields. The orbit keeps a desired distance apart from the smoothed
 * one, and several tests depend on that difference. The parameterised suites hold the limits:
 * distance 3 to 10, pitch -40 to 80 degrees, yaw unbounded.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Math.h"
#include "platform/input/InputNames.h"
#include "race/CameraDefault.h"
#include "race/SmoothDamp.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// An orbit camera round a target at (0, 1, 0), on the 60 Hz simulated clock; the pointer axes
// are written as the window's pointer source writes them.
struct OrbitScene {
    test::EngineFixture f;
    // Borrowed pointers into the scene that the fixture takes over in Activate, so they are good
    // only as long as that scene lives.
    SceneObject* target = nullptr;
    SceneObject* camera = nullptr;
    CameraDefault* orbit = nullptr;

    explicit OrbitScene(float editorDistance = 5.0f) {
        auto s = f.NewScene();
        target = &s->CreateObject("Showcase");
        target->SetPosition(Vec3(0.0f, 1.0f, 0.0f));
        camera = &s->CreateObject("Camera");
        orbit = &camera->AddComponent<CameraDefault>();
        // The target and distance are set before Activate, so the component already has them when
        // it starts; the start-distance cases rely on this.
        orbit->TargetLookAt = target;
        orbit->Distance = editorDistance;
        f.Activate(std::move(s));
    }
    // Writes all four axes on each call, so a call without a scroll value also clears an earlier
    // scroll.
    void Pointer(bool held, float dx, float dy, float scroll = 0.0f) {
        InputAxes& in = f.engine.Input();
        in.SetAxis(kPrimaryPointerAxis, InputSource::Pointer, held ? 1.0f : 0.0f);
        in.SetAxis(kMouseXAxis, InputSource::Pointer, dx);
        in.SetAxis(kMouseYAxis, InputSource::Pointer, dy);
        in.SetAxis(kMouseScrollAxis, InputSource::Pointer, scroll);
    }
};

TEST(CameraDefault, StartsAtTheOriginAndGlidesOutToItsOrbit) {
    OrbitScene o;
    o.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(o.orbit->mouseY, 10.0f);
    EXPECT_FLOAT_EQ(o.orbit->mouseX, 0.0f);
    // The first frame moves only part of the way from (0, 0, 0).
    const Vec3 orbitPoint = o.orbit->CalculatePosition(10.0f, 0.0f, 5.0f);
    // The two bounds together show a glide: still over half a metre from the orbit point, yet
    // nearer the origin than that point is. A camera that jumped straight there would fail the
    // first.
    EXPECT_GT(glm::distance(o.camera->Position(), orbitPoint), 0.5f);
    EXPECT_LT(glm::length(o.camera->Position()), glm::length(orbitPoint));

    o.f.engine.RunFrames(120);
    EXPECT_NEAR(glm::distance(o.camera->Position(), orbitPoint), 0.0f, 1e-3f);
    // Pitch 10 degrees, yaw 0: behind the target (-Z) and above it, looking at it.
    EXPECT_NEAR(orbitPoint.y, 1.0f + 5.0f * std::sin(glm::radians(10.0f)), 1e-4f);
    // With distance 5 and pitch 10, z is about -4.92 and y about 1.87, of which 1 is the target's
    // own height.
    EXPECT_NEAR(orbitPoint.z, -5.0f * std::cos(glm::radians(10.0f)), 1e-4f);
    const Vec3 toTarget = glm::normalize(o.target->Position() - o.camera->Position());
    // A dot product above 0.9999 allows an error of under one degree in the viewing direction.
    EXPECT_GT(glm::dot(o.camera->Forward(), toTarget), 0.9999f);
}

TEST(CameraDefault, RestsWhileNothingDrawsIgnoringThePointerThenGlidesOutAsAtStart) {
    OrbitScene o;
    o.f.engine.SetDraws(false);
    // At 5 degrees per unit, 30 frames of this drag would give 600 degrees of yaw if the orbit
    // read it.
    o.Pointer(true, 4.0f, 0.0f);
    o.f.engine.RunFrames(30);
    EXPECT_EQ(o.camera->Position(), Vec3(0.0f));
    EXPECT_FLOAT_EQ(o.orbit->mouseX, 0.0f) << "the orbit reads no input it would not show";
    // Let go before drawing resumes, or the first drawn frame would turn the orbit away from the
    // yaw of 0 expected below.
    o.Pointer(false, 0.0f, 0.0f);
    o.f.engine.SetDraws(true);
    o.f.engine.RunFrames(120);
    EXPECT_NEAR(glm::distance(o.camera->Position(), o.orbit->CalculatePosition(10.0f, 0.0f, 5.0f)), 0.0f, 1e-3f);
}

struct StartDistanceCase {
    float editor;
    float expected;
};

class CameraDefaultStart : public ::testing::TestWithParam<StartDistanceCase> {};

// The limit is applied at start to both the distance that Reset goes back to and the one being
// approached, so neither begins outside 3 to 10.
TEST_P(CameraDefaultStart, EditorDistanceIsLimitedToTheRange) {
    OrbitScene o(GetParam().editor);
    o.f.engine.RunFrame();
    EXPECT_FLOAT_EQ(o.orbit->startingDistance, GetParam().expected);
    EXPECT_FLOAT_EQ(o.orbit->desiredDistance, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraDefaultStart,
                         ::testing::Values(StartDistanceCase{0.0f, 3.0f},  // left at 0: the minimum
                                           StartDistanceCase{6.0f, 6.0f}, StartDistanceCase{25.0f, 10.0f}));

struct ScrollCase {
    float scroll;   // axis value in one frame
    float desired;  // desiredDistance afterwards, from a settled 5 m
};

class CameraDefaultScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(CameraDefaultScroll, OnlyScrollsBeyondAHundredthCount) {
    OrbitScene o;
    // One frame first, so that the smoothed distance is at 5 before the scroll is applied.
    o.f.engine.RunFrame();
    o.Pointer(false, 0.0f, 0.0f, GetParam().scroll);
    o.f.engine.RunFrame();
    EXPECT_NEAR(o.orbit->desiredDistance, GetParam().desired, 1e-5f);
}

// The threshold is exclusive: 0.01 does nothing, while 0.011 moves the full 0.055 with nothing
// subtracted. A scroll of 5 would ask for -20 and one of -5 for 30, so these end at 3 and 10.
INSTANTIATE_TEST_SUITE_P(Cases, CameraDefaultScroll,
                         ::testing::Values(ScrollCase{0.01f, 5.0f}, ScrollCase{-0.01f, 5.0f},  // exactly the threshold
                                           ScrollCase{0.011f, 5.0f - 0.055f}, ScrollCase{-0.011f, 5.0f + 0.055f},
                                           ScrollCase{0.2f, 4.0f}, ScrollCase{5.0f, 3.0f},  // limited to the range
                                           ScrollCase{-5.0f, 10.0f}));

TEST(CameraDefault, ScrollStepsFromTheSmoothedDistanceNotThePreviousWish) {
    OrbitScene o;
    o.f.engine.RunFrame();
    o.Pointer(false, 0.0f, 0.0f, 0.2f);  // ask for 4 m
    o.f.engine.RunFrame();
    const float smoothed = o.orbit->Distance;
    // Keeps the final check meaningful: above 4, a step of 1 stays clear of the minimum of 3,
    // which is also what stepping from the previous wish of 4 would give.
    ASSERT_GT(smoothed, 4.0f);
    o.Pointer(false, 0.0f, 0.0f, 0.2f);
    o.f.engine.RunFrame();
    // The second step is taken from where the distance had got to, then limited.
    EXPECT_NEAR(o.orbit->desiredDistance, smoothed - 1.0f, 1e-4f);
}

struct DragCase {
    bool held;
    float dx, dy;      // axis values, every frame for 60 frames
    float yaw, pitch;  // mouseX, mouseY afterwards
};

class CameraDefaultDrag : public ::testing::TestWithParam<DragCase> {};

// Yaw adds up over the frames without limit, while pitch is held to its range as it changes, with
// the opposite sign to the pointer's y axis.
TEST_P(CameraDefaultDrag, TurnsOnlyWhileHeldAndKeepsThePitchInItsLimits) {
    OrbitScene o;
    o.f.engine.RunFrame();
    for (int i = 0; i < 60; ++i) {
        o.Pointer(GetParam().held, GetParam().dx, GetParam().dy);
        o.f.engine.RunFrame();
    }
    EXPECT_NEAR(o.orbit->mouseX, GetParam().yaw, 1e-3f);
    EXPECT_NEAR(o.orbit->mouseY, GetParam().pitch, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraDefaultDrag,
    ::testing::Values(DragCase{false, 3.0f, 3.0f, 0.0f, 10.0f},      // not held: nothing turns
                      DragCase{true, 1.0f, 0.0f, 300.0f, 10.0f},     // 60 x 1 x 5 degrees of yaw, unbounded
                      DragCase{true, 0.0f, -1.0f, 0.0f, 80.0f},      // pointer down raises the pitch to its top
                      DragCase{true, 0.0f, 1.0f, 0.0f, -40.0f},      // and up lowers it to its bottom
                      DragCase{true, 4.0f, 0.0f, 1200.0f, 10.0f}));  // yaw past whole turns stays as it is

TEST(CameraDefault, PausedItHoldsItsPositionAndResetReturnsToTheStart) {
    OrbitScene o(7.0f);
    o.f.engine.RunFrames(30);
    const Vec3 before = o.camera->Position();
    o.f.engine.MutableTime().SetTimeScale(0.0f);
    // The scroll asks for a new distance during the pause, so the position has to hold even with
    // input present.
    o.Pointer(false, 0.0f, 0.0f, 1.0f);
    o.f.engine.RunFrames(10);
    EXPECT_NEAR(glm::distance(o.camera->Position(), before), 0.0f, 1e-5f);

    // Each of the four fields gets a value unlike its starting one, so every check after Reset can
    // fail by itself. The distances go back to the 7 given at the start.
    o.orbit->mouseX = 123.0f;
    o.orbit->mouseY = -30.0f;
    o.orbit->Distance = 9.0f;
    o.orbit->desiredDistance = 9.5f;
    o.orbit->Reset();
    EXPECT_FLOAT_EQ(o.orbit->mouseX, 0.0f);
    EXPECT_FLOAT_EQ(o.orbit->mouseY, 10.0f);
    EXPECT_FLOAT_EQ(o.orbit->Distance, 7.0f);
    EXPECT_FLOAT_EQ(o.orbit->desiredDistance, 7.0f);
}

struct ClampCase {
    float angle, min, max, expected;
};

class CameraDefaultClampAngle : public ::testing::TestWithParam<ClampCase> {};

// Whole turns are taken off only while the angle is outside ±360, and the limits are applied
// afterwards. So 370 becomes 10 and passes, while 100 is left alone by the first step and cut to
// 80 by the second.
TEST_P(CameraDefaultClampAngle, WholeTurnsThenTheLimits) {
    const ClampCase c = GetParam();
    EXPECT_NEAR(CameraDefault::ClampAngle(c.angle, c.min, c.max), c.expected, 1e-3f);
}

// The ±400 limits are wide enough not to interfere, which leaves the turn removal visible: 1000 -
// 720 = 280. For 1e9 the remainder is 280 too, and the upper limit then makes it 80.
INSTANTIATE_TEST_SUITE_P(Cases, CameraDefaultClampAngle,
                         ::testing::Values(ClampCase{30.0f, -40.0f, 80.0f, 30.0f},
                                           ClampCase{370.0f, -40.0f, 80.0f, 10.0f},
                                           ClampCase{-390.0f, -40.0f, 80.0f, -30.0f},
                                           ClampCase{360.0f, -400.0f, 400.0f, 360.0f},  // within ±360 stays
                                           ClampCase{-361.0f, -400.0f, 400.0f, -1.0f},
                                           ClampCase{1e9f, -40.0f, 80.0f, 80.0f},  // huge but finite: still a number
                                           ClampCase{1080.0f, -400.0f, 400.0f, 360.0f},  // whole turns end on 360
                                           ClampCase{-1080.0f, -400.0f, 400.0f, -360.0f},
                                           ClampCase{1000.0f, -400.0f, 400.0f, 280.0f},
                                           ClampCase{100.0f, -40.0f, 80.0f, 80.0f},
                                           ClampCase{-100.0f, -40.0f, 80.0f, -40.0f}));

// The velocity is passed by reference and carried from step to step, so each separate motion needs
// its own starting value.
TEST(SmoothDamp, ReachesTheTargetInAboutTheSmoothingTimeWithoutOvershoot) {
    for (const float target : {10.0f, -10.0f}) {
        float x = 0.0f, v = 0.0f;
        float previous = x;
        int frames = 0;
        // Ends within 1 % of the target, or after 600 frames so that a spring that never settles
        // fails the count instead of looping for ever.
        for (; frames < 600 && std::fabs(x - target) > 0.01f * std::fabs(target); ++frames) {
            x = SmoothDamp(x, target, v, 0.1f, 1.0f / 60.0f);
            EXPECT_LE(std::fabs(x), std::fabs(target)) << "never past the target";
            EXPECT_GE(std::fabs(x), std::fabs(previous)) << "never back";
            previous = x;
        }
        // A critically damped spring is within 1 % after about 3.3 smoothing times.
        EXPECT_LT(frames, 30);
        // With a smoothing time of 0.1 s the expected 0.33 s is about 20 frames. The lower bound
        // rules out a step that simply jumps to the target.
        EXPECT_GT(frames, 10);
    }
    // A velocity other than 0 lets the check below notice a zero-length step that alters it.
    float v = 3.0f;
    EXPECT_FLOAT_EQ(SmoothDamp(1.0f, 5.0f, v, 0.1f, 0.0f), 1.0f) << "a paused step changes nothing";
    EXPECT_FLOAT_EQ(v, 3.0f);
    v = 0.0f;
    EXPECT_NEAR(SmoothDamp(0.0f, 1.0f, v, 0.05f, 10.0f), 1.0f, 1e-3f) << "a long step gets there";
}

}  // namespace
}  // namespace racer
