#include "platform/physics/ShapeOverlap.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BoxLanes.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

namespace {

// Added to every |Ai . Bj| so that two nearly parallel edges (whose cross product is nearly
// zero) cannot make a separating axis out of rounding noise.
constexpr btScalar kParallel = btScalar(1e-6);

btVector3 Abs(const btVector3& v) { return btVector3(std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())); }

// Half the world-axis extent of a box: |basis| times the half extents.
btVector3 BoxReach(const btMatrix3x3& basis, const btVector3& half) {
    return btVector3(Abs(basis.getRow(0)).dot(half), Abs(basis.getRow(1)).dot(half), Abs(basis.getRow(2)).dot(half));
}

btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // Voronoi regions of the vertices, then the edges, then the face (Ericson, 5.1.5).
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar denom = va + vb + vc;
    if (!(std::fabs(denom) > btScalar(0))) return a;  // degenerate triangle: its first corner
    return a + ab * (vb / denom) + ac * (vc / denom);
}

// Whether the segment [p, q] passes through the triangle's face (not merely lies in its plane).
bool SegmentCrossesTriangle(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
    const btVector3 n = (b - a).cross(c - a);
    const btScalar dp = n.dot(p - a), dq = n.dot(q - a);
    if (dp * dq > 0 || dp == dq) return false;  // same side, or in the plane (left to the edge tests)
    const btVector3 x = p + (q - p) * (dp / (dp - dq));
    return (b - a).cross(x - a).dot(n) >= 0 && (c - b).cross(x - b).dot(n) >= 0 && (a - c).cross(x - c).dot(n) >= 0;
}

// Whether the box's centre line along the box axis nearest the triangle's normal pierces the
// triangle inside the box. Then box and triangle share that point, and BoxTriangleOverlap, which
// accepts every pair closer than its slop, says so too: the rounding of either test (under a
// millimetre at a circuit's coordinates) is far below the slop, so the two cannot disagree.
// Cheap next to the thirteen axes, and it settles the common case, a car's body cutting through
// a wide sheet of a circuit's volume.
bool CentreLinePierces(const btTransform& box, const btVector3& h, const btVector3& w0, const btVector3& w1,
                       const btVector3& w2) {
    const btMatrix3x3 toBox = box.getBasis().transpose();
    const btVector3 a = toBox * (w0 - box.getOrigin()), b = toBox * (w1 - box.getOrigin()),
                    c = toBox * (w2 - box.getOrigin());
    const btVector3 n = (b - a).cross(c - a);
    const int k = n.closestAxis();  // the largest |component|
    if (!(std::fabs(n[k]) > btScalar(0))) return false;  // degenerate triangle
    const btScalar t = n.dot(a) / n[k];
    if (!(std::fabs(t) <= h[k])) return false;
    btVector3 q(0, 0, 0);
    q[k] = t;
    return (b - a).cross(q - a).dot(n) >= 0 && (c - b).cross(q - b).dot(n) >= 0 && (a - c).cross(q - c).dot(n) >= 0;
}

bool IsIdentity(const btTransform& t) {
    const btMatrix3x3& b = t.getBasis();
    return b[0] == btVector3(1, 0, 0) && b[1] == btVector3(0, 1, 0) && b[2] == btVector3(0, 0, 1) &&
           t.getOrigin() == btVector3(0, 0, 0);
}

