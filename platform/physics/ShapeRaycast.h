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

enum class ListedRay { Miss, Hit, Tie };
/// RayMesh for a mesh in the world frame against only the listed triangles (indices into the
/// grid, each once), which must include every triangle the ray may cross. Tie: two of them are
/// crossed at the very same nearest fraction, where RayMesh's own order of testing decides
/// which one's normal is reported; ask RayMesh then.
ListedRay RayListedTriangles(const TriangleGrid& mesh, const int* first, const int* last, const btVector3& origin,
                             const btVector3& dir, btScalar maxDistance, ShapeRayResult& out);
/// Whether a shape's pose is the identity (its mesh is given in world coordinates).
bool IsWorldPose(const btTransform& shape);

}  // namespace racer
