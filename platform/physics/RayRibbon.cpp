/*
 * Answers rays against world-space meshes from short triangle lists made in advance, so that most
 * of a mesh's grid need not be walked. The constructor lays a turned rectangle, a window, over
 * each two neighbouring stretches, splits it into cells and lists for each mesh the triangles near
 * each cell. A cast finds a window holding the whole ray, starting from the caller's RayHint, then
 * tests one cell's list or the whole window's. The lists do not change after construction; what
 * changes between casts is the hint. An answer of -1 means the caller must walk the mesh's own
 * grid.
 */
#include "platform/physics/RayRibbon.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/ShapeRaycast.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

// Builds in two passes: first the windows from the triangles' stretches, then the lists from the
// meshes' grids. The two flat axes are read from the first mesh alone, so all meshes must share
// them, as AddRibbon checks. The grid pointers are kept for the casts, while the stretch tables
// are read only here.
RayRibbon::RayRibbon(const std::vector<Mesh>& meshes, int stretchCount) {
    if (!meshes.empty()) {
        axis[0] = meshes[0].grid->Axis(0);
        axis[1] = meshes[0].grid->Axis(1);
    }
    const int n = std::max(stretchCount, 0);
    auto flat = [this](const btVector3& p, double (&out)[2]) {
        out[0] = p[axis[0]];
        out[1] = p[axis[1]];
    };
    // Each stretch's triangles over all meshes, and the middle of their corners.
    struct Piece {
        int mesh, triangle;
    };
    std::vector<std::vector<Piece>> pieces(static_cast<std::size_t>(n));
    std::vector<double> middle(2 * static_cast<std::size_t>(n), 0.0);
    for (int m = 0; m < static_cast<int>(meshes.size()); ++m) {
        const Mesh& mesh = meshes[m];
        // A triangle without a valid stretch does not shape any window, but the second pass can
        // still list it, since that pass asks the grid for everything nearby.
        const int count = std::min(mesh.grid->TriangleCount(), static_cast<int>(mesh.stretchOfTriangle->size()));
        for (int t = 0; t < count; ++t) {
            const int s = (*mesh.stretchOfTriangle)[t];
            if (s < 0 || s >= n) continue;
            pieces[s].push_back({m, t});
            const TriangleGrid::Triangle& tri = mesh.grid->At(t);
            for (const btVector3* v : {&tri.v0, &tri.v1, &tri.v2}) {
                double p[2];
                flat(*v, p);
                middle[2 * s] += p[0];
                middle[2 * s + 1] += p[1];
            }
        }
    }
    for (int s = 0; s < n; ++s)
        if (!pieces[s].empty())
            for (int k = 0; k < 2; ++k) middle[2 * s + k] /= 3.0 * static_cast<double>(pieces[s].size());

    // Each window's rectangle: turned from the middle of its first stretch towards its second's,
    // round every corner of the two stretches' triangles.
    windows.resize(static_cast<std::size_t>(n));
    for (int w = 0; w < n; ++w) {
        Window& win = windows[w];
        // Low above high marks a window as empty. It keeps this state when a stretch has no
        // triangles or the middles coincide; the listing pass then skips it and Holds can never
        // accept a ray.
        win = Window{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, 0};
        // The stretches form a ring: of four, window 3 joins stretches 3 and 0. A lone stretch is
        // its own neighbour, so the length below is zero and its window stays empty.
        const int next = (w + 1) % n;
        if (pieces[w].empty() || pieces[next].empty()) continue;
        const double dx = middle[2 * next] - middle[2 * w], dy = middle[2 * next + 1] - middle[2 * w + 1];
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 1e-6)) continue;
        const double ax = dx / length, ay = dy / length;
        const double cx = 0.5 * (middle[2 * next] + middle[2 * w]), cy = 0.5 * (middle[2 * next + 1] + middle[2 * w + 1]);
        double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
        for (const int s : {w, next})
            for (const Piece& piece : pieces[s]) {
                const TriangleGrid::Triangle& tri = meshes[piece.mesh].grid->At(piece.triangle);
                for (const btVector3* v : {&tri.v0, &tri.v1, &tri.v2}) {
                    double p[2];
                    flat(*v, p);
                    // Here u runs along the window and c across it. With the direction (0, 1), a
                    // corner 2 and 3 away from the centre on the flat axes gets u = 3 and c = -2.
                    const double u = (p[0] - cx) * ax + (p[1] - cy) * ay, c = -(p[0] - cx) * ay + (p[1] - cy) * ax;
                    low[0] = std::min(low[0], u);
                    high[0] = std::max(high[0], u);
                    low[1] = std::min(low[1], c);
                    high[1] = std::max(high[1], c);
                }
            }
        win.centre[0] = static_cast<float>(cx);
        win.centre[1] = static_cast<float>(cy);
        win.along[0] = static_cast<float>(ax);
        win.along[1] = static_cast<float>(ay);
        for (int k = 0; k < 2; ++k) {
            win.low[k] = static_cast<float>(low[k]);
            win.high[k] = static_cast<float>(high[k]);
        }
        for (int k = 0; k < 2; ++k) {
            const double span = high[k] - low[k];
            // The cells are fitted to the span, not left with a partial one at the end: a span of
            // 2.5 cell sizes gives three equal cells. A span of zero gives one cell and a zero
            // inverse, so every position falls in cell 0.
            win.count[k] = std::clamp(static_cast<int>(std::ceil(span / kCellSize)), 1, kMaxCells);
            win.inverseCell[k] = span > 0 ? static_cast<float>(win.count[k] / span) : 0.0f;
        }
    }
    int lists = 0;
    for (Window& win : windows) {
        // Each window owns a run of lists, one per cell and a last one for the whole window. With
        // 4 by 3 cells that is 13 lists: 0 to 11 for the cells, 12 for the whole, and the next
        // window starts at 13.
        win.firstList = lists;
        lists += win.count[0] * win.count[1] + 1;
    }

    // What each band lists: the triangles whose corners, seen along and across the window and
    // grown by the margin, reach the band. A ray can only cross a triangle at a point (a hair)
    // inside its edges, so a ray within the band crosses none but these. The mesh's grid gives
    // the triangles that may come near the window at all.
    std::vector<int> near;
    for (const Mesh& mesh : meshes) {
        colliders.push_back(mesh.collider);
        grids.push_back(mesh.grid);
        std::vector<std::vector<int>> perList(static_cast<std::size_t>(lists));
        for (int w = 0; w < n; ++w) {
            const Window& win = windows[w];
            if (win.low[0] > win.high[0]) continue;
            // The axis that is not flat stays unbounded, because a window is only a footprint and
            // triangles at any height above or below it count.
            btVector3 low(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT), high(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
            for (int k = 0; k < 2; ++k) {
                low[axis[k]] = BT_LARGE_FLOAT;
                high[axis[k]] = -BT_LARGE_FLOAT;
            }
            // Turns the window's corners back into world coordinates, the reverse of the u and c
            // projection, to get the upright box the grid can be asked about.
            for (const float u : {win.low[0], win.high[0]})
                for (const float c : {win.low[1], win.high[1]}) {
                    const float x = win.centre[0] + u * win.along[0] - c * win.along[1];
                    const float y = win.centre[1] + u * win.along[1] + c * win.along[0];
                    low[axis[0]] = std::min(low[axis[0]], x - 2 * kListingMargin);
                    high[axis[0]] = std::max(high[axis[0]], x + 2 * kListingMargin);
                    low[axis[1]] = std::min(low[axis[1]], y - 2 * kListingMargin);
                    high[axis[1]] = std::max(high[axis[1]], y + 2 * kListingMargin);
                }
            near.clear();
            mesh.grid->ForEachInBox(low, high, [&](const TriangleGrid::Triangle& t) {
                near.push_back(mesh.grid->IndexOf(t));
                return false;
            });
            // Leaves each triangle once, so it enters a list at most once, in rising index order.
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            for (const int t : near) {
                const TriangleGrid::Triangle& tri = mesh.grid->At(t);
                const btVector3 size = tri.high - tri.low;
                // The margin grows with the triangle: one whose longest extent is 10 gets 0.02 on
                // top of the fixed part.
                const double grow = kListingMargin + 2e-3 * std::max({size.x(), size.y(), size.z()});
                double low2[2] = {1e30, 1e30}, high2[2] = {-1e30, -1e30};
                for (const btVector3* v : {&tri.v0, &tri.v1, &tri.v2}) {
                    double p[2];
                    flat(*v, p);
                    const double dx = p[0] - win.centre[0], dy = p[1] - win.centre[1];
                    const double u = dx * win.along[0] + dy * win.along[1], c = -dx * win.along[1] + dy * win.along[0];
                    low2[0] = std::min(low2[0], u);
                    high2[0] = std::max(high2[0], u);
                    low2[1] = std::min(low2[1], c);
                    high2[1] = std::max(high2[1], c);
                }
                if (low2[0] - grow > win.high[0] || high2[0] + grow < win.low[0] || low2[1] - grow > win.high[1] ||
                    high2[1] + grow < win.low[1])
                    continue;
                int first[2], last[2];
                for (int k = 0; k < 2; ++k) {
                    // Positions beyond the rectangle count as the edge cells. With a low side of
                    // -5 and an inverse of 0.5, 0 falls in cell 2, while -9 gives -2 and is
                    // clamped to 0.
                    const auto cell = [&](double value) {
                        return std::clamp(static_cast<int>(std::floor((value - win.low[k]) * win.inverseCell[k])), 0,
                                          win.count[k] - 1);
                    };
                    first[k] = cell(low2[k] - grow);
                    last[k] = cell(high2[k] + grow);
                }
                // Cells of the triangle's bounds that its edges cut off are not reached (a road
                // quad's two triangles share its bounds but few of its cells).
                double p[3][2];
                for (int v = 0; v < 3; ++v) {
                    double q[2];
                    flat(v == 0 ? tri.v0 : v == 1 ? tri.v1 : tri.v2, q);
                    const double dx = q[0] - win.centre[0], dy = q[1] - win.centre[1];
                    p[v][0] = dx * win.along[0] + dy * win.along[1];
                    p[v][1] = -dx * win.along[1] + dy * win.along[0];
                }
                const double cellSize[2] = {1.0 / win.inverseCell[0], 1.0 / win.inverseCell[1]};
                for (int i = first[0]; i <= last[0]; ++i)
                    for (int j = first[1]; j <= last[1]; ++j) {
                        const double cu = win.low[0] + (i + 0.5) * cellSize[0], cc = win.low[1] + (j + 0.5) * cellSize[1];
                        // Half the cell's sides, grown by the same margin as the bounds, so a
                        // triangle just outside a cell is still listed there.
                        const double hu = 0.5 * cellSize[0] + grow, hc = 0.5 * cellSize[1] + grow;
                        bool apart = false;
                        // Projects the cell onto each edge's normal. For corners (0,0), (4,0),
                        // (0,4) and a cell centred on (4,4) with half sides of 1, the slanted edge
                        // lies at -16 and the third corner at 0; the cell reaches from -40 to -24,
                        // wholly beyond the edge, so it is left out.
                        for (int e = 0; e < 3 && !apart; ++e) {
                            const double* a = p[e];
                            const double* b = p[(e + 1) % 3];
                            const double* o = p[(e + 2) % 3];
                            const double nu = a[1] - b[1], nc = b[0] - a[0];
                            const double edge = nu * a[0] + nc * a[1], third = nu * o[0] + nc * o[1];
                            const double centre = nu * cu + nc * cc, reach = hu * std::fabs(nu) + hc * std::fabs(nc);
                            // The cell lies wholly beyond the edge, away from the third corner.
                            apart = third >= edge ? centre + reach < edge : centre - reach > edge;
                        }
                        // Raycast computes the list number the same way, the first axis times the
                        // second's count; the two must stay in step.
                        if (!apart) perList[win.firstList + i * win.count[1] + j].push_back(t);
                    }
                // The whole window's list takes every triangle that reaches the rectangle, for
                // rays that span more than one cell.
                perList[win.firstList + win.count[0] * win.count[1]].push_back(t);
            }
        }
        // Packs this mesh's lists end to end. Lists of 2, 0 and 3 triangles give starts 0, 2, 2,
        // 5; the extra last entry gives the final list its end.
        std::vector<int>& start = listStart.emplace_back();
        std::vector<int>& list = listed.emplace_back();
        start.reserve(static_cast<std::size_t>(lists) + 1);
        start.push_back(0);
        for (const std::vector<int>& l : perList) {
            list.insert(list.end(), l.begin(), l.end());
            start.push_back(static_cast<int>(list.size()));
        }

    }
}

