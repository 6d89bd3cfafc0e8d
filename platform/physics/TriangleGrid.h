#pragma once
// A triangle mesh's triangles binned in a uniform grid of square cells, seen along the mesh's
// thinnest axis (for a road or a sheet over it: from above), for the world's ray casts and
// trigger tests against meshes. Internal to the physics layer.
//
// Why not the mesh's own Bullet tree: a wheel's suspension ray or a car's body box meets a few
// of a mesh's triangles, and Bullet's quantized tree walks from its root to find them (on the
// race's circuits that walk was most of a wheel ray's cost); here the query's bounds name the
// cells at once, and a long ray walks only the cells it crosses, nearest first, stopping once a
// hit is nearer than the next cell. A trigger mesh is tested only through its grid, so Bullet
// never builds a tree for it.
//
// Every triangle is listed in each cell that it overlaps seen along the thin axis (grown by a
// small pad against rounding), so a query may meet a triangle more than once. The cell size
// follows the triangles' own size, with at most kMaxCells cells. Triangles are stored with
// their corners, normal and padded bounds, in the mesh's frame. Made once (allocates); queries
// allocate nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/BulletMath.h"

namespace racer {

class TriangleGrid {
public:
    static constexpr int kMaxCells = 1 << 20;
    /// Cells are halved while a triangle's bounds would cover at most this many on average.
    static constexpr double kListings = 12;

    struct Triangle {
        btVector3 v0, v1, v2;  ///< corners in the mesh's frame (m)
        btVector3 normal;      ///< (v1 - v0) x (v2 - v0), not normalised
        btVector3 low, high;   ///< bounds of the corners, grown by kBoundsPad of the triangle's size
        btScalar planeOffset;  ///< v0 . normal: the plane is { p : p . normal = planeOffset }
        btScalar edgeTolerance;  ///< -1e-4 |normal|^2: how far outside an edge a ray test still accepts
    };
    /// A triangle's stored bounds are grown by this share of its largest extent (plus 1e-5 of
    /// its coordinates' size, for rounding), so that tests which accept points a hair outside
    /// the edges (the ray test's tolerance) can still reject by bounds first.
    static constexpr btScalar kBoundsPad = btScalar(1e-3);

    /// `vertices` holds x, y, z per vertex; `indices` three per triangle, each < vertexCount.
    TriangleGrid(const float* vertices, int vertexCount, const int* indices, int triangleCount);

    int TriangleCount() const { return static_cast<int>(triangles.size()); }
    const Triangle& At(int triangle) const { return triangles[triangle]; }
    /// The index of a triangle given by the queries (a reference into this grid).
    int IndexOf(const Triangle& t) const { return static_cast<int>(&t - triangles.data()); }
    /// Bounds of all the vertices, in the mesh's frame (m).
    const btVector3& Low() const { return low; }
    const btVector3& High() const { return high; }
    /// The mesh axis that grid axis k (0 or 1) spans.
    int Axis(int k) const { return axis[k]; }

    /// Calls visit(const Triangle&) for the triangles of every cell that [boxLow, boxHigh] (mesh
    /// frame) overlaps on the grid's two axes, until visit returns true; returns whether it did.
    template <typename Visit>
    bool ForEachInBox(const btVector3& boxLow, const btVector3& boxHigh, Visit&& visit) const;
    /// Walks the cells that the segment from `from` to `to` (mesh frame) crosses, from `from`
    /// on, and calls visit(const Triangle&) for their triangles. `visit` returns the fraction
    /// (0..1) of the segment within which a hit would still matter (1 while none is known); the
    /// walk stops at the first cell that the segment leaves beyond it. A short segment's cells
    /// (up to two by two) are all visited, in no particular order.
    template <typename Visit>
    void ForEachAlongSegment(const btVector3& from, const btVector3& to, Visit&& visit) const;

private:
    /// Cell coordinate (may lie outside 0..count-1) of a mesh-frame position along grid axis k.
    int CellOf(btScalar value, int k) const;
    template <typename Visit>
    void VisitCell(int i, int j, Visit& visit, btScalar& reach) const;

