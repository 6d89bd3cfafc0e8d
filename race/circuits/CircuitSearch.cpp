#include "race/circuits/CircuitSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace racer {
namespace {

Vec3 Horizontal(Vec3 v) { return {v.x, 0.0f, v.z}; }

FlatGrid::Bounds SegmentBounds(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z)};
}

FlatGrid::Bounds Around(const Vec3& p, float reach) { return {p.x - reach, p.z - reach, p.x + reach, p.z + reach}; }

// Cells about twice a segment's usual size, so most segments lie in one or two cells, but
// never so small that a large, sparse loop makes many times more cells than segments.
float SegmentCell(const std::vector<FlatGrid::Bounds>& bounds) {
    double sum = 0.0;
    for (const FlatGrid::Bounds& b : bounds) sum += std::max(b.maxX - b.minX, b.maxZ - b.minZ);
    return 2.0f * static_cast<float>(sum / static_cast<double>(std::max<size_t>(bounds.size(), 1)));
}

std::vector<FlatGrid::Bounds> LoopSegments(const std::vector<Vec3>& loop) {
    const size_t n = loop.size();
    std::vector<FlatGrid::Bounds> bounds(n);
    for (size_t i = 0; i < n; ++i) bounds[i] = SegmentBounds(loop[i], loop[(i + 1) % n]);
    return bounds;
}

}  // namespace

bool FlatSegmentsMeet(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    // Bounds apart first: cheap, and it keeps nearly collinear segments far apart along
    // their line from meeting through round-off in the cross products.
    if (std::max(c.x, d.x) < std::min(a.x, b.x) || std::min(c.x, d.x) > std::max(a.x, b.x) ||
        std::max(c.z, d.z) < std::min(a.z, b.z) || std::min(c.z, d.z) > std::max(a.z, b.z))
        return false;
    auto cross = [](float ax, float az, float bx, float bz) { return ax * bz - az * bx; };
    const float d1 = cross(b.x - a.x, b.z - a.z, c.x - a.x, c.z - a.z);
    const float d2 = cross(b.x - a.x, b.z - a.z, d.x - a.x, d.z - a.z);
    const float d3 = cross(d.x - c.x, d.z - c.z, a.x - c.x, a.z - c.z);
    const float d4 = cross(d.x - c.x, d.z - c.z, b.x - c.x, b.z - c.z);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

void NarrowRunOffLimit(const CentreSample& a, const CentreSample& b, float length, float keep, float barrierGap,
                       Vec2& limit) {
    float arc = std::abs(a.distance - b.distance);
    arc = std::min(arc, length - arc);
    if (arc < 40.0f) return;  // its own stretch
    const Vec3 v = Horizontal(b.position - a.position);
    const float ahead = glm::dot(v, a.forward);
    if (std::abs(ahead) > b.width * 0.5f + 25.0f) return;
    const float across = glm::dot(v, a.right);
    const float room = std::abs(across) - a.width * 0.5f - b.width * 0.5f - keep - barrierGap;
    float& side = across > 0.0f ? limit.y : limit.x;
    side = std::min(side, std::max(0.0f, room));
}

bool OnAnotherStretch(float distance, float from, float to, float length) {
    float d = distance;
    while (d < from - 3.0f) d += length;
    while (d > from - 3.0f + length) d -= length;
    return d > to + 3.0f;
}

Vec3 RoadPoint(const CentreSample& s, int side) {
    const float f = static_cast<float>(side - 1) * 0.5f;
    return s.position + s.right * (f * s.width) + kUp * 0.5f;
}

void FlatGrid::Build(const std::vector<Bounds>& items, float cellSize) {
    cellStart_.clear();
    items_.clear();
    if (items.empty()) return;
    Bounds all = items.front();
    for (const Bounds& b : items) {
        all.minX = std::min(all.minX, b.minX);
        all.minZ = std::min(all.minZ, b.minZ);
        all.maxX = std::max(all.maxX, b.maxX);
        all.maxZ = std::max(all.maxZ, b.maxZ);
    }
    const float width = all.maxX - all.minX, depth = all.maxZ - all.minZ;
    originX_ = all.minX;
    originZ_ = all.minZ;
    columns_ = 1;
    rows_ = 1;
    inverseCell_ = 0.0f;
    if (std::isfinite(width) && std::isfinite(depth)) {
        // At most about four cells per item (and a few for tiny sets): beyond that the
        // empty cells cost more to clear and walk than the pairs they spare.
        const float cells = 4.0f * static_cast<float>(items.size()) + 16.0f;
        float cell = std::max({cellSize, std::sqrt(width * depth / cells), 1e-3f});
        while ((width / cell + 1.0f) * (depth / cell + 1.0f) > cells) cell *= 1.25f;
        inverseCell_ = 1.0f / cell;
        // The far edge maps to width * inverseCell_ exactly as Column computes it.
        columns_ = static_cast<int>(width * inverseCell_) + 1;
        rows_ = static_cast<int>(depth * inverseCell_) + 1;
    }
    // Two passes (count, then fill) into one array of item ids ordered by cell.
    struct Span {
        int x0, x1, z0, z1;
    };
    std::vector<Span> spans(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        spans[i] = {Column(items[i].minX), Column(items[i].maxX), Row(items[i].minZ), Row(items[i].maxZ)};
    cellStart_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
    for (const Span& s : spans)
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) ++cellStart_[z * columns_ + x + 1];
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    items_.resize(static_cast<size_t>(cellStart_.back()));
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
        const Span& s = spans[i];
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) items_[fill[z * columns_ + x]++] = i;
    }
}

