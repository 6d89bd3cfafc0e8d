/*
 * Exercises the fixed-size rings that hold tyre smoke and skid segments: how entries age, what
 * happens when a ring is full, and how the drawing side sees them. The scene is never activated
 * and no frame is run, so the pool's time moves only through the explicit Advance calls, which
 * makes the ages exact. The last test reads the same pool through the interface the drawer uses,
 * and does likewise for a brake light.
 */
#include "platform/effects/WheelEffectsPool.h"

#include "platform/effects/BrakeLight.h"

#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

struct PoolTest : ::testing::Test {
    EngineFixture f;
    // Members initialise in declaration order: the scene needs the fixture and the pool reference
    // needs the scene. Destruction runs the other way, so the scene goes before the fixture.
    std::unique_ptr<Scene> scene = f.NewScene();
    WheelEffectsPool& pool = scene->System<WheelEffectsPool>();
};

TEST_F(PoolTest, SmokeRisesThenDiesAtItsLifetime) {
    pool.EmitSmoke(Vec3(1.0f, 0.0f, 2.0f), Vec3(0.0f, 1.0f, 0.0f), 0.5f, 1.0f);
    ASSERT_EQ(pool.AliveSmokeCount(), 1);
    // Half of the one-second lifetime. Two steps of 0.5 add up to exactly 1.0 in floating point,
    // so the second one shows that a puff dies on reaching its lifetime, not only after passing
    // it.
    pool.Advance(0.5f);
    EXPECT_EQ(pool.AliveSmokeCount(), 1);
    EXPECT_GT(pool.Smoke()[0].position.y, 0.0f);   // moved along its velocity
    EXPECT_FLOAT_EQ(pool.Smoke()[0].position.x, 1.0f);
    pool.Advance(0.5f);
    EXPECT_EQ(pool.AliveSmokeCount(), 0);
}

TEST_F(PoolTest, FullRingsReuseTheOldestEntryInsteadOfGrowing) {
    // No time passes and each puff would last 10 seconds, so only the ring's size limits the
    // count. The last three writes wrap round to slots 0 to 2, leaving slot 3 with its original x
    // of 3.
    for (int i = 0; i < WheelEffectsPool::kMaxSmoke + 3; ++i)
        pool.EmitSmoke(Vec3(static_cast<float>(i), 0.0f, 0.0f), Vec3(0.0f), 0.5f, 10.0f);
    EXPECT_EQ(pool.AliveSmokeCount(), WheelEffectsPool::kMaxSmoke);
    // The emitted total keeps counting past the capacity, unlike the alive count.
    EXPECT_EQ(pool.SmokeEmitted(), static_cast<std::uint64_t>(WheelEffectsPool::kMaxSmoke + 3));
    // The first three slots now hold the newest puffs.
    EXPECT_FLOAT_EQ(pool.Smoke()[0].position.x, static_cast<float>(WheelEffectsPool::kMaxSmoke));
    EXPECT_FLOAT_EQ(pool.Smoke()[3].position.x, 3.0f);

    for (int i = 0; i < WheelEffectsPool::kMaxSkidSegments + 1; ++i)
        pool.AddSkidSegment(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 0.2f, 5.0f);
    EXPECT_EQ(pool.AliveSkidSegmentCount(), WheelEffectsPool::kMaxSkidSegments);
}

TEST_F(PoolTest, NothingAgesWhileTimeStandsStill) {
    pool.AddSkidSegment(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f), 0.2f, 1.0f);
    pool.Advance(0.0f);
    EXPECT_FLOAT_EQ(pool.SkidSegments()[0].age, 0.0f);
    pool.Advance(1.0f);
    EXPECT_EQ(pool.AliveSkidSegmentCount(), 0);
}

}  // namespace
}  // namespace racer::test

namespace racer::test {
namespace {

// The scene drawer knows neither of these types: it draws lamps and particles through render's
// Lamp and EffectParticleSource, which they must present as themselves.
TEST_F(PoolTest, ThePoolIsTheScenesParticleSourceAndBrakeLightsAreLamps) {
    pool.EmitSmoke(Vec3(1.0f, 0.0f, 2.0f), Vec3(0.0f), 0.5f, 1.0f);
    pool.AddSkidSegment(Vec3(0.0f), Vec3(0.0f, 0.0f, 1.0f), kUp, 0.2f, 5.0f);
    const EffectParticleSource* source = scene->FindSystemImplementing<EffectParticleSource>();
    ASSERT_EQ(source, &pool);
    // One puff was emitted, yet the whole ring is exposed, so a reader has to test alive on each
    // entry.
    EXPECT_EQ(source->DrawnSmoke().size(), static_cast<size_t>(WheelEffectsPool::kMaxSmoke));
    EXPECT_TRUE(source->DrawnSmoke()[0].alive);
    EXPECT_FLOAT_EQ(source->DrawnSkidSegments()[0].width, 0.2f);

    SceneObject& object = scene->CreateObject("BrakeLight1");
    auto& light = object.AddComponent<BrakeLight>();
    light.color = Vec4(0.9f, 0.1f, 0.1f, 1.0f);
    light.size = Vec2(0.4f, 0.2f);
    light.intensity = 2.0f;
    // Going through Component first makes this a run-time query, as for a caller that doesn't know
    // BrakeLight.
    const auto* lamp = dynamic_cast<const Lamp*>(static_cast<const Component*>(&light));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->LampColor(), light.color);
    EXPECT_EQ(lamp->LampSize(), light.size);
    EXPECT_FLOAT_EQ(lamp->LampIntensity(), 2.0f);
}

}  // namespace
}  // namespace racer::test
