#pragma once
// Bounds of a collider mesh worked out once, the way each of their users would work them out
// for itself, to the bit. Internal to the physics layer.
#include "platform/physics/BulletMath.h"

namespace racer {

/// Bounds of every vertex (x, y, z each, `vertexCount` > 0), as TriangleGrid takes them.
void VertexBounds(const float* vertices, int vertexCount, btVector3& low, btVector3& high);

/// The local bounds Bullet's triangle mesh shape works out for itself when it is made without
/// them: along each axis and against it, the first triangle corner that reaches furthest, plus
/// the shape's margin then (none). Given to the shape as the mesh's own bounds, they spare it
/// six walks over every triangle and leave its tree and its boxes as they were.
void BulletMeshBounds(const float* vertices, const int* indices, int triangleCount, btVector3& low, btVector3& high);

}  // namespace racer