// The entry is cleared, not erased, because a mesh's number also indexes the grids and lists and
// must not shift. RemoveRibbon skips the cleared ones.
void RayRibbon::Forget(const WorldCollider* collider) {
    for (WorldCollider*& c : colliders)
        if (c == collider) c = nullptr;
}

// A cell number equal to the window's cell count asks for the whole window's list. Nothing is
// checked, so all three numbers must be in range.
int RayRibbon::ListedCount(int mesh, int window, int cell) const {
    const int l = windows[window].firstList + cell;
    return listStart[mesh][l + 1] - listStart[mesh][l];
}

// Takes the ray's two ends into the window's frame and tests their bounds, which cover the whole
// segment between them. The bounds are written to at even when the answer is no, so they belong to
// the last window tested.
bool RayRibbon::Holds(int w, const float (&from)[2], const float (&to)[2], Footprint& at) const {
    const Window& win = windows[w];
    const float fx = from[0] - win.centre[0], fy = from[1] - win.centre[1];
    const float tx = to[0] - win.centre[0], ty = to[1] - win.centre[1];
    const float fu = fx * win.along[0] + fy * win.along[1], tu = tx * win.along[0] + ty * win.along[1];
    const float fc = fy * win.along[0] - fx * win.along[1], tc = ty * win.along[0] - tx * win.along[1];
    at.low[0] = std::min(fu, tu);
    at.high[0] = std::max(fu, tu);
    at.low[1] = std::min(fc, tc);
    at.high[1] = std::max(fc, tc);
    return at.low[0] >= win.low[0] && at.high[0] <= win.high[0] && at.low[1] >= win.low[1] && at.high[1] <= win.high[1];
}

