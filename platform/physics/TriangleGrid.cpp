#include "platform/physics/TriangleGrid.h"

#include <utility>

namespace racer {

namespace {

// How far a triangle's stored bounds are grown (see kBoundsPad), from its corners.
btScalar BoundsGrowth(const btVector3& low, const btVector3& high) {
    const btVector3 size = high - low;
    const btVector3 a = low.absolute(), b = high.absolute();
    // Plus rounding in points computed near the triangle: relative to the coordinates.
    const btScalar magnitude = std::max({a.x(), a.y(), a.z(), b.x(), b.y(), b.z()});
    return TriangleGrid::kBoundsPad * std::max({size.x(), size.y(), size.z()}) + btScalar(1e-5) * magnitude +
           btScalar(1e-6);
}

}  // namespace

TriangleGrid::TriangleGrid(const float* vertices, int vertexCount, const int* indices, int triangleCount) {
    auto vertex = [vertices](int i) { return btVector3(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]); };
    if (vertexCount <= 0 || triangleCount <= 0) {
        cellStart.assign(2, 0);
        return;
    }
    low = high = vertex(0);
    for (int i = 1; i < vertexCount; ++i) {
        low.setMin(vertex(i));
        high.setMax(vertex(i));
    }
    triangles.resize(static_cast<std::size_t>(triangleCount));
    for (int t = 0; t < triangleCount; ++t) {
        Triangle& tri = triangles[t];
        tri.v0 = vertex(indices[3 * t]);
        tri.v1 = vertex(indices[3 * t + 1]);
        tri.v2 = vertex(indices[3 * t + 2]);
        tri.normal = (tri.v1 - tri.v0).cross(tri.v2 - tri.v0);
        // What every ray test of the triangle would otherwise work out again.
        tri.planeOffset = tri.v0.dot(tri.normal);
        tri.edgeTolerance = btScalar(-0.0001) * tri.normal.length2();
        tri.low = tri.high = tri.v0;
        tri.low.setMin(tri.v1);
        tri.low.setMin(tri.v2);
        tri.high.setMax(tri.v1);
        tri.high.setMax(tri.v2);
        const btScalar grow = BoundsGrowth(tri.low, tri.high);
        tri.low -= btVector3(grow, grow, grow);
        tri.high += btVector3(grow, grow, grow);
    }

    // The grid spans the two longest axes of the mesh's bounds.
    const btVector3 extent = high - low;
    const int thin = extent.minAxis();
    axis[0] = thin == 0 ? 1 : 0;
    axis[1] = thin == 2 ? 1 : 2;
    // Small cells list few triangles each, but list a triangle in many cells: from cells the
    // size of an average triangle, halve while a triangle's bounds cover at most kListings
    // cells on average (it is listed in fewer: only those it overlaps). Capped at kMaxCells.
    const double span0 = extent[axis[0]], span1 = extent[axis[1]];
    double sum = 0;
    for (const Triangle& t : triangles)
        sum += std::max(t.high[axis[0]] - t.low[axis[0]], t.high[axis[1]] - t.low[axis[1]]);
    double floorSize = std::max({std::sqrt(span0 * span1 / kMaxCells), span0 / 4096.0, span1 / 4096.0, 1e-3});
    auto listings = [&](double s) {
        double n = 0;
        for (const Triangle& t : triangles)
            n += (std::floor((t.high[axis[0]] - t.low[axis[0]]) / s) + 1) *
                 (std::floor((t.high[axis[1]] - t.low[axis[1]]) / s) + 1);
        return n / triangleCount;
    };
    double size = std::max(sum / triangleCount, floorSize);
    for (int halvings = 0; halvings < 4 && size * 0.5 >= floorSize && listings(size * 0.5) <= kListings; ++halvings)
        size *= 0.5;
    // Rounding in a query's cell coordinates must not miss a triangle that touches a cell's
    // edge: each is listed as if a little larger, relative to how far it is from the origin.
    const btVector3 lowAbs = low.absolute(), highAbs = high.absolute();
    const btScalar magnitude = std::max({lowAbs.x(), lowAbs.y(), lowAbs.z(), highAbs.x(), highAbs.y(), highAbs.z()});
    const btScalar pad = btScalar(1e-3) + magnitude * btScalar(1e-6);
    cell = static_cast<btScalar>(size);
    inverseCell = btScalar(1) / cell;
    for (int k = 0; k < 2; ++k) {
        origin[k] = low[axis[k]] - pad;
        const btScalar span = extent[axis[k]] + 2 * pad;
        count[k] = std::max(1, static_cast<int>(std::ceil(span * inverseCell)));
    }

