#include "platform/physics/TriangleGrid.h"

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
    // size of an average triangle, halve while a triangle is listed in at most kListings cells
    // on average (long thin triangles lying across the axes fill few cells' worth of their
    // bounds, so smaller cells still pay). Capped at kMaxCells.
    const double span0 = extent[axis[0]], span1 = extent[axis[1]];
    double sum = 0;
    for (const Triangle& t : triangles)
        sum += std::max(t.high[axis[0]] - t.low[axis[0]], t.high[axis[1]] - t.low[axis[1]]);
    double floorSize = std::max({std::sqrt(span0 * span1 / kMaxCells), span0 / 4096.0, span1 / 4096.0, 1e-3});
    auto listings = [&](double s) {
        double n = 0;
        for (const Triangle& t : triangles)
            n += (std::floor((t.high[axis[0]] - t.low[axis[0]]) / s) + 1) * (std::floor((t.high[axis[1]] - t.low[axis[1]]) / s) + 1);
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

    // Two passes: count each cell's entries, then fill them in.
    const std::size_t cells = static_cast<std::size_t>(count[0]) * static_cast<std::size_t>(count[1]);
    cellStart.assign(cells + 1, 0);
    // A triangle is listed in the cells that it overlaps seen along the thin axis, not in every
    // cell of its bounds: long thin triangles across the axes (a road's) would otherwise crowd
    // many cells they never reach. The cell is grown by the pad and by the triangle's bounds
    // growth, so that points the queries accept a hair outside the triangle still find it.
    // Separating axes in the plane: the bounds' two, which the cell range below already
    // respects, and the three edge normals.
    auto touches = [&](const Triangle& t, int i, int j) {
        const btScalar u[3] = {t.v0[axis[0]], t.v1[axis[0]], t.v2[axis[0]]};
        const btScalar v[3] = {t.v0[axis[1]], t.v1[axis[1]], t.v2[axis[1]]};
        const btScalar cu = origin[0] + (btScalar(i) + btScalar(0.5)) * cell;
        const btScalar cv = origin[1] + (btScalar(j) + btScalar(0.5)) * cell;
        btVector3 lo = t.v0, hi = t.v0;
        lo.setMin(t.v1);
        lo.setMin(t.v2);
        hi.setMax(t.v1);
        hi.setMax(t.v2);
        const btScalar half = btScalar(0.5) * cell + pad + BoundsGrowth(lo, hi);
        for (int k = 0; k < 3; ++k) {
            const int l = (k + 1) % 3;
            const btScalar nu = v[k] - v[l], nv = u[l] - u[k];  // normal of edge k -> l
            const btScalar p0 = nu * u[0] + nv * v[0], p1 = nu * u[1] + nv * v[1], p2 = nu * u[2] + nv * v[2];
            const btScalar centre = nu * cu + nv * cv, reach = half * (std::fabs(nu) + std::fabs(nv));
            if (std::min({p0, p1, p2}) > centre + reach || std::max({p0, p1, p2}) < centre - reach) return false;
        }
        return true;
    };
    auto forEachCell = [&](const Triangle& t, auto&& f) {
        const btVector3& a = t.low;
        const btVector3& b = t.high;
        const int i0 = std::max(CellOf(a[axis[0]] - pad, 0), 0), i1 = std::min(CellOf(b[axis[0]] + pad, 0), count[0] - 1);
        const int j0 = std::max(CellOf(a[axis[1]] - pad, 1), 0), j1 = std::min(CellOf(b[axis[1]] + pad, 1), count[1] - 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (touches(t, i, j)) f(static_cast<std::size_t>(j) * count[0] + i);
    };
    for (const Triangle& t : triangles) forEachCell(t, [&](std::size_t c) { ++cellStart[c + 1]; });
    for (std::size_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
    entries.resize(static_cast<std::size_t>(cellStart[cells]));
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (int t = 0; t < triangleCount; ++t) forEachCell(triangles[t], [&](std::size_t c) { entries[fill[c]++] = t; });
}

}  // namespace racer
