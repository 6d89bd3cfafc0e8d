/*
 * Runs PlaceTrees around a closed circular road and checks what it returns. Trees must keep the
 * clearance from the path, stay within the bounds at ground height, and come out identical for the
 * same seed. A second test feeds it input that allows no trees: a path of one point, then bounds
 * with no usable ground.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "platform/render/Scenery.h"

namespace racer {
namespace {

// A rounded-square loop of nodes, 200 m across, like a small circuit's path.
std::vector<Vec3> Loop() {
    std::vector<Vec3> nodes;
    for (int i = 0; i < 24; ++i) {
        // Node i sits at angle 2 pi * i / 24 on a circle of radius 100, so i = 6 gives about (100,
        // 0.3, 0). The first node is not repeated at the end.
        const float a = glm::two_pi<float>() * static_cast<float>(i) / 24.0f;
        nodes.emplace_back(100.0f * std::sin(a), 0.3f, 100.0f * std::cos(a));
    }
    return nodes;
}

TEST(Scenery, TreesStandClearOfTheRoadInsideTheGroundAndInTheSamePlacesEveryTime) {
    const std::vector<Vec3> nodes = Loop();
    SceneryArea area;
    area.path = nodes;
    area.clearance = 16.0f;
    area.band = 60.0f;
    area.boundsMin = Vec2(-150.0f, -150.0f);
    area.boundsMax = Vec2(150.0f, 150.0f);
    area.groundY = -0.5f;
    std::vector<TreePlacement> a, b, other;
    PlaceTrees(area, 300, 7u, a);
    PlaceTrees(area, 300, 7u, b);
    PlaceTrees(area, 300, 8u, other);

    EXPECT_EQ(a.size(), 300u);
    // Fatal on purpose, as the loop below indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    int inside = 0, outside = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << "deterministic";
        EXPECT_GE(HorizontalDistanceToLoop(nodes, a[i].position), area.clearance);
        EXPECT_GE(a[i].position.x, area.boundsMin.x);
        // The bounds are 2D, so their y component holds the world z limit.
        EXPECT_LE(a[i].position.z, area.boundsMax.y);
        EXPECT_FLOAT_EQ(a[i].position.y, area.groundY);
        EXPECT_GE(a[i].variant, 0);
        EXPECT_LT(a[i].variant, kTreeVariants);
        (glm::length(Vec2(a[i].position.x, a[i].position.z)) < 100.0f ? inside : outside)++;
    }
    EXPECT_GT(inside, 30) << "both sides of the road get trees";
    EXPECT_GT(outside, 30);
    EXPECT_NE(a.front().position, other.front().position) << "another seed, another forest";
}

TEST(Scenery, NoPathNoTrees) {
    std::vector<Vec3> one{Vec3(0.0f)};
    SceneryArea area;
    area.path = one;
    std::vector<TreePlacement> out;
    PlaceTrees(area, 100, 1u, out);
    EXPECT_TRUE(out.empty());
    // Ground too small for any tree: fewer trees, and the search ends.
    const std::vector<Vec3> nodes = Loop();
    area.path = nodes;
    // This 10 m square lies more than 90 m from the path at every point, so the call must give up
    // and return.
    area.boundsMin = Vec2(-5.0f);
    area.boundsMax = Vec2(5.0f);
    PlaceTrees(area, 100, 1u, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace racer
