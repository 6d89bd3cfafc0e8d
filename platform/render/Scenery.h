#pragma once
// Trees beside a circuit: a deterministic scatter along the circuit's path, kept clear of the
// road and inside the ground it stands on. Pure geometry: the scene drawer feeds it the path
// nodes and the terrain's extent and draws what it places.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Math.h"

namespace racer {

/// Where trees may go.
struct SceneryArea {
    std::span<const Vec3> path;  ///< the circuit's path nodes, a closed loop in order (world m)
    float clearance = 16.0f;     ///< m from the path a tree must keep (road, kerbs, barriers)
    float band = 70.0f;          ///< m beyond the clearance trees spread into
    Vec2 boundsMin{-1e9f};       ///< x, z of the ground's extent (world m)
    Vec2 boundsMax{1e9f};
    float groundY = 0.0f;  ///< m, height trees stand on
};

/// One tree: its foot, size and look.
struct TreePlacement {
    Vec3 position{0.0f};  ///< world m, the foot of the trunk
    float height = 8.0f;  ///< m
    float yaw = 0.0f;     ///< degrees
    int variant = 0;      ///< 0..kTreeVariants-1, which of the tree meshes
    int kind = 0;         ///< what grows there (the drawer's TreeKind); PlaceTrees leaves it 0
};

inline constexpr int kTreeVariants = 3;

/// Places up to `count` trees (fewer if the area is too cramped; none without a path of at
/// least two nodes), appending to `out`. The same inputs and seed always give the same trees.
void PlaceTrees(const SceneryArea& area, int count, std::uint32_t seed, std::vector<TreePlacement>& out);

/// Distance in the horizontal plane from a point to the closed polyline through `path`.
float HorizontalDistanceToLoop(std::span<const Vec3> path, Vec3 point);

}  // namespace racer
