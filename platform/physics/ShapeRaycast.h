#pragma once
// Exact ray tests against one collider's shape, used by the world's ray casts and the wheels.
// Internal to the physics layer.
#include "platform/physics/BulletMath.h"

namespace racer {

class WorldCollider;
class TriangleGrid;

struct ShapeRayResult {
    btScalar distance = 0;  // along the unit direction
    btVector3 normal{0, 0, 0};
};

/// Box given by half extents in its local frame; no hit if the origin is inside.
bool RayBox(const btTransform& shape, const btVector3& halfExtents, const btVector3& origin,
            const btVector3& dir, btScalar maxDistance, ShapeRayResult& out);
/// Sphere of a radius at the transform's origin; no hit if the origin is inside.
bool RaySphere(const btTransform& shape, btScalar radius, const btVector3& origin, const btVector3& dir,
               btScalar maxDistance, ShapeRayResult& out);
/// Capsule along local axis `axis` with cap centres at +-halfSegment; no hit if the origin is inside.
bool RayCapsule(const btTransform& shape, btScalar radius, btScalar halfSegment, int axis,
                const btVector3& origin, const btVector3& dir, btScalar maxDistance, ShapeRayResult& out);
/// Triangle mesh (either side), its triangles found through its grid; the normal faces the ray's
/// origin. A hit is where the ray crosses a triangle's plane inside its edges, as Bullet's
/// btTriangleRaycastCallback decides.
bool RayMesh(const btTransform& shape, const TriangleGrid& mesh, const btVector3& origin, const btVector3& dir,
             btScalar maxDistance, ShapeRayResult& out);

}  // namespace racer