    // A triangle is listed in the cells that it overlaps seen along the thin axis, not in every
    // cell of its bounds: long thin triangles across the axes (a road's) would otherwise crowd
    // many cells they never reach. The cell is grown by the pad and by the triangle's bounds
    // growth, so that points the queries accept a hair outside the triangle still find it.
    // Separating axes in the plane: the bounds' two, which the cell range respects, and the
    // three edge normals, projected once per triangle.
    std::vector<std::pair<int, int>> listed;  // (cell, triangle), in triangle order
    listed.reserve(static_cast<std::size_t>(triangleCount) * 8);
    for (int t = 0; t < triangleCount; ++t) {
        const Triangle& tri = triangles[t];
        const btScalar u[3] = {tri.v0[axis[0]], tri.v1[axis[0]], tri.v2[axis[0]]};
        const btScalar v[3] = {tri.v0[axis[1]], tri.v1[axis[1]], tri.v2[axis[1]]};
        btVector3 lo = tri.v0, hi = tri.v0;
        lo.setMin(tri.v1);
        lo.setMin(tri.v2);
        hi.setMax(tri.v1);
        hi.setMax(tri.v2);
        const btScalar half = btScalar(0.5) * cell + pad + BoundsGrowth(lo, hi);
        btScalar nu[3], nv[3], lowest[3], highest[3];
        for (int k = 0; k < 3; ++k) {
            const int l = (k + 1) % 3;
            nu[k] = v[k] - v[l];  // normal of the edge k -> l
            nv[k] = u[l] - u[k];
            const btScalar p0 = nu[k] * u[0] + nv[k] * v[0], p1 = nu[k] * u[1] + nv[k] * v[1];
            const btScalar p2 = nu[k] * u[2] + nv[k] * v[2];
            lowest[k] = std::min({p0, p1, p2});
            highest[k] = std::max({p0, p1, p2});
        }
        const int i0 = std::max(CellOf(tri.low[axis[0]] - pad, 0), 0);
        const int i1 = std::min(CellOf(tri.high[axis[0]] + pad, 0), count[0] - 1);
        const int j0 = std::max(CellOf(tri.low[axis[1]] - pad, 1), 0);
        const int j1 = std::min(CellOf(tri.high[axis[1]] + pad, 1), count[1] - 1);
        for (int j = j0; j <= j1; ++j) {
            const btScalar cv = origin[1] + (btScalar(j) + btScalar(0.5)) * cell;
            for (int i = i0; i <= i1; ++i) {
                const btScalar cu = origin[0] + (btScalar(i) + btScalar(0.5)) * cell;
                bool touches = true;
                for (int k = 0; k < 3 && touches; ++k) {
                    const btScalar centre = nu[k] * cu + nv[k] * cv;
                    const btScalar reach = half * (std::fabs(nu[k]) + std::fabs(nv[k]));
                    touches = lowest[k] <= centre + reach && highest[k] >= centre - reach;
                }
                if (touches) listed.emplace_back(j * count[0] + i, t);
            }
        }
    }
    // Counted into cells, then placed in triangle order within each.
    const std::size_t cells = static_cast<std::size_t>(count[0]) * static_cast<std::size_t>(count[1]);
    cellStart.assign(cells + 1, 0);
    for (const auto& [c, t] : listed) ++cellStart[c + 1];
    for (std::size_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
    entries.resize(listed.size());
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (const auto& [c, t] : listed) entries[fill[c]++] = t;
}

}  // namespace racer
