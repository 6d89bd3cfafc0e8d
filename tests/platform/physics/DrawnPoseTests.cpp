// Bodies are drawn between their last two fixed-step poses; game code keeps reading the
// step poses. A tiny scene: one gliding, turning body with a child riding on it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/DrawnPose.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

// Keeps the pose its object had when each fixed step began: components step before the
// physics, so that is the pose the step moves the body from.
struct StepStartPose final : Component {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    void OnFixedStep() override {
        position = Object().Position();
        rotation = Object().Rotation();
    }
};

struct Glider {
    EngineFixture f;
    SceneObject* body = nullptr;
    SceneObject* rider = nullptr;
    RigidBody* rb = nullptr;
    StepStartPose* start = nullptr;

    explicit Glider(float timeScale) {
        auto s = f.NewScene();
        body = &s->CreateObject("Body");
        body->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
        rb = &body->AddComponent<RigidBody>();
        rb->useGravity = false;
        rb->angularDrag = 0.0f;
        start = &body->AddComponent<StepStartPose>();
        rider = &body->CreateChild("Rider");
        rider->SetLocalPosition(Vec3(0.0f, 1.5f, -4.0f));
        f.Activate(std::move(s));
        rb->SetVelocity(Vec3(3.0f, 0.0f, 20.0f));
        rb->SetAngularVelocity(Vec3(0.0f, 1.2f, 0.0f));
        f.engine.MutableTime().SetTimeScale(timeScale);
    }
    Vec3 Drawn(const SceneObject& o) const {
        Vec3 p;
        Quat q;
        DrawnWorldPose(o, p, q);
        return p;
    }
};

struct FrameRate {
    const char* name;
    float hertz;
    float timeScale;
};

class DrawnPoseAtFrameRate : public ::testing::TestWithParam<FrameRate> {};

TEST_P(DrawnPoseAtFrameRate, LiesBetweenTheLastTwoStepPosesAndMovesEvenlyWhileTheStepsDoNot) {
    const FrameRate rate = GetParam();
    Glider g(rate.timeScale);
    const float frame = 1.0f / rate.hertz;
    // A few steps first, so that there are two step poses to be between.
    while (g.f.engine.Time().FixedStepCount() < 2) g.f.engine.RunFrame(frame);
    Vec3 lastDrawn = g.Drawn(*g.body), lastStep = g.body->Position();
    float smallestStepAdvance = 1e9f, largestStepAdvance = 0.0f;
    float smallestDrawnAdvance = 1e9f, largestDrawnAdvance = 0.0f;
    for (int i = 0; i < 120; ++i) {
        g.f.engine.RunFrame(frame);
        const float t = g.f.engine.Time().FixedStepFraction();
        ASSERT_GE(t, 0.0f);
        ASSERT_LE(t, 1.0f);
        Vec3 at;
        Quat turn;
        DrawnWorldPose(*g.body, at, turn);
        const Vec3 from = g.start->position, to = g.body->Position();
        EXPECT_NEAR(glm::distance(at, glm::mix(from, to, t)), 0.0f, 1e-4f) << "frame " << i;
        // On the segment between the two step poses, not past either end.
        const float along = glm::dot(at - from, to - from), span = glm::dot(to - from, to - from);
        EXPECT_GE(along, -1e-6f) << "frame " << i;
        EXPECT_LE(along, span + 1e-6f) << "frame " << i;
        EXPECT_LE(glm::angle(g.start->rotation * glm::inverse(turn)),
                  glm::angle(g.start->rotation * glm::inverse(g.body->Rotation())) + 1e-4f)
            << "turned no further than the last step did, frame " << i;

        // The rider is drawn where it sits on the drawn body.
        Vec3 riderAt;
        Quat riderTurn;
        DrawnWorldPose(*g.rider, riderAt, riderTurn);
        EXPECT_NEAR(glm::distance(riderAt, at + turn * g.rider->LocalPosition()), 0.0f, 1e-4f);
        EXPECT_GT(glm::dot(riderTurn * kForward, turn * kForward), 0.9999f);

        const float drawnAdvance = glm::distance(at, lastDrawn), stepAdvance = glm::distance(to, lastStep);
        smallestDrawnAdvance = std::min(smallestDrawnAdvance, drawnAdvance);
        largestDrawnAdvance = std::max(largestDrawnAdvance, drawnAdvance);
        smallestStepAdvance = std::min(smallestStepAdvance, stepAdvance);
        largestStepAdvance = std::max(largestStepAdvance, stepAdvance);
        lastDrawn = at;
        lastStep = to;
    }
    // Gliding at a steady speed (spinning round its centre), the drawn body moves as far every
    // frame: the speed times the frame's game time.
    const float perFrame = 20.22f * frame * rate.timeScale;
    EXPECT_NEAR(smallestDrawnAdvance, perFrame, perFrame * 0.01f);
    EXPECT_NEAR(largestDrawnAdvance, perFrame, perFrame * 0.01f);
    if (std::fmod(frame * rate.timeScale, 0.02f) > 1e-4f)
        EXPECT_GT(largestStepAdvance - smallestStepAdvance, perFrame * 0.3f)
            << "the step poses alone would judder at this rate";
}

