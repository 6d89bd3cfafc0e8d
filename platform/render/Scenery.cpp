#include "platform/render/Scenery.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace racer {

namespace {

// A small fixed generator (PCG32) rather than <random>: the standard distributions may differ
// between library versions, and the trees must stand in the same places on every machine.
class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint32_t Next() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    /// 0 <= x < 1.
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

private:
    std::uint64_t state;
};

Vec2 Flat(Vec3 v) { return Vec2(v.x, v.z); }

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

}  // namespace

float HorizontalDistanceToLoop(std::span<const Vec3> path, Vec3 point) {
    float best = std::numeric_limits<float>::max();
    const Vec2 p = Flat(point);
    for (size_t i = 0; i < path.size(); ++i)
        best = std::min(best, SegmentDistance(p, Flat(path[i]), Flat(path[(i + 1) % path.size()])));
    return best;
}

void PlaceTrees(const SceneryArea& area, int count, std::uint32_t seed, std::vector<TreePlacement>& out) {
    const std::span<const Vec3> path = area.path;
    if (path.size() < 2 || count <= 0) return;
    float loopLength = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
        loopLength += glm::length(Flat(path[(i + 1) % path.size()]) - Flat(path[i]));
    if (!(loopLength > 0.0f)) return;

    Pcg32 random(seed);
    int placed = 0;
    // Most candidates land fine; the bound only stops a cramped area from spinning for long.
    for (int attempt = 0; attempt < count * 8 && placed < count; ++attempt) {
        // A point along the loop, then out to one side.
        float along = random.Unit() * loopLength;
        size_t i = 0;
        Vec2 a = Flat(path[0]), b = Flat(path[1 % path.size()]);
        for (; i < path.size(); ++i) {
            a = Flat(path[i]);
            b = Flat(path[(i + 1) % path.size()]);
            const float len = glm::length(b - a);
            if (along <= len || i + 1 == path.size()) break;
            along -= len;
        }
        const float segment = glm::length(b - a);
        if (segment <= 0.0f) continue;
        const Vec2 forward = (b - a) / segment;
        const Vec2 right(forward.y, -forward.x);
        const float side = random.Unit() < 0.5f ? -1.0f : 1.0f;
        // Denser near the road, thinning out towards the edge of the band.
        const float u = random.Unit();
        const float lateral = area.clearance + u * u * area.band;
        const Vec2 at = a + forward * std::min(along, segment) + right * (side * lateral);
        const float height = 5.0f + random.Unit() * 6.0f;
        const float yaw = random.Unit() * 360.0f;
        const int variant = static_cast<int>(random.Next() % kTreeVariants);

        const float margin = 2.0f;
        if (at.x < area.boundsMin.x + margin || at.y < area.boundsMin.y + margin || at.x > area.boundsMax.x - margin ||
            at.y > area.boundsMax.y - margin)
            continue;
        const Vec3 foot(at.x, area.groundY, at.y);
        // A point beside one stretch can still be close to another (hairpins, the far side).
        if (HorizontalDistanceToLoop(path, foot) < area.clearance) continue;
        out.push_back(TreePlacement{foot, height, yaw, variant});
        ++placed;
    }
}

}  // namespace racer
