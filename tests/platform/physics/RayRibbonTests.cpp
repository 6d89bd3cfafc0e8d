// Ribbons answer a hinted ray from the triangles near it; the hit must be the grid's, to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeRaycast.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;

// A flat strip along a figure of eight (it crosses itself at the origin) and a second strip a
// little below it, one stretch per row of quads, with boxes along one edge.
struct FigureEight {
    static constexpr int kStretches = 160;
    static constexpr float kHalfWidth = 5.0f;
    Logger log;
    PhysicsWorld world{log};
    WorldCollider* road = nullptr;
    WorldCollider* ground = nullptr;
    const RayRibbon* ribbon = nullptr;
    std::vector<glm::vec3> centre, right;

    FigureEight() {
        log.SetEchoToStderr(false);
        for (int i = 0; i < kStretches; ++i) {
            const float t = 2.0f * kPi * i / kStretches;
            // Lemniscate-like: x = 60 sin t, z = 40 sin 2t.
            const glm::vec3 p{60.0f * std::sin(t), 0.0f, 40.0f * std::sin(2.0f * t)};
            const glm::vec3 d{60.0f * std::cos(t), 0.0f, 80.0f * std::cos(2.0f * t)};
            centre.push_back(p);
            right.push_back(glm::normalize(glm::vec3(d.z, 0.0f, -d.x)));
        }
        road = AddStrip(0.0f, 0.0f, kHalfWidth);
        ground = AddStrip(-0.02f, kHalfWidth, kHalfWidth + 3.0f);
        RibbonSettings settings;
        settings.stretchCount = kStretches;
        for (WorldCollider* c : {road, ground}) {
            RibbonSettings::Mesh m;
            m.collider = c;
            for (int t = 0; t < 4 * kStretches; ++t) m.stretchOfTriangle.push_back(t / 4);
            settings.meshes.push_back(std::move(m));
        }
        ribbon = world.AddRibbon(settings);
        for (int i = 0; i < kStretches; i += 4) {
            ColliderSettings box;
            box.size = {0.5f, 1.0f, 4.0f};
            box.position = centre[i] + right[i] * (kHalfWidth + 3.5f) + glm::vec3(0.0f, 0.5f, 0.0f);
            box.rotation = glm::quatLookAt(glm::normalize(glm::cross(right[i], glm::vec3(0, 1, 0))), glm::vec3(0, 1, 0));
            world.CreateCollider(box);
        }
    }

    // Quads from `inner` to `outer` metres off the centre line on both sides (inner 0: one
    // piece across), four triangles per stretch.
    WorldCollider* AddStrip(float height, float inner, float outer) {
        ColliderSettings s;
        s.shape = ColliderShape::Mesh;
        for (int i = 0; i < kStretches; ++i) {
            const glm::vec3 up{0.0f, height, 0.0f};
            if (inner == 0.0f) {
                for (const float f : {-outer, 0.0f, outer}) s.vertices.push_back(centre[i] + right[i] * f + up);
            } else {
                for (const float f : {-outer, -inner, inner, outer}) s.vertices.push_back(centre[i] + right[i] * f + up);
            }
        }
        const std::uint32_t row = inner == 0.0f ? 3 : 4;
        for (int i = 0; i < kStretches; ++i) {
            const std::uint32_t a = i * row, b = ((i + 1) % kStretches) * row;
            for (const std::uint32_t j : {0u, row - 2}) s.indices.insert(s.indices.end(), {a + j, b + j, a + j + 1, a + j + 1, b + j, b + j + 1});
        }
        return world.CreateCollider(s);
    }
};

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The hinted cast against the plain one: same hit or miss, same collider, same bits.
void ExpectSameHit(const PhysicsWorld& world, bool ground, const glm::vec3& o, const glm::vec3& d, float length,
                   RayHint& hint, const char* what, int ray) {
    RaycastHit a, b;
    const bool hitA = ground ? world.RaycastGround(o, d, length, a, &hint) : world.Raycast(o, d, length, ~0u, a, nullptr, &hint);
    const bool hitB = ground ? world.RaycastGround(o, d, length, b, nullptr) : world.Raycast(o, d, length, ~0u, b);
    ASSERT_EQ(hitA, hitB) << what << " ray " << ray;
    if (!hitA) return;
    ASSERT_EQ(a.collider, b.collider) << what << " ray " << ray;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(SameBits(a.point[k], b.point[k])) << what << " ray " << ray;
        ASSERT_TRUE(SameBits(a.normal[k], b.normal[k])) << what << " ray " << ray;
    }
    ASSERT_TRUE(SameBits(a.distance, b.distance)) << what << " ray " << ray;
}