bool MeshOverlap(const OverlapShape& s, const OverlapShape& m, btScalar slop, int* witness) {
    // Everything in the mesh's own frame, where its grid and triangles are (a circuit's meshes
    // are usually made in world space: then the shape is already there).
    OverlapShape moved;
    const bool inMeshFrame = IsIdentity(m.pose);
    if (!inMeshFrame) {
        const btTransform toMesh = m.pose.inverse();
        moved = s;
        moved.pose = toMesh * s.pose;
        moved.end0 = toMesh * s.end0;
        moved.end1 = toMesh * s.end1;
    }
    const OverlapShape& local = inMeshFrame ? s : moved;
    // The shape's bounds there, grown by the slop.
    btVector3 low, high;
    if (local.kind == OverlapShape::Kind::Box) {
        const btVector3 extent = BoxReach(local.pose.getBasis(), local.halfExtents) + btVector3(slop, slop, slop);
        low = local.pose.getOrigin() - extent;
        high = local.pose.getOrigin() + extent;
    } else {
        const btVector3 extent(local.radius + slop, local.radius + slop, local.radius + slop);
        low = local.end0;
        low.setMin(local.end1);
        low -= extent;
        high = local.end0;
        high.setMax(local.end1);
        high += extent;
    }
    auto overlaps = [&](const TriangleGrid::Triangle& t) {
        // The cell lists triangles by their footprint only: their bounds first (a sheet above
        // or below the shape is common), then the exact test.
        if (BoxesApart(t.low, t.high, low, high)) return false;
        if (local.kind == OverlapShape::Kind::Box)
            return BoxTriangleOverlap(local.pose, local.halfExtents, t.v0, t.v1, t.v2, slop);
        const btScalar reach = local.radius + slop;
        return SegmentTriangleDistance2(local.end0, local.end1, t.v0, t.v1, t.v2) <= reach * reach;
    };
    const TriangleGrid& grid = *m.mesh;
    auto inBounds = [&](const TriangleGrid::Triangle& t) {
        return !BoxesApart(t.low, t.high, low, high);
    };
    if (witness && *witness >= 0 && *witness < grid.TriangleCount()) {
        if (local.kind == OverlapShape::Kind::Box) {
            // Last step's triangle and its neighbours in the mesh (a ribbon's triangles come in
            // order along it) by the cheap test first: the box usually moved on over one of them.
            for (const int step : {0, 1, -1, 2, -2}) {
                const int i = *witness + step;
                if (i < 0 || i >= grid.TriangleCount()) continue;
                const TriangleGrid::Triangle& t = grid.At(i);
                if (inBounds(t) && CentreLinePierces(local.pose, local.halfExtents, t.v0, t.v1, t.v2)) {
                    *witness = i;
                    return true;
                }
            }
        }
        if (overlaps(grid.At(*witness))) return true;
    }
    const TriangleGrid::Triangle* found = nullptr;
    grid.ForEachInBox(low, high, [&](const TriangleGrid::Triangle& t) {
        if (!overlaps(t)) return false;
        found = &t;
        return true;
    });
    if (witness) *witness = found ? grid.IndexOf(*found) : -1;
    return found != nullptr;
}

// Whether the point lies inside box b (then anything holding it overlaps b).
bool CentreInsideBox(const btVector3& point, const btTransform& b, const btVector3& hb) {
    const btVector3 centre = b.getBasis().transpose() * (point - b.getOrigin());
    return std::fabs(centre.x()) <= hb.x() && std::fabs(centre.y()) <= hb.y() && std::fabs(centre.z()) <= hb.z();
}

bool BoundsOverlap(const OverlapShape& a, const OverlapShape& b) {
    return a.low.x() <= b.high.x() && a.high.x() >= b.low.x() && a.low.y() <= b.high.y() && a.high.y() >= b.low.y() &&
           a.low.z() <= b.high.z() && a.high.z() >= b.low.z();
}

}  // namespace

OverlapShape OverlapShape::Box(const btTransform& pose, const btVector3& halfExtents) {
    OverlapShape s;
    s.kind = Kind::Box;
    s.pose = pose;
    s.halfExtents = halfExtents;
    const btVector3 reach = BoxReach(pose.getBasis(), halfExtents);
    s.low = pose.getOrigin() - reach;
    s.high = pose.getOrigin() + reach;
    return s;
}

OverlapShape OverlapShape::Sphere(const btVector3& centre, btScalar radius) {
    OverlapShape s;
    s.kind = Kind::Round;
    s.pose.setIdentity();
    s.pose.setOrigin(centre);
    s.end0 = s.end1 = centre;
    s.radius = radius;
    s.low = centre - btVector3(radius, radius, radius);
    s.high = centre + btVector3(radius, radius, radius);
    return s;
}

OverlapShape OverlapShape::Capsule(const btTransform& pose, btScalar radius, btScalar halfSegment, int axis) {
    OverlapShape s;
    s.kind = Kind::Round;
    s.pose = pose;
    const btVector3 along = pose.getBasis().getColumn(axis) * halfSegment;
    s.end0 = pose.getOrigin() - along;
    s.end1 = pose.getOrigin() + along;
    s.radius = radius;
    const btVector3 r(radius, radius, radius);
    s.low = s.end0;
    s.low.setMin(s.end1);
    s.low -= r;
    s.high = s.end0;
    s.high.setMax(s.end1);
    s.high += r;
    return s;
}

OverlapShape OverlapShape::Mesh(const btTransform& pose, const TriangleGrid& mesh) {
    OverlapShape s;
    s.kind = Kind::Mesh;
    s.pose = pose;
    s.mesh = &mesh;
    s.low = s.high = pose.getOrigin();
    return s;
}

