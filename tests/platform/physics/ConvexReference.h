#pragma once
// A slow but plain reference for the distance between two convex shapes (boxes, triangles,
// spheres and capsules), for the trigger tests: alternating projections from one shape onto
// the other give a pair of points, one in each, whose distance bounds the true one from above;
// the direction between them, with each shape's support along it, bounds it from below. Both
// come from a few lines of maths each, written here and nowhere else.
#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

namespace racer::test {

struct Convex {
    enum class Kind { Box, Triangle, Round } kind = Kind::Box;
    btTransform pose;              // box
    btVector3 half{0, 0, 0};       // box
    btVector3 v[3];                // triangle, world
    btVector3 end0, end1;          // round: the segment of centres, world
    btScalar radius = 0;           // round

    static Convex Box(const btTransform& pose, const btVector3& half) {
        Convex c;
        c.kind = Kind::Box;
        c.pose = pose;
        c.half = half;
        return c;
    }
    static Convex Triangle(const btVector3& a, const btVector3& b, const btVector3& t) {
        Convex c;
        c.kind = Kind::Triangle;
        c.v[0] = a;
        c.v[1] = b;
        c.v[2] = t;
        return c;
    }
    static Convex Round(const btVector3& a, const btVector3& b, btScalar r) {
        Convex c;
        c.kind = Kind::Round;
        c.end0 = a;
        c.end1 = b;
        c.radius = r;
        return c;
    }

    btVector3 Centre() const {
        switch (kind) {
            case Kind::Box: return pose.getOrigin();
            case Kind::Triangle: return (v[0] + v[1] + v[2]) / btScalar(3);
            case Kind::Round: break;
        }
        return (end0 + end1) * btScalar(0.5);
    }

    /// The point of the shape nearest x.
    btVector3 Project(const btVector3& x) const {
        switch (kind) {
            case Kind::Box: {
                btVector3 l = pose.getBasis().transpose() * (x - pose.getOrigin());
                for (int i = 0; i < 3; ++i) l[i] = std::clamp(l[i], -half[i], half[i]);
                return pose * l;
            }
            case Kind::Triangle: return NearestOnTriangle(x);
            case Kind::Round: break;
        }
        const btVector3 core = NearestOnSegment(x, end0, end1);
        const btVector3 out = x - core;
        const btScalar d = out.length();
        return d <= radius ? x : core + out * (radius / d);
    }

    /// max over the shape of u . x
    btScalar Support(const btVector3& u) const {
        switch (kind) {
            case Kind::Box: {
                const btMatrix3x3& b = pose.getBasis();
                btScalar s = u.dot(pose.getOrigin());
                for (int i = 0; i < 3; ++i) s += half[i] * std::fabs(u.dot(b.getColumn(i)));
                return s;
            }
            case Kind::Triangle: return std::max({u.dot(v[0]), u.dot(v[1]), u.dot(v[2])});
            case Kind::Round: break;
        }
        return std::max(u.dot(end0), u.dot(end1)) + radius * u.length();
    }

    static btVector3 NearestOnSegment(const btVector3& x, const btVector3& a, const btVector3& b) {
        const btVector3 d = b - a;
        const btScalar l2 = d.length2();
        if (l2 <= btScalar(0)) return a;
        return a + d * std::clamp((x - a).dot(d) / l2, btScalar(0), btScalar(1));
    }

    // The plane's foot if inside the triangle, else the nearest point of the three edges.
    btVector3 NearestOnTriangle(const btVector3& x) const {
        const btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
        if (n.length2() > btScalar(1e-12)) {
            const btVector3 foot = x - n * ((x - v[0]).dot(n) / n.length2());
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) inside = (v[(k + 1) % 3] - v[k]).cross(foot - v[k]).dot(n) >= 0;
            if (inside) return foot;
        }
        btVector3 best = NearestOnSegment(x, v[0], v[1]);
        for (int k = 1; k < 3; ++k) {
            const btVector3 p = NearestOnSegment(x, v[k], v[(k + 1) % 3]);
            if ((p - x).length2() < (best - x).length2()) best = p;
        }
        return best;
    }
};

struct DistanceBounds {
    btScalar lower, upper;  // m: lower <= the true distance <= upper (0 when they meet)
};

inline DistanceBounds Bound(const Convex& a, const Convex& b, int iterations = 600) {
    btVector3 pb = b.Project(a.Centre());
    btVector3 pa = a.Project(pb);
    for (int i = 0; i < iterations; ++i) {
        pb = b.Project(pa);
        const btVector3 next = a.Project(pb);
        if ((next - pa).length2() < btScalar(1e-14)) break;
        pa = next;
    }
    pb = b.Project(pa);
    DistanceBounds out{0, (pa - pb).length()};
    btVector3 u = pb - pa;
    if (u.length2() > btScalar(1e-12)) {
        u.normalize();
        // The gap between the shapes' extents along u: nothing of either lies within it.
        out.lower = std::max(btScalar(0), -b.Support(-u) - a.Support(u));
    }
    return out;
}

}  // namespace racer::test