    std::vector<Triangle> triangles;
    std::vector<int> cellStart;  // per cell (row-major, i along axis[0]): first entry; one more at the end
    std::vector<int> entries;    // triangle indices, cell after cell
    btVector3 low{0, 0, 0}, high{0, 0, 0};
    int axis[2] = {0, 2};        // the mesh axes the grid spans
    btScalar origin[2] = {0, 0};  // mesh-frame position of cell (0, 0)'s corner
    btScalar cell = 1;           // m, edge of a cell
    btScalar inverseCell = 1;
    int count[2] = {1, 1};       // cells along each grid axis
};

inline int TriangleGrid::CellOf(btScalar value, int k) const {
    const btScalar c = (value - origin[k]) * inverseCell;
    // Far outside, clamp before converting so the int cannot overflow.
    if (!(c > btScalar(-1))) return -1;
    if (!(c < btScalar(count[k]))) return count[k];
    return static_cast<int>(c);
}

template <typename Visit>
bool TriangleGrid::ForEachInBox(const btVector3& boxLow, const btVector3& boxHigh, Visit&& visit) const {
    const int i0 = std::max(CellOf(boxLow[axis[0]], 0), 0), i1 = std::min(CellOf(boxHigh[axis[0]], 0), count[0] - 1);
    const int j0 = std::max(CellOf(boxLow[axis[1]], 1), 0), j1 = std::min(CellOf(boxHigh[axis[1]], 1), count[1] - 1);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const int c = j * count[0] + i;
            for (int e = cellStart[c]; e < cellStart[c + 1]; ++e)
                if (visit(triangles[entries[e]])) return true;
        }
    return false;
}

template <typename Visit>
void TriangleGrid::VisitCell(int i, int j, Visit& visit, btScalar& reach) const {
    const int c = j * count[0] + i;
    for (int e = cellStart[c]; e < cellStart[c + 1]; ++e) reach = std::min(reach, visit(triangles[entries[e]]));
}

template <typename Visit>
void TriangleGrid::ForEachAlongSegment(const btVector3& from, const btVector3& to, Visit&& visit) const {
    // A segment within two cells' width each way (a suspension ray, a sensor ray) takes the
    // cells of its bounds, in any order: the visitor keeps the nearest hit of all anyway.
    {
        const int i0 = CellOf(std::min(from[axis[0]], to[axis[0]]), 0), i1 = CellOf(std::max(from[axis[0]], to[axis[0]]), 0);
        const int j0 = CellOf(std::min(from[axis[1]], to[axis[1]]), 1), j1 = CellOf(std::max(from[axis[1]], to[axis[1]]), 1);
        if (i1 - i0 <= 1 && j1 - j0 <= 1) {
            btScalar reach = 1;
            for (int j = std::max(j0, 0); j <= std::min(j1, count[1] - 1); ++j)
                for (int i = std::max(i0, 0); i <= std::min(i1, count[0] - 1); ++i) VisitCell(i, j, visit, reach);
            return;
        }
    }
    // In cell units on the grid's two axes; the segment is from + t (to - from), t in [0, 1].
    const btScalar p[2] = {(from[axis[0]] - origin[0]) * inverseCell, (from[axis[1]] - origin[1]) * inverseCell};
    const btScalar d[2] = {(to[axis[0]] - from[axis[0]]) * inverseCell, (to[axis[1]] - from[axis[1]]) * inverseCell};
    // Clip to the grid's rectangle.
    btScalar enter = 0, leave = 1;
    for (int k = 0; k < 2; ++k) {
        if (d[k] == btScalar(0)) {
            if (p[k] < 0 || p[k] > btScalar(count[k])) return;
            continue;
        }
        btScalar t0 = -p[k] / d[k], t1 = (btScalar(count[k]) - p[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) return;
    int cellIndex[2], step[2];
    btScalar next[2], delta[2];  // t at the next cell boundary on each axis, and t per cell
    for (int k = 0; k < 2; ++k) {
        const btScalar at = p[k] + d[k] * enter;
        cellIndex[k] = std::clamp(static_cast<int>(std::floor(at)), 0, count[k] - 1);
        if (d[k] > 0) {
            step[k] = 1;
            delta[k] = btScalar(1) / d[k];
            next[k] = (btScalar(cellIndex[k] + 1) - p[k]) / d[k];
        } else if (d[k] < 0) {
            step[k] = -1;
            delta[k] = btScalar(-1) / d[k];
            next[k] = (btScalar(cellIndex[k]) - p[k]) / d[k];
        } else {
            step[k] = 0;
            delta[k] = BT_LARGE_FLOAT;
            next[k] = BT_LARGE_FLOAT;
        }
    }
    btScalar reach = 1;
    for (;;) {
        VisitCell(cellIndex[0], cellIndex[1], visit, reach);
        const int k = next[0] < next[1] ? 0 : 1;
        const btScalar exit = next[k];
        // A hit within this cell's stretch of the segment beats anything in later cells.
        if (exit >= leave || reach <= exit) return;
        cellIndex[k] += step[k];
        if (cellIndex[k] < 0 || cellIndex[k] >= count[k]) return;
        next[k] += delta[k];
    }
}

}  // namespace racer
