#include "platform/effects/WheelEffects.h"

#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/effects/WheelEffectsPool.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

// A sled on four wheels rolling along +Z over a flat box; wheel 0 carries the effects.
struct WheelEffectsTest : ::testing::Test {
    EngineFixture f;
    RigidBody* body = nullptr;
    WheelEffects* effects = nullptr;
    WheelEffectsPool* pool = nullptr;

    void SetUp() override {
        auto scene = f.NewScene();
        SceneObject& ground = scene->CreateObject("Ground");
        ground.SetLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
        ground.AddComponent<BoxCollider>().size = Vec3(100.0f, 1.0f, 1000.0f);
        SceneObject& sled = scene->CreateObject("Sled");
        sled.SetLocalPosition(Vec3(0.0f, 0.42f, 0.0f));
        body = &sled.AddComponent<RigidBody>();
        body->mass = 800.0f;
        sled.AddComponent<BoxCollider>().size = Vec3(1.6f, 0.4f, 3.0f);
        const Vec3 mounts[4] = {{-0.7f, 0.0f, 1.2f}, {0.7f, 0.0f, 1.2f}, {-0.7f, 0.0f, -1.2f}, {0.7f, 0.0f, -1.2f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = scene->CreateObject("Wheel" + std::to_string(i), &sled);
            w.SetLocalPosition(mounts[i]);
            w.AddComponent<PhysicsWheel>().radius = 0.35f;
            if (i == 0) effects = &w.AddComponent<WheelEffects>();
        }
        Scene& s = f.Activate(std::move(scene));
        pool = s.FindSystem<WheelEffectsPool>();
        for (int i = 0; i < 30; ++i) f.engine.RunFrame();  // settle on the springs
    }
    void Roll(float seconds, bool emit) {
        const long end = f.engine.Time().FixedStepCount() + static_cast<long>(seconds / 0.02f);
        while (f.engine.Time().FixedStepCount() < end) {
            body->SetVelocity(Vec3(0.0f, body->Velocity().y, 10.0f));
            if (emit) effects->EmitTyreSmoke();
            f.engine.RunFrame();
        }
    }
};

TEST_F(WheelEffectsTest, SmokeAtTheContactPointAndATrailThatFollowsTheWheel) {
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(effects->SkidTrailRunning());
    Roll(1.0f, true);
    EXPECT_TRUE(effects->SkidTrailRunning());
    EXPECT_NEAR(effects->EmitterPosition().y, 0.0f, 0.02f);      // on the road under the wheel
    EXPECT_NEAR(effects->EmitterPosition().x, -0.7f, 0.05f);
    EXPECT_GT(pool->SmokeEmitted(), 20u);
    const int laid = pool->AliveSkidSegmentCount();
    EXPECT_GT(laid, 20);  // about 10 m of trail in short pieces
    for (const SkidSegment& s : pool->SkidSegments()) {
        if (!s.alive) continue;
        EXPECT_LT(glm::length(s.to - s.from), 1.0f);
        EXPECT_GE(glm::length(s.to - s.from), effects->skidMinSegment);
        EXPECT_NEAR(s.from.y, 0.02f, 0.02f);  // lifted just off the road
    }

    // Ending the trail and rolling on: the next trail starts fresh, with no piece over the gap.
    effects->EndSkidTrail();
    Roll(0.5f, false);
    Roll(0.5f, true);
    for (const SkidSegment& s : pool->SkidSegments()) {
        if (s.alive) {
            EXPECT_LT(glm::length(s.to - s.from), 1.0f);
        }
    }
    EXPECT_GT(pool->AliveSkidSegmentCount(), laid);
}

TEST_F(WheelEffectsTest, AnAirborneWheelSmokesButLaysNoTrail) {
    body->Object().SetPosition(Vec3(0.0f, 30.0f, 0.0f));
    const long steps = f.engine.Time().FixedStepCount();
    while (f.engine.Time().FixedStepCount() < steps + 2) f.engine.RunFrame();  // the wheels look again
    const auto before = pool->SmokeEmitted();
    for (int i = 0; i < 10; ++i) effects->EmitTyreSmoke();
    EXPECT_EQ(pool->SmokeEmitted(), before + 10);
    EXPECT_FALSE(effects->SkidTrailRunning());
    EXPECT_EQ(pool->AliveSkidSegmentCount(), 0);
    EXPECT_GT(effects->EmitterPosition().y, 20.0f);
}

TEST_F(WheelEffectsTest, NothingIsEmittedOrAgedWhileNothingDrawsAndTheSkidSoundStillFollows) {
    Roll(0.5f, true);
    const auto emitted = pool->SmokeEmitted();
    const int alive = pool->AliveSmokeCount();
    ASSERT_GT(alive, 0);
    f.engine.SetDraws(false);
    Roll(0.5f, true);
    EXPECT_EQ(pool->SmokeEmitted(), emitted);
    EXPECT_EQ(pool->AliveSmokeCount(), alive) << "the puffs in the air stand still, unseen";
    effects->PlayAudio();  // what the audio layer plays from is game state, drawn or not
    EXPECT_TRUE(effects->SkidSoundPlaying());

    // Drawing again, the effects pick up where the wheel is now (the contact point is the last
    // step's, a step or two behind at 10 m/s), not 5 m back where they stopped.
    f.engine.SetDraws(true);
    Roll(0.2f, true);
    EXPECT_GT(pool->SmokeEmitted(), emitted);
    EXPECT_NEAR(effects->EmitterPosition().z, body->Object().Position().z + 1.2f, 1.0f);
}

TEST_F(WheelEffectsTest, SkidSoundFlagFollowsPlayAndStop) {
    EXPECT_FALSE(effects->PlayingAudio());
    effects->PlayAudio();
    EXPECT_TRUE(effects->PlayingAudio());
    effects->PlayAudio();
    EXPECT_TRUE(effects->SkidSoundPlaying());
    effects->StopAudio();
    EXPECT_FALSE(effects->PlayingAudio());
}

TEST(WheelEffectsAlone, WithoutAWheelLogsTheObject) {
    EngineFixture f;
    auto scene = f.NewScene();
    WheelEffects& e = scene->CreateObject("Spare").AddComponent<WheelEffects>();
    f.Activate(std::move(scene));
    f.engine.RunFrame();
    EXPECT_TRUE(f.log.Contains("WheelEffects on \"Spare\": no PhysicsWheel to follow"));
    e.EmitTyreSmoke();  // still safe: puffs at the object
    EXPECT_FALSE(e.SkidTrailRunning());
}

}  // namespace
}  // namespace racer::test