TEST(RayRibbon, HintedRaysFindWhatTheGridFindsOnAStripThatCrossesItself) {
    FigureEight strip;
    ASSERT_NE(strip.ribbon, nullptr);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A car going round (hint kept), wheels down with some tilt, sensors level; then rays over
    // the crossing, over every shared edge and corner (ties), and with hints from far away.
    RayHint wheel, sensor;
    const int n = FigureEight::kStretches;
    for (int step = 0; step < 4000; ++step) {
        const float along = step * 0.35f;
        const int i = static_cast<int>(along) % n;
        const float f = along - std::floor(along);
        const glm::vec3 p = glm::mix(strip.centre[i], strip.centre[(i + 1) % n], f) +
                            strip.right[i] * ((unit(rng) * 2.0f - 1.0f) * 9.0f);
        const glm::vec3 down{(unit(rng) - 0.5f) * 0.4f, -1.0f, (unit(rng) - 0.5f) * 0.4f};
        ExpectSameHit(strip.world, true, p + glm::vec3(0, 0.1f + unit(rng), 0), down, 0.2f + 1.5f * unit(rng), wheel,
                      "wheel", step);
        const float yaw = unit(rng) * 2.0f * kPi;
        ExpectSameHit(strip.world, false, p + glm::vec3(0, 0.3f + unit(rng), 0),
                      {std::sin(yaw), (unit(rng) - 0.5f) * 0.6f, std::cos(yaw)}, 0.5f + 10.0f * unit(rng), sensor,
                      "sensor", step);
    }
    RayHint stale;
    for (int i = 0; i < n; ++i) {
        const glm::vec3 a = strip.centre[i], b = strip.centre[(i + 1) % n];
        const glm::vec3 r = strip.right[i];
        for (const glm::vec3& p : {a, (a + b) * 0.5f, a + r * FigureEight::kHalfWidth, a - r * 2.5f,
                                   (a + b) * 0.5f + r * 2.5f, glm::vec3(0.0f), glm::vec3(0.01f, 0.0f, -0.02f)}) {
            // The hint points half the loop away, or is from no ribbon at all.
            stale.ribbon = strip.ribbon;
            stale.window = (i + n / 2) % n;
            stale.wait = 0;
            ExpectSameHit(strip.world, true, p + glm::vec3(0, 0.5f, 0), {0, -1, 0}, 1.0f, stale, "edge", i);
            RayHint fresh;
            ExpectSameHit(strip.world, true, p + glm::vec3(0, 0.5f, 0), {0.001f, -1, 0}, 1.0f, fresh, "edge", i);
        }
    }
}

TEST(RayRibbon, AnswersMostWheelRaysItselfAndLetsTheGridAnswerTheRest) {
    FigureEight strip;
    RayHint hint;
    // Over the road: the ribbon answers from the cell under the wheel.
    int answered = 0, rays = 0;
    for (int i = 0; i < FigureEight::kStretches; ++i)
        for (const float lateral : {-3.0f, -1.0f, 1.5f, 4.0f}) {
            const glm::vec3 p = strip.centre[i] * 0.5f + strip.centre[(i + 1) % FigureEight::kStretches] * 0.5f +
                                strip.right[i] * lateral + glm::vec3(0, 0.4f, 0);
            const btVector3 o(p.x, p.y, p.z), d(0, -1, 0);
            ShapeRayResult r;
            answered += strip.ribbon->Raycast(0, o, d, 0.8f, r, hint) >= 0;
            ++rays;
        }
    EXPECT_GT(answered, rays * 9 / 10);
    // Far off the strip: no window holds the ray; the ribbon then skips the look-up for a while.
    RayHint away;
    ShapeRayResult r;
    EXPECT_EQ(strip.ribbon->Raycast(0, btVector3(500, 1, 500), btVector3(0, -1, 0), 2.0f, r, away), -1);
    EXPECT_EQ(away.wait, RayRibbon::kRetryAfter);
    EXPECT_EQ(strip.ribbon->Raycast(0, btVector3(500, 1, 500), btVector3(0, -1, 0), 2.0f, r, away), -1);
    EXPECT_EQ(away.wait, RayRibbon::kRetryAfter - 1);
}

TEST(RayRibbon, RefusesMeshesItCannotServeAndGoesWithItsLastCollider) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    PhysicsWorld world(log);
    ColliderSettings s;
    s.shape = ColliderShape::Mesh;
    s.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    s.indices = {0, 1, 2, 2, 1, 3};
    WorldCollider* flat = world.CreateCollider(s);
    s.position = {1, 0, 0};  // not given in world coordinates
    WorldCollider* moved = world.CreateCollider(s);
    ColliderSettings box;
    WorldCollider* cube = world.CreateCollider(box);
    RibbonSettings settings;
    settings.stretchCount = 2;
    for (WorldCollider* c : {flat, moved, cube}) settings.meshes.push_back({c, {0, 1}});
    const RayRibbon* ribbon = world.AddRibbon(settings);
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->Colliders().size(), 1u);
    EXPECT_EQ(log.Lines().size(), 2u);
    RayHint hint;
    RaycastHit hit;
    EXPECT_TRUE(world.RaycastGround({2, 1, 2}, {0, -1, 0}, 2.0f, hit, &hint));
    EXPECT_EQ(hit.collider, flat);
    // Moved off the world frame (raised), the mesh leaves the ribbon: rays meet it where it is.
    flat->SetPose({0, 0.5f, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(world.RaycastGround({2, 1, 2}, {0, -1, 0}, 2.0f, hit, &hint));
    EXPECT_EQ(hit.collider, flat);
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
    // Casts still work, hinted or not, once the mesh (and with it the ribbon) is gone.
    world.DestroyCollider(flat);
    EXPECT_TRUE(world.RaycastGround({2, 1, 2}, {0, -1, 0}, 2.0f, hit, &hint));
    EXPECT_EQ(hit.collider, moved);
}

}  // namespace
}  // namespace racer
