#pragma once
// Exact yes/no overlap tests between two colliders' shapes, used by the world's trigger pairs
// instead of Bullet's narrowphase. Internal to the physics layer.
//
// Two shapes overlap when they share a point or come within `slop` (m) of each other. Boxes are
// tested against boxes and triangles by separating axes (15 axes box-box, 13 box-triangle): on
// those the gap is measured along each axis, so near an edge or a corner a pair a little more
// than `slop` apart may still count. Spheres and capsules are a segment with a radius and are
// tested by exact distances. Meshes are tested triangle by triangle, the triangles taken from
// the mesh's grid by box overlap; two meshes never overlap (they are static only). No GJK,
// no EPA, no allocation.
#include "platform/physics/BulletMath.h"

namespace racer {

class TriangleGrid;

/// One collider's shape where it is now, in world space.
struct OverlapShape {
    enum class Kind : unsigned char { Box, Round, Mesh };
    Kind kind = Kind::Box;
    btTransform pose;            ///< box and mesh: the shape's frame (box centred on its origin)
    btVector3 halfExtents;       ///< box (m)
    btVector3 end0, end1;        ///< round: segment ends in world space (equal for a sphere)
    btScalar radius = 0;         ///< round (m)
    const TriangleGrid* mesh = nullptr;  ///< mesh: its triangles (not owned)
    btVector3 low, high;         ///< world bounds (m); not filled for meshes

    static OverlapShape Box(const btTransform& pose, const btVector3& halfExtents);
    static OverlapShape Sphere(const btVector3& centre, btScalar radius);
    /// Capsule along local axis `axis` (0 x, 1 y, 2 z) with cap centres at +-halfSegment.
    static OverlapShape Capsule(const btTransform& pose, btScalar radius, btScalar halfSegment, int axis);
    static OverlapShape Mesh(const btTransform& pose, const TriangleGrid& mesh);
};

/// Whether the two shapes overlap or lie within `slop` (m) of each other (see above). When one
/// is a mesh, `witness` (if given) names a triangle to try first (-1: none) and is set to the
/// triangle that showed the overlap: last step's witness usually still overlaps, which saves
/// the search.
bool ShapesOverlap(const OverlapShape& a, const OverlapShape& b, btScalar slop, int* witness = nullptr);

// The single tests, exposed for their own unit tests. Boxes are given by pose and half extents.

/// Box against box by the 15 separating axes.
bool BoxBoxOverlap(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB,
                   btScalar slop);
/// Box against a world-space triangle by the 13 separating axes.
bool BoxTriangleOverlap(const btTransform& box, const btVector3& half, const btVector3& v0, const btVector3& v1,
                        const btVector3& v2, btScalar slop);
/// Squared distance (m²) between the segment [p, q] and the box (zero when they meet).
btScalar SegmentBoxDistance2(const btTransform& box, const btVector3& half, const btVector3& p, const btVector3& q);
/// Squared distance (m²) between the segment [p, q] and the triangle (zero when they meet).
btScalar SegmentTriangleDistance2(const btVector3& p, const btVector3& q, const btVector3& v0, const btVector3& v1,
                                  const btVector3& v2);
/// Squared distance (m²) between the segments [p1, q1] and [p2, q2].
btScalar SegmentSegmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2);

}  // namespace racer
