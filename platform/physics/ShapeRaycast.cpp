#include "platform/physics/ShapeRaycast.h"

#include <cmath>

#include "platform/physics/BoxLanes.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

namespace {

// The ray in the shape's local frame.
void ToLocal(const btTransform& shape, const btVector3& origin, const btVector3& dir, btVector3& o, btVector3& d) {
    const btMatrix3x3& r = shape.getBasis();
    o = r.transpose() * (origin - shape.getOrigin());
    d = r.transpose() * dir;
}

// Smallest t >= 0 where |o + t d| = radius, the origin being outside; false if none.
bool SphereEntry(const btVector3& o, const btVector3& d, btScalar radius, btScalar& t) {
    const btScalar b = o.dot(d);
    const btScalar c = o.dot(o) - radius * radius;
    if (c <= 0) return false;  // inside
    if (b > 0) return false;   // pointing away
    const btScalar disc = b * b - d.dot(d) * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / d.dot(d);
    return t >= 0;
}

}  // namespace

bool RayBox(const btTransform& shape, const btVector3& h, const btVector3& origin, const btVector3& dir,
            btScalar maxDistance, ShapeRayResult& out) {
    btVector3 o, d;
    ToLocal(shape, origin, dir, o, d);
    if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z()) return false;
    // Most rays miss the box: a segment whose bounds miss it cannot hit it (and costs no division).
    const btVector3 end = o + d * maxDistance;
    for (int i = 0; i < 3; ++i)
        if (std::max(o[i], end[i]) < -h[i] || std::min(o[i], end[i]) > h[i]) return false;
    // Slab test: the entry is the largest of the per-axis near distances.
    btScalar tNear = -BT_LARGE_FLOAT, tFar = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-h[i] - o[i]) * inv;
        btScalar t1 = (h[i] - o[i]) * inv;
        btScalar s = -1;  // entering through the -h face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        if (t1 < tFar) tFar = t1;
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0 || tNear > maxDistance) return false;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    out.distance = tNear;
    out.normal = shape.getBasis() * n;
    return true;
}

bool RaySphere(const btTransform& shape, btScalar radius, const btVector3& origin, const btVector3& dir,
               btScalar maxDistance, ShapeRayResult& out) {
    const btVector3 o = origin - shape.getOrigin();
    btScalar t;
    if (!SphereEntry(o, dir, radius, t) || t > maxDistance) return false;
    out.distance = t;
    out.normal = (o + dir * t).normalized();
    return true;
}

bool RayCapsule(const btTransform& shape, btScalar radius, btScalar halfSegment, int axis, const btVector3& origin,
                const btVector3& dir, btScalar maxDistance, ShapeRayResult& out) {
    btVector3 o, d;
    ToLocal(shape, origin, dir, o, d);
    const btScalar r2 = radius * radius;
    // Inside: distance from the segment below the radius.
    {
        btVector3 q(0, 0, 0);  // the closest point of the segment
        q[axis] = btClamped(o[axis], -halfSegment, halfSegment);
        if ((o - q).length2() < r2) return false;
    }
    btScalar best = BT_LARGE_FLOAT;
    btVector3 bestNormal(0, 0, 0);
    // Side: the infinite cylinder around the axis, limited to the segment.
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    const btScalar A = d[a1] * d[a1] + d[a2] * d[a2];
    if (A > btScalar(1e-12)) {
        const btScalar B = o[a1] * d[a1] + o[a2] * d[a2];
        const btScalar C = o[a1] * o[a1] + o[a2] * o[a2] - r2;
        const btScalar disc = B * B - A * C;
        if (disc >= 0) {
            const btScalar t = (-B - std::sqrt(disc)) / A;
            const btScalar along = o[axis] + t * d[axis];
            if (t >= 0 && along >= -halfSegment && along <= halfSegment) {
                best = t;
                btVector3 p = o + d * t;
                p[axis] = 0;
                bestNormal = p.normalized();
            }
        }
    }
    // Caps.
    for (int s = -1; s <= 1; s += 2) {
        btVector3 c(0, 0, 0);
        c[axis] = s * halfSegment;
        btScalar t;
        if (SphereEntry(o - c, d, radius, t) && t < best) {
            best = t;
            bestNormal = (o + d * t - c).normalized();
        }
    }
    if (best > maxDistance) return false;
    out.distance = best;
    out.normal = shape.getBasis() * bestNormal;
    return true;
}

