// Trigger colliders in debug drawing: the outline follows the object's transform, and solid
// colliders draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/physics/Colliders.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

// Records what a collider draws, in drawing order, so the tests can inspect it. Colours are
// ignored, so a change of colour does not affect these tests.
struct Lines final : DebugDraw {
    std::vector<std::pair<Vec3, Vec3>> lines;
    std::vector<std::pair<Vec3, float>> spheres;
    void SetColor(const Vec4&) override {}
    void DrawLine(const Vec3& from, const Vec3& to) override { lines.emplace_back(from, to); }
    void DrawWireSphere(const Vec3& centre, float radius) override { spheres.emplace_back(centre, radius); }
};

// Allows for rounding in the transform; the distance must stay below 0.0001.
bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; }

TEST(ColliderOutline, ATriggerBoxIsItsTwelveEdgesWhereTheObjectIsAndASolidOneNothing) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& zone = scene->CreateObject("Zone");
    zone.SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    zone.SetLocalScale(Vec3(2.0f, 1.0f, 1.0f));
    auto& box = zone.AddComponent<BoxCollider>();
    box.size = Vec3(1.0f, 2.0f, 4.0f);
    box.center = Vec3(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(box.DebugDrawLayerOf(), kDebugDrawTriggers);

    // The box has not been made a trigger yet, so this first pass covers the solid case with the
    // same size and transform as the second.
    Lines solid;
    box.DrawDebug(solid);
    EXPECT_TRUE(solid.lines.empty());

    box.isTrigger = true;
    Lines trigger;
    box.DrawDebug(trigger);
    ASSERT_EQ(trigger.lines.size(), 12u);
    // World extents: x 10 ± 1 (scaled by 2), y 0..2, z ± 2; every edge is one of them, along one axis.
    for (const auto& [a, b] : trigger.lines) {
        for (const Vec3& p : {a, b}) {
            EXPECT_NEAR(std::abs(p.x - 10.0f), 1.0f, 1e-4f);
            EXPECT_TRUE(std::abs(p.y) < 1e-4f || std::abs(p.y - 2.0f) < 1e-4f) << p.y;
            EXPECT_NEAR(std::abs(p.z), 2.0f, 1e-4f);
        }
        const Vec3 d = glm::abs(b - a);
        // Counts the axes along which the two ends differ. An edge gives 1, a diagonal across a
        // face would give 2, and a line of no length 0.
        EXPECT_EQ((d.x > 1e-4f) + (d.y > 1e-4f) + (d.z > 1e-4f), 1);
    }
}

TEST(ColliderOutline, ATriggerMeshIsItsTrianglesEdgesAndSkipsBadIndices) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& sheet = scene->CreateObject("Sheet");
    sheet.SetPosition(Vec3(0.0f, 5.0f, 0.0f));
    auto& mesh = sheet.AddComponent<MeshCollider>();
    mesh.isTrigger = true;
    mesh.vertices = {Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)};
    mesh.indices = {0, 1, 2, 0, 1, 7};  // the second triangle names a vertex that is not there
    Lines drawn;
    mesh.DrawDebug(drawn);
    // The bad triangle is dropped as a whole: its edge from vertex 0 to vertex 1 would be valid,
    // yet just the 3 edges of the first triangle are drawn.
    ASSERT_EQ(drawn.lines.size(), 3u);
    EXPECT_TRUE(Near(drawn.lines[0].first, Vec3(0.0f, 5.0f, 0.0f)));
    EXPECT_TRUE(Near(drawn.lines[0].second, Vec3(1.0f, 5.0f, 0.0f)));
    // The third edge closes the triangle by returning to vertex 0, which the object's position
    // lifts from y 0 to 5.
    EXPECT_TRUE(Near(drawn.lines[2].second, Vec3(0.0f, 5.0f, 0.0f)));

    // A sphere is drawn through the wire sphere call and not as lines. The object is unscaled, so
    // the radius of 1.5 comes through unchanged.
    auto& sphere = sheet.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 1.5f;
    Lines round;
    sphere.DrawDebug(round);
    ASSERT_EQ(round.spheres.size(), 1u);
    EXPECT_TRUE(Near(round.spheres[0].first, Vec3(0.0f, 5.0f, 0.0f)));
    EXPECT_FLOAT_EQ(round.spheres[0].second, 1.5f);
}

}  // namespace
}  // namespace racer::test