// Returns the window holding the segment, or -1, and remembers it in the hint so that the next
// cast nearby starts there.
int RayRibbon::Find(const float (&from)[2], const float (&to)[2], RayHint& hint, Footprint& at) const {
    const int n = WindowCount();
    if (n == 0) return -1;
    if (hint.ribbon == this && hint.window >= 0 && hint.window < n) {
        // Nearest first: the window of the last cast, then its neighbours either way.
        if (Holds(hint.window, from, to, at)) return hint.window;
        // Wraps round the ring: from window 9 of 10, the first step tries 0 and then 8.
        for (int step = 1; step <= kNearWindows; ++step)
            for (const int w : {(hint.window + step) % n, (hint.window - step + n) % n})
                if (Holds(w, from, to, at)) return hint.window = w;
    }
    // After a full search finds nothing, the next kRetryAfter casts that miss the nearby windows
    // give up at once, so a ray off the ribbon does not pay for a full search every time.
    if (hint.ribbon == this && hint.wait > 0) {
        --hint.wait;
        return -1;
    }
    // First cast, a car put somewhere else, or off the ribbon: look over all of it.
    if (hint.ribbon != this) {
        // A window number from another ribbon means nothing here, so it is dropped.
        hint.ribbon = this;
        hint.window = -1;
    }
    for (int w = 0; w < n; ++w)
        if (Holds(w, from, to, at)) {
            hint.wait = 0;
            return hint.window = w;
        }
    hint.wait = kRetryAfter;
    return -1;
}