bool ShapesOverlap(const OverlapShape& a, const OverlapShape& b, btScalar slop, int* witness) {
    using Kind = OverlapShape::Kind;
    if (a.kind == Kind::Mesh && b.kind == Kind::Mesh) return false;
    if (b.kind == Kind::Mesh) return MeshOverlap(a, b, slop, witness);
    if (a.kind == Kind::Mesh) return MeshOverlap(b, a, slop, witness);
    OverlapShape grown = a;  // bounds only
    grown.low -= btVector3(slop, slop, slop);
    grown.high += btVector3(slop, slop, slop);
    if (!BoundsOverlap(grown, b)) return false;
    if (a.kind == Kind::Box && b.kind == Kind::Box) {
        // A car inside a long volume, or astride the border of two, is the common case: one box's
        // centre inside the other settles it cheaply (a shared point, which the separating axes,
        // accepting all closer than the slop, would accept too; a box inside the other has its
        // centre there as well).
        if (CentreInsideBox(a.pose.getOrigin(), b.pose, b.halfExtents) ||
            CentreInsideBox(b.pose.getOrigin(), a.pose, a.halfExtents))
            return true;
        return BoxBoxOverlap(a.pose, a.halfExtents, b.pose, b.halfExtents, slop);
    }
    if (a.kind == Kind::Box || b.kind == Kind::Box) {
        const OverlapShape& box = a.kind == Kind::Box ? a : b;
        const OverlapShape& round = a.kind == Kind::Box ? b : a;
        const btScalar reach = round.radius + slop;
        return SegmentBoxDistance2(box.pose, box.halfExtents, round.end0, round.end1) <= reach * reach;
    }
    const btScalar reach = a.radius + b.radius + slop;
    return SegmentSegmentDistance2(a.end0, a.end1, b.end0, b.end1) <= reach * reach;
}

bool BoxBoxOverlap(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb, btScalar slop) {
    // In a's frame: R[i][j] = Ai . Bj, t = the centre of b (Ericson, 4.4.1).
    const btMatrix3x3& A = a.getBasis();
    const btMatrix3x3 R = A.transposeTimes(b.getBasis());
    const btVector3 t = A.transpose() * (b.getOrigin() - a.getOrigin());
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) absR[i][j] = std::fabs(R[i][j]) + kParallel;
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb + slop) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        const btScalar d = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(d) > ra + hb[j] + slop) return false;
    }
    // Ai x Bj; the gap along an unnormalised axis is measured against slop times its length
    // (squared, to spare nine roots).
    constexpr int next[3] = {1, 2, 0}, after[3] = {2, 0, 1};
    const btScalar slop2 = slop * slop;
    for (int i = 0; i < 3; ++i) {
        const int i1 = next[i], i2 = after[i];
        for (int j = 0; j < 3; ++j) {
            const int j1 = next[j], j2 = after[j];
            const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const btScalar gap = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) - ra - rb;
            if (gap > 0 && gap * gap > slop2 * (R[i1][j] * R[i1][j] + R[i2][j] * R[i2][j])) return false;
        }
    }
    return true;
}

