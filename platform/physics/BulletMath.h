#pragma once
// Conversions between glm (the public API) and Bullet's own vector types. Internal to the
// physics layer: only its .cpp files include Bullet.
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace racer::bt {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

/// Kinds of world objects, kept in btCollisionObject::getUserIndex(); the user pointer is the
/// WorldBody or WorldCollider.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

}  // namespace racer::bt