namespace {

// Decides as Bullet's btTriangleRaycastCallback does: the segment's ends lie strictly on either
// side of the plane, the crossing is inside all three edges up to a tolerance of 1e-4 of the
// normal's squared length, and the normal is turned to face `from`. The plane's offset and the
// tolerance are the triangle's own, worked out once with the very same operations.
//
// Of two triangles crossed at the very same fraction the first one tested wins, so the order of
// testing can matter; `Ties` also notes when a later triangle matched the nearest exactly (a
// caller testing its own choice of triangles then leaves the answer to the grid's order).
template <bool Ties>
struct NearestTriangle {
    NearestTriangle(const btVector3& a, const btVector3& b) : from(a), to(b), low(a), high(a) {
        low.setMin(b);
        high.setMax(b);
    }
    void Test(const TriangleGrid::Triangle& t) {
        // The crossing lies on the segment and (up to the tolerance, inside the stored bounds'
        // growth) in the triangle: bounds that miss the segment's cannot hold it.
        // One branch for the six compares, made two at a time (whether a triangle of the cell
        // passes is hard to predict).
        if (BoxesApart(t.low, t.high, low, high)) return;
        btVector3 n = t.normal;
        const btScalar distA = n.dot(from) - t.planeOffset;
        const btScalar distB = n.dot(to) - t.planeOffset;
        if (distA * distB >= btScalar(0)) return;
        const btScalar f = distA / (distA - distB);
        if constexpr (Ties) {
            if (!(f < fraction) && !(hit && f == fraction)) return;
        } else {
            if (!(f < fraction)) return;
        }
        const btScalar tolerance = t.edgeTolerance;
        const btVector3 p = from.lerp(to, f);
        const btVector3 a = t.v0 - p, b = t.v1 - p, c = t.v2 - p;
        if ((a.cross(b).dot(n) < tolerance) | (b.cross(c).dot(n) < tolerance) | (c.cross(a).dot(n) < tolerance)) return;
        if constexpr (Ties) {
            if (hit && f == fraction) {
                tie = true;
                return;
            }
            tie = false;
        }
        n.normalize();
        normal = distA <= btScalar(0) ? -n : n;
        fraction = f;
        hit = true;
    }
    btVector3 from, to;
    btVector3 low, high;    // the segment's bounds
    btScalar fraction = 1;  // of the segment, nearest so far
    btVector3 normal{0, 0, 0};
    bool hit = false;
    bool tie = false;  // Ties only: another triangle matched the nearest so far exactly
};

// Inline: every mesh ray asks, and the answer is nearly always a quick yes.
[[gnu::always_inline]] inline bool IsWorldFrame(const btTransform& shape) {
    const btMatrix3x3& basis = shape.getBasis();
    return basis[0] == btVector3(1, 0, 0) && basis[1] == btVector3(0, 1, 0) && basis[2] == btVector3(0, 0, 1) &&
           shape.getOrigin() == btVector3(0, 0, 0);
}

}  // namespace

bool RayMesh(const btTransform& shape, const TriangleGrid& mesh, const btVector3& origin, const btVector3& dir,
             btScalar maxDistance, ShapeRayResult& out) {
    // A circuit's meshes are usually made in world space: then the ray is already in their frame.
    const bool world = IsWorldFrame(shape);
    btVector3 o = origin, d = dir;
    if (!world) ToLocal(shape, origin, dir, o, d);
    NearestTriangle<false> nearest(o, o + d * maxDistance);
    mesh.ForEachAlongSegment(nearest.from, nearest.to, [&nearest](const TriangleGrid::Triangle& t) {
        nearest.Test(t);
        return nearest.fraction;
    });
    if (!nearest.hit) return false;
    out.distance = nearest.fraction * maxDistance;
    out.normal = world ? nearest.normal.normalized() : (shape.getBasis() * nearest.normal).normalized();
    return true;
}

ListedRay RayListedTriangles(const TriangleGrid& mesh, const int* first, const int* last, const btVector3& origin,
                             const btVector3& dir, btScalar maxDistance, ShapeRayResult& out) {
    // The same segment and the same arithmetic as RayMesh in the world frame, so a unique
    // nearest triangle gives the very same bits.
    NearestTriangle<true> nearest(origin, origin + dir * maxDistance);
    for (const int* t = first; t != last; ++t) nearest.Test(mesh.At(*t));
    if (nearest.tie) return ListedRay::Tie;
    if (!nearest.hit) return ListedRay::Miss;
    out.distance = nearest.fraction * maxDistance;
    out.normal = nearest.normal.normalized();
    return ListedRay::Hit;
}

bool IsWorldPose(const btTransform& shape) { return IsWorldFrame(shape); }

}  // namespace racer
