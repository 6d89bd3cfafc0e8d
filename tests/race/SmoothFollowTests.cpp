#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/DrawnPose.h"
#include "platform/core/Math.h"
#include "platform/physics/RigidBody.h"
#include "race/SmoothFollow.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// A chase camera and a target standing somewhere, on the 60 Hz simulated clock.
struct ChaseScene {
    test::EngineFixture f;
    Scene* scene = nullptr;
    SceneObject* target = nullptr;
    SceneObject* camera = nullptr;
    SmoothFollow* follow = nullptr;

    explicit ChaseScene(bool withTarget = true) {
        auto s = f.NewScene();
        if (withTarget) target = &MakeTarget(*s);
        camera = &s->CreateObject("Camera");
        camera->SetPosition(Vec3(0.0f, 5.0f, -20.0f));
        follow = &camera->AddComponent<SmoothFollow>();
        scene = &f.Activate(std::move(s));
    }
    static SceneObject& MakeTarget(Scene& s) {
        SceneObject& t = s.CreateObject("Car");
        t.SetTag("Target");
        t.SetPosition(Vec3(10.0f, 2.0f, 30.0f));
        t.SetRotation(QuatFromYaw(90.0f));  // heading +X
        return t;
    }
    // Heading of the line from the camera to the target: the heading the camera was placed by.
    float OffsetHeading() const {
        const Vec3 back = target->Position() - camera->Position();
        return glm::degrees(std::atan2(back.x, back.z));
    }
};

TEST(SmoothFollow, SettlesBehindAndAboveTheTargetLookingAtIt) {
    ChaseScene c;
    c.f.engine.RunFrames(600);  // 10 s at 2.5/s damping: long settled
    ASSERT_EQ(c.follow->target, c.target);
    // Heading +X, so "behind" is -X of the target by `distance`, at the target's height + `height`.
    const Vec3 expected = c.target->Position() + Vec3(-c.follow->distance, c.follow->height, 0.0f);
    EXPECT_NEAR(glm::distance(c.camera->Position(), expected), 0.0f, 0.01f);
    const Vec3 toTarget = glm::normalize(c.target->Position() - c.camera->Position());
    EXPECT_GT(glm::dot(c.camera->Forward(), toTarget), 0.9999f) << "always looks at the target";
}

TEST(SmoothFollow, HeadingFollowsTheShorterWayRound) {
    ChaseScene c;
    c.follow->rotationDamping = 60.0f;  // snap onto the target's 90 degrees
    c.f.engine.RunFrames(2);
    // From 90 to 190 degrees: the short way is through 180 (+100), not back through 0 (-260).
    c.target->SetRotation(QuatFromYaw(190.0f));
    c.follow->rotationDamping = 6.0f;  // a tenth of the way in one 1/60 s frame
    c.f.engine.RunFrame();
    EXPECT_NEAR(c.OffsetHeading(), 100.0f, 0.05f);
}

struct SnapCase {
    float damping;  // 1/s, with dt = 1/60
    bool snaps;     // damping * dt >= 1 lands on the wanted heading in one frame
};

class SmoothFollowSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SmoothFollowSnap, RotationDampingTimesDtOfOneOrMoreSnapsInOneFrame) {
    ChaseScene c;
    c.follow->rotationDamping = GetParam().damping;
    c.follow->heightDamping = 60.0f;
    c.camera->SetRotation(QuatFromYaw(0.0f));
    c.f.engine.RunFrame();
    if (GetParam().snaps)
        EXPECT_NEAR(c.OffsetHeading(), 90.0f, 1e-3f);
    else
        EXPECT_LT(c.OffsetHeading(), 89.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothFollowSnap,
                         ::testing::Values(SnapCase{60.0f, true}, SnapCase{120.0f, true}, SnapCase{1e6f, true},
                                           SnapCase{30.0f, false}, SnapCase{2.5f, false}));

TEST(SmoothFollow, HoldsStillWhilePausedAndWithoutATarget) {
    ChaseScene c;
    c.f.engine.RunFrames(30);
    const Vec3 before = c.camera->Position();
    c.f.engine.MutableTime().SetTimeScale(0.0f);
    c.target->SetRotation(QuatFromYaw(200.0f));  // the damped heading and height use scaled time
    c.f.engine.RunFrames(10);
    EXPECT_NEAR(glm::distance(c.camera->Position(), before), 0.0f, 1e-4f);

    ChaseScene lonely(false);
    lonely.f.engine.RunFrames(10);
    EXPECT_EQ(lonely.follow->target, nullptr);
    EXPECT_EQ(lonely.camera->Position(), Vec3(0.0f, 5.0f, -20.0f)) << "stays where it is";
    SceneObject& late = ChaseScene::MakeTarget(*lonely.scene);
    lonely.f.engine.RunFrame();
    EXPECT_EQ(lonely.follow->target, &late) << "looked up again while missing";
}

TEST(SmoothFollow, RestsWhileNothingDrawsAndFollowsAgainWhenDrawingResumes) {
    ChaseScene c;
    c.f.engine.SetDraws(false);
    c.f.engine.RunFrames(60);
    EXPECT_EQ(c.camera->Position(), Vec3(0.0f, 5.0f, -20.0f)) << "drawing-only state: not moved";
    c.f.engine.SetDraws(true);
    c.f.engine.RunFrames(600);
    const Vec3 expected = c.target->Position() + Vec3(-c.follow->distance, c.follow->height, 0.0f);
    EXPECT_NEAR(glm::distance(c.camera->Position(), expected), 0.0f, 0.01f);
}

// A car gliding straight at a steady speed on the race's time scale and 60 Hz frames: the
// fixed steps fall one or two to a frame, so the car's step pose advances unevenly from frame to
// frame. The camera follows where the car is drawn, so the car sits still in the picture.
TEST(SmoothFollow, FollowsTheDrawnPoseSoAGlidingCarSitsStillInThePicture) {
    test::EngineFixture f;
    auto s = f.NewScene();
    SceneObject& car = s->CreateObject("Car");
    car.SetRotation(QuatFromYaw(90.0f));
    auto& body = car.AddComponent<RigidBody>();
    body.useGravity = false;
    SceneObject& target = car.CreateChild("Target");
    target.SetTag("Target");
    target.SetLocalPosition(Vec3(0.0f, 0.6f, 0.0f));
    SceneObject& camera = s->CreateObject("Camera");
    camera.AddComponent<SmoothFollow>();
    f.Activate(std::move(s));
    body.SetVelocity(Vec3(30.0f, 0.0f, 0.0f));
    f.engine.MutableTime().SetTimeScale(1.75f);
    f.engine.RunFrames(600);  // settled behind the car

    float drawnSpread = 0.0f, stepSpread = 0.0f;
    Vec3 firstDrawn(0.0f), firstStep(0.0f);
    for (int i = 0; i < 60; ++i) {
        f.engine.RunFrame();
        Vec3 drawnAt;
        Quat drawnTurn;
        DrawnWorldPose(target, drawnAt, drawnTurn);
        const Vec3 drawnOffset = drawnAt - camera.Position(), stepOffset = target.Position() - camera.Position();
        EXPECT_GT(glm::dot(camera.Forward(), glm::normalize(drawnOffset)), 0.99999f) << "looks at the drawn car";
        if (i == 0) {
            firstDrawn = drawnOffset;
            firstStep = stepOffset;
        }
        drawnSpread = std::max(drawnSpread, glm::distance(drawnOffset, firstDrawn));
        stepSpread = std::max(stepSpread, glm::distance(stepOffset, firstStep));
    }
    EXPECT_LT(drawnSpread, 0.002f) << "the drawn car stays put in the camera's view";
    EXPECT_GT(stepSpread, 0.2f) << "where the steps leave the car jumps about in it";
}

TEST(SmoothFollowMath, LerpAngleTakesTheShorterWay) {
    EXPECT_FLOAT_EQ(LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(LerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(LerpAngle(0.0f, 90.0f, 2.0f), 90.0f) << "t is limited to 1";
    EXPECT_FLOAT_EQ(LerpAngle(0.0f, 90.0f, -1.0f), 0.0f) << "and to 0";
    EXPECT_FLOAT_EQ(LerpClamped(1.0f, 3.0f, 5.0f), 3.0f);
}

}  // namespace
}  // namespace racer
