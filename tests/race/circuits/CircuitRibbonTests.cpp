// Each circuit's road and run-off as a ribbon: hinted rays must find what the general ray cast
// finds, to the bit, on every shipped circuit and on a loop that passes close to itself.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/circuits/CircuitLayout.h"
#include "race/circuits/CircuitRibbon.h"
#include "tests/support/CircuitWorld.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;

using test::CircuitWorld;

std::optional<CircuitLayout> Shipped(int number) {
    Logger log;
    log.SetEchoToStderr(false);
    return LoadCircuit(RACER_DATA_DIR, number, log);
}

// Two long straights 30 m apart joined by tight bends: the barriers of the two passes stand some
// 15 m apart, and a window over a bend spans much of its other side.
std::optional<CircuitLayout> Paperclip() {
    CircuitDefinition def;
    def.name = "Paperclip";
    for (const auto& [x, z] : std::initializer_list<std::pair<float, float>>{
             {0, 0}, {0, 150}, {4, 161}, {15, 166}, {26, 161}, {30, 150}, {30, 0}, {26, -11}, {15, -16}, {4, -11}})
        def.points.push_back({Vec3(x, 0.0f, z), 10.0f});
    std::string error;
    std::optional<CircuitLayout> layout = BuildCircuitLayout(def, error);
    EXPECT_TRUE(layout.has_value()) << error;
    return layout;
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

struct Tally {
    int rays = 0, mismatches = 0;
};

void Compare(const PhysicsWorld& world, bool ground, const Vec3& o, const Vec3& d, float length, RayHint& hint,
             Tally& tally) {
    RaycastHit a, b;
    const bool hitA = ground ? world.RaycastGround(o, d, length, a, &hint) : world.Raycast(o, d, length, ~0u, a, nullptr, &hint);
    const bool hitB = ground ? world.RaycastGround(o, d, length, b, nullptr) : world.Raycast(o, d, length, ~0u, b);
    ++tally.rays;
    bool same = hitA == hitB;
    if (same && hitA) {
        same = a.collider == b.collider && SameBits(a.distance, b.distance);
        for (int k = 0; k < 3; ++k) same = same && SameBits(a.point[k], b.point[k]) && SameBits(a.normal[k], b.normal[k]);
    }
    if (!same && tally.mismatches++ < 5)
        ADD_FAILURE() << (ground ? "ground" : "sensor") << " ray from " << o.x << " " << o.y << " " << o.z << " dir "
                      << d.x << " " << d.y << " " << d.z << " length " << length;
}

// Random drives round the loop (one kept hint per wheel and per sensor), then rays aimed at the
// joins of stretches, at the road's vertices and shared edges, grazing the barriers, and with
// hints from half the loop away.
void ExpectExact(const CircuitLayout& layout) {
    CircuitWorld w(layout);
    ASSERT_NE(w.ribbon, nullptr);
    ASSERT_EQ(w.ribbon->Colliders().size(), 2u);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Tally tally;
    RayHint wheels[4], sensors[2];
    for (int car = 0; car < 3; ++car) {
        float lateral = (unit(rng) - 0.5f) * 8.0f;
        for (float along = car * 40.0f; along < layout.length * 1.05f; along += 1.3f) {
            const CentreSample s = layout.SampleAt(along);
            lateral = std::clamp(lateral + (unit(rng) - 0.5f) * 1.5f, -s.width * 0.5f - 4.0f, s.width * 0.5f + 4.0f);
            const Vec3 centre = s.position + s.right * lateral;
            for (int k = 0; k < 4; ++k) {
                const Vec3 mount = centre + s.right * ((k % 2) ? 0.8f : -0.8f) + s.forward * ((k / 2) ? 1.3f : -1.3f) +
                                   Vec3(0.0f, 0.2f + 0.3f * unit(rng), 0.0f);
                const Vec3 down{(unit(rng) - 0.5f) * 0.2f, -1.0f, (unit(rng) - 0.5f) * 0.2f};
                Compare(w.world, true, mount, down, 0.6f + 0.4f * unit(rng), wheels[k], tally);
            }
            for (int k = 0; k < 2; ++k) {
                const float yaw = (unit(rng) - 0.5f) * 2.0f;
                const Vec3 dir = s.forward * std::cos(yaw) + s.right * std::sin(yaw) + Vec3(0.0f, (unit(rng) - 0.7f) * 0.3f, 0.0f);
                Compare(w.world, false, centre + s.right * (k ? 0.7f : -0.7f) + s.forward * 2.2f + Vec3(0.0f, 0.4f, 0.0f),
                        dir, 3.0f + 9.0f * unit(rng), sensors[k], tally);
            }
        }
    }
    const int n = static_cast<int>(layout.centreLine.size());
    for (int k = 0; k < n; ++k) {
        const CentreSample& a = layout.centreLine[k];
        const CentreSample& b = layout.centreLine[(k + 1) % n];
        const float barrier = a.width * 0.5f + layout.runOff[k].y;
        for (const Vec3& p : {a.position, a.position + a.right * (a.width * 0.5f), a.position - a.right * (a.width * 0.5f),
                              (a.position + b.position) * 0.5f,
                              (a.position + a.right * (a.width * 0.5f) + b.position) * 0.5f,
                              a.position + a.right * (a.width * 0.25f) + (b.position - a.position) * 0.5f}) {
            RayHint stale{w.ribbon, (k + n / 2) % n, 0};
            Compare(w.world, true, p + Vec3(0.0f, 0.5f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 1.0f, stale, tally);
            RayHint fresh;
            Compare(w.world, true, p + Vec3(0.0f, 0.3f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 0.6f, fresh, tally);
        }
        // Along the barrier's inner face, and across a join at wheel height.
        RayHint graze;
        Compare(w.world, false, a.position + a.right * (barrier - 0.01f) + Vec3(0.0f, 0.5f, 0.0f), b.position - a.position,
                glm::length(b.position - a.position), graze, tally);
        Compare(w.world, true, a.position - a.forward * 0.3f + Vec3(0.0f, 0.3f, 0.0f), a.forward * 0.6f + Vec3(0.0f, -0.5f, 0.0f),
                0.8f, graze, tally);
    }
    EXPECT_EQ(tally.mismatches, 0) << "of " << tally.rays << " rays on " << layout.name;
}

TEST(CircuitRibbon, HintedRaysMatchTheGeneralCastOnEveryShippedCircuit) {
    for (int number = 1; number <= 3; ++number) {
        std::optional<CircuitLayout> layout = Shipped(number);
        ASSERT_TRUE(layout.has_value()) << number;
        ExpectExact(*layout);
    }
}

TEST(CircuitRibbon, HintedRaysMatchTheGeneralCastOnALoopThatPassesCloseToItself) {
    std::optional<CircuitLayout> layout = Paperclip();
    ASSERT_TRUE(layout.has_value());
    ExpectExact(*layout);
}

TEST(CircuitRibbon, StretchesFollowTheCentreLineSamples) {
    // Every triangle's corners lie at its stretch's two samples (a wrong number costs speed only,
    // but would show here first).
    std::optional<CircuitLayout> layout = Shipped(1);
    ASSERT_TRUE(layout.has_value());
    const CircuitStretches s = StretchesOf(*layout);
    const int n = static_cast<int>(layout->centreLine.size());
    ASSERT_EQ(s.count, n);
    const auto check = [&](const CircuitMesh& mesh, const std::vector<int>& stretch, float reach) {
        ASSERT_EQ(stretch.size(), mesh.indices.size() / 3);
        for (std::size_t t = 0; t < stretch.size(); ++t) {
            const Vec3& a = layout->centreLine[stretch[t]].position;
            const Vec3& b = layout->centreLine[(stretch[t] + 1) % n].position;
            for (int k = 0; k < 3; ++k) {
                const Vec3& v = mesh.vertices[mesh.indices[3 * t + k]].position;
                EXPECT_LT(std::min(glm::length(v - a), glm::length(v - b)), reach) << "triangle " << t;
            }
        }
    };
    check(layout->road, s.road, 20.0f);
    check(layout->runOffGround, s.runOff, 60.0f);
    check(layout->circuitSheet, s.sheet, 20.0f);
}

}  // namespace
}  // namespace racer