bool BoxTriangleOverlap(const btTransform& box, const btVector3& h, const btVector3& w0, const btVector3& w1,
                        const btVector3& w2, btScalar slop) {
    // In the box's frame, centred on it (Akenine-Möller's test with a gap allowance).
    const btMatrix3x3 toBox = box.getBasis().transpose();
    const btVector3 v[3] = {toBox * (w0 - box.getOrigin()), toBox * (w1 - box.getOrigin()), toBox * (w2 - box.getOrigin())};
    // The box's three face normals: the triangle's bounds against the box.
    for (int i = 0; i < 3; ++i) {
        const btScalar lo = std::min(std::min(v[0][i], v[1][i]), v[2][i]);
        const btScalar hi = std::max(std::max(v[0][i], v[1][i]), v[2][i]);
        if (lo > h[i] + slop || hi < -h[i] - slop) return false;
    }
    const btVector3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    // The remaining axes are not unit length: a gap along one counts past slop times its length
    // (compared squared).
    const btScalar slop2 = slop * slop;
    // The triangle's plane.
    {
        const btVector3 n = e[0].cross(v[2] - v[0]);
        const btScalar gap = std::fabs(n.dot(v[0])) - Abs(n).dot(h);
        if (gap > 0 && gap * gap > slop2 * n.length2()) return false;
    }
    // Box axis x triangle edge: unit_x x e = (0, -e.z, e.y) and so on. Each such axis has one
    // zero component, and the edge's own two corners project to the same value on it (the axis
    // is square to the edge), so the other corner and either of them give the interval.
    auto separates = [slop2](btScalar pa, btScalar pb, btScalar r, btScalar length2) {
        const btScalar gap = std::max(std::min(pa, pb) - r, -std::max(pa, pb) - r);
        return gap > 0 && gap * gap > slop2 * length2;
    };
    for (int k = 0; k < 3; ++k) {
        const btVector3& edge = e[k];
        const btVector3& a = v[k];            // on the edge
        const btVector3& b = v[(k + 2) % 3];  // the corner off it
        const btScalar ex = edge.x(), ey = edge.y(), ez = edge.z();
        const btScalar ax = std::fabs(ex), ay = std::fabs(ey), az = std::fabs(ez);
        // x cross e = (0, -ez, ey)
        if (separates(-ez * a.y() + ey * a.z(), -ez * b.y() + ey * b.z(), h.y() * az + h.z() * ay, ey * ey + ez * ez))
            return false;
        // y cross e = (ez, 0, -ex)
        if (separates(ez * a.x() - ex * a.z(), ez * b.x() - ex * b.z(), h.x() * az + h.z() * ax, ex * ex + ez * ez))
            return false;
        // z cross e = (-ey, ex, 0)
        if (separates(-ey * a.x() + ex * a.y(), -ey * b.x() + ex * b.y(), h.x() * ay + h.y() * ax, ex * ex + ey * ey))
            return false;
    }
    return true;
}

btScalar SegmentBoxDistance2(const btTransform& box, const btVector3& h, const btVector3& p, const btVector3& q) {
    // In the box's frame the squared distance from P + t D to the box is, between the values of
    // t where the point crosses a face plane, a sum of squares of the axes it is outside on: a
    // convex quadratic per piece, minimised in closed form.
    const btMatrix3x3 toBox = box.getBasis().transpose();
    const btVector3 P = toBox * (p - box.getOrigin());
    const btVector3 D = toBox * (q - box.getOrigin()) - P;
    btScalar cuts[8];
    int count = 0;
    cuts[count++] = 0;
    cuts[count++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (D[i] == btScalar(0)) continue;
        for (const btScalar face : {-h[i], h[i]}) {
            const btScalar t = (face - P[i]) / D[i];
            if (t > 0 && t < 1) cuts[count++] = t;
        }
    }
    for (int i = 1; i < count; ++i)  // at most eight: an insertion sort
        for (int k = i; k > 0 && cuts[k] < cuts[k - 1]; --k) std::swap(cuts[k], cuts[k - 1]);
    btScalar best = BT_LARGE_FLOAT;
    for (int k = 0; k + 1 < count; ++k) {
        const btScalar t0 = cuts[k], t1 = cuts[k + 1];
        const btScalar mid = (t0 + t1) * btScalar(0.5);
        btVector3 offset(0, 0, 0), slope(0, 0, 0);  // per axis: distance outside = offset + t slope
        for (int i = 0; i < 3; ++i) {
            const btScalar x = P[i] + mid * D[i];
            if (x > h[i]) {
                offset[i] = P[i] - h[i];
                slope[i] = D[i];
            } else if (x < -h[i]) {
                offset[i] = P[i] + h[i];
                slope[i] = D[i];
            }
        }
        const btScalar a = slope.length2();
        btScalar t = t0;
        if (a > btScalar(0)) t = btClamped(-offset.dot(slope) / a, t0, t1);
        best = std::min(best, (offset + slope * t).length2());
        if (best == btScalar(0)) break;
    }
    return best;
}

btScalar SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    // Ericson, 5.1.9, degenerate segments included.
    constexpr btScalar kTiny = btScalar(1e-12);
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

btScalar SegmentTriangleDistance2(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                                  const btVector3& c) {
    if (SegmentCrossesTriangle(p, q, a, b, c)) return 0;
    // Apart, the nearest points are an end against the triangle or the segment against an edge.
    btScalar best = (ClosestOnTriangle(p, a, b, c) - p).length2();
    best = std::min(best, (ClosestOnTriangle(q, a, b, c) - q).length2());
    best = std::min(best, SegmentSegmentDistance2(p, q, a, b));
    best = std::min(best, SegmentSegmentDistance2(p, q, b, c));
    best = std::min(best, SegmentSegmentDistance2(p, q, c, a));
    return best;
}

}  // namespace racer