void CircuitSearch::BeginLayout(const CircuitLayout&) {
    roadPoints_.clear();
    roadGrid_ = FlatGrid{};
}

int CircuitSearch::FirstSelfCrossing(const std::vector<Vec3>& loop, int skip) {
    const int n = static_cast<int>(loop.size());
    const std::vector<FlatGrid::Bounds> bounds = LoopSegments(loop);
    FlatGrid grid;
    grid.Build(bounds, SegmentCell(bounds));
    // A segment spanning several cells turns up once per cell; test each pair once.
    std::vector<int> seenBy(n, -1);
    for (int i = 0; i < n; ++i) {
        const Vec3& a = loop[i];
        const Vec3& b = loop[(i + 1) % n];
        // Only partners after i count (a pair is found from its first segment), and not
        // those within `skip` of it either way round the loop.
        const bool met = grid.VisitNear(bounds[i], [&](int j) {
            if (j <= i + skip || n - (j - i) <= skip || seenBy[j] == i) return false;
            seenBy[j] = i;
            return FlatSegmentsMeet(a, b, loop[j], loop[(j + 1) % n]);
        });
        if (met) return i;
    }
    return -1;
}

int CircuitSearch::FirstCrossing(const std::vector<Vec3>& first, const std::vector<Vec3>& second) {
    const int n = static_cast<int>(first.size());
    const int m = static_cast<int>(second.size());
    const std::vector<FlatGrid::Bounds> bounds = LoopSegments(second);
    FlatGrid grid;
    grid.Build(bounds, SegmentCell(bounds));
    std::vector<int> seenBy(m, -1);
    for (int i = 0; i < n; ++i) {
        const Vec3& a = first[i];
        const Vec3& b = first[(i + 1) % n];
        const bool met = grid.VisitNear(SegmentBounds(a, b), [&](int j) {
            if (seenBy[j] == i) return false;
            seenBy[j] = i;
            return FlatSegmentsMeet(a, b, second[j], second[(j + 1) % m]);
        });
        if (met) return i;
    }
    return -1;
}

void CircuitSearch::RunOffLimits(const CircuitLayout& layout, float keep, float relevant, std::vector<Vec2>& limit) {
    const std::vector<CentreSample>& samples = layout.centreLine;
    const int n = static_cast<int>(samples.size());
    const float barrierGap = layout.definition.barrierGap;
    limit.assign(n, Vec2(std::numeric_limits<float>::max()));
    // Every limit is at least zero, so none can matter when no run-off is wanted.
    if (!(relevant > 0.0f) || n == 0) return;
    // A sample b narrows a's limit below `relevant` only if it lies less than
    // b.width / 2 + 25 m ahead of or behind a and less than relevant + both half widths +
    // keep + barrierGap to its side. Ahead and across are a's own square axes, so b lies
    // within the diagonal of those two; the metre more covers the round-off.
    float widest = 0.0f;
    for (const CentreSample& s : samples) widest = std::max(widest, s.width);
    const float ahead = widest * 0.5f + 25.0f, across = relevant + widest + keep + barrierGap;
    const float reach = std::sqrt(ahead * ahead + across * across) + 1.0f;
    std::vector<FlatGrid::Bounds> points(n);
    for (int k = 0; k < n; ++k) points[k] = Around(samples[k].position, 0.0f);
    FlatGrid grid;
    grid.Build(points, reach * 0.5f);
    for (int k = 0; k < n; ++k) {
        const CentreSample& a = samples[k];
        grid.VisitNear(Around(a.position, reach), [&](int j) {
            const CentreSample& b = samples[j];
            const float dx = b.position.x - a.position.x, dz = b.position.z - a.position.z;
            if (dx * dx + dz * dz <= reach * reach)
                NarrowRunOffLimit(a, b, layout.length, keep, barrierGap, limit[k]);
            return false;
        });
    }
}

bool CircuitSearch::ReachesAnotherStretch(const CircuitLayout& layout, const OrientedBox& box, float from, float to) {
    const std::vector<CentreSample>& samples = layout.centreLine;
    if (roadPoints_.empty() && !samples.empty()) {
        roadPoints_.resize(samples.size() * 3);
        std::vector<FlatGrid::Bounds> points(roadPoints_.size());
        for (size_t p = 0; p < roadPoints_.size(); ++p) {
            roadPoints_[p] = RoadPoint(samples[p / 3], static_cast<int>(p % 3));
            points[p] = Around(roadPoints_[p], 0.0f);
        }
        roadGrid_.Build(points, 2.0f * layout.definition.sampleSpacing);
    }
    // Every point the box holds lies within its half diagonal of its centre (the rotation
    // keeps lengths, up to round-off that the percent and the metre more cover).
    const float reach = glm::length(box.halfExtents) * 1.01f + 1.0f;
    return roadGrid_.VisitNear(Around(box.centre, reach), [&](int p) {
        return OnAnotherStretch(samples[p / 3].distance, from, to, layout.length) && box.Contains(roadPoints_[p]);
    });
}

}  // namespace racer