INSTANTIATE_TEST_SUITE_P(Rates, DrawnPoseAtFrameRate,
                         ::testing::Values(FrameRate{"race60Hz", 60.0f, 1.75f}, FrameRate{"race144Hz", 144.0f, 1.75f},
                                           FrameRate{"race30Hz", 30.0f, 1.75f}, FrameRate{"plain60Hz", 60.0f, 1.0f},
                                           FrameRate{"slowMotion60Hz", 60.0f, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawnPose, TeleportsKinematicBodiesAndUnmovedObjectsAreDrawnWhereTheyAre) {
    Glider g(1.75f);
    g.f.engine.RunFrames(10);
    // Moved by game code between steps (a respawn): drawn at the new place at once, not slid there.
    const Vec3 respawn(-50.0f, 1.0f, 7.0f);
    g.body->SetPosition(respawn);
    EXPECT_EQ(g.Drawn(*g.body), respawn);
    EXPECT_EQ(g.Drawn(*g.rider), g.rider->Position());
    // The next step starts from the new place: drawn between it and where that step left it.
    g.f.engine.RunFrame(1.0f / 60.0f);
    EXPECT_LT(glm::distance(g.Drawn(*g.body), respawn), 1.0f);

    // Kinematic bodies are moved by game code, not by steps.
    g.rb->isKinematic = true;
    g.f.engine.RunFrames(3);
    EXPECT_EQ(g.Drawn(*g.body), g.body->Position());

    // An object without a body, and a body no step has moved yet.
    EngineFixture f;
    auto s = f.NewScene();
    SceneObject& post = s->CreateObject("Post");
    post.SetPosition(Vec3(4.0f, 0.0f, 4.0f));
    SceneObject& crate = s->CreateObject("Crate");
    crate.SetPosition(Vec3(0.0f, 9.0f, 0.0f));
    crate.AddComponent<RigidBody>();
    f.Activate(std::move(s));
    Vec3 at;
    Quat turn;
    DrawnWorldPose(crate, at, turn);
    EXPECT_EQ(at, crate.Position());
    DrawnWorldPose(post, at, turn);
    EXPECT_EQ(at, post.Position());
}

TEST(DrawnPose, ReadingItChangesNothingOfTheGameAndAllocatesNothing) {
    Glider watched(1.75f), alone(1.75f);
    long allocations = 0;
    for (int i = 0; i < 200; ++i) {
        // Odd frame lengths, as a window's are.
        const float frame = (i % 3 == 0 ? 1.0f / 45.0f : 1.0f / 75.0f);
        watched.f.engine.RunFrame(frame);
        alone.f.engine.RunFrame(frame);
        TakeAllocationCount();
        CountAllocations(true);
        Vec3 p;
        Quat q;
        DrawnWorldPose(*watched.rider, p, q);
        DrawnWorldPose(*watched.body, p, q);
        CountAllocations(false);
        allocations += TakeAllocationCount();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(watched.body->Position(), alone.body->Position());
    EXPECT_EQ(watched.body->Rotation(), alone.body->Rotation());
    EXPECT_EQ(watched.rb->Velocity(), alone.rb->Velocity());
    EXPECT_EQ(watched.rb->AngularVelocity(), alone.rb->AngularVelocity());
}

}  // namespace
}  // namespace racer::test