// Returns 1 for a hit, 0 for a certain miss and -1 for no answer, on which HitOf casts the same
// ray with RayMesh.
int RayRibbon::Raycast(int mesh, const btVector3& origin, const btVector3& dir, float maxDistance,
                       ShapeRayResult& out, RayHint& hint) const {
    // The segment exactly as RayMesh forms it; it must lie in a window's rectangle.
    const btVector3 to = origin + dir * maxDistance;
    const float a[2] = {origin[axis[0]], origin[axis[1]]}, b[2] = {to[axis[0]], to[axis[1]]};
    Footprint at;
    const int w = Find(a, b, hint, at);
    if (w < 0) return -1;
    const Window& win = windows[w];
    int cell[2];
    bool one = true;
    for (int k = 0; k < 2; ++k) {
        // Inside the rectangle, so not below its low side.
        cell[k] = std::min(static_cast<int>((at.low[k] - win.low[k]) * win.inverseCell[k]), win.count[k] - 1);
        // A ray touching the high side would get an index one too large: with four cells, the far
        // edge gives 4 and is held to 3. If either axis has the two ends in different cells, the
        // whole window's list is used.
        one &= cell[k] == std::min(static_cast<int>((at.high[k] - win.low[k]) * win.inverseCell[k]), win.count[k] - 1);
    }
    const int l = win.firstList + (one ? cell[0] * win.count[1] + cell[1] : win.count[0] * win.count[1]);
    const std::vector<int>& start = listStart[mesh];
    const int* list = listed[mesh].data();
    // A tie is not settled here: -1 leaves the choice to the grid walk.
    switch (RayListedTriangles(*grids[mesh], list + start[l], list + start[l + 1], origin, dir, maxDistance, out)) {
        case ListedRay::Hit: return 1;
        case ListedRay::Miss: return 0;
        case ListedRay::Tie: return -1;
    }
    return -1;
}

}  // namespace racer
