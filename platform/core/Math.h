#pragma once
// Vectors and rotations in the game's axes: X right, Y up, Z forward. A positive rotation
// about +Y turns +Z towards +X (to the right), as in the engines the game logic expects.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace racer {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

/// Rotation from Euler angles in degrees, applied Z, then X, then Y (roll, pitch, yaw).
inline Quat QuatFromEuler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, kUp) * glm::angleAxis(r.x, kRight) * glm::angleAxis(r.z, kForward);
}

/// Yaw-only rotation: degrees about +Y.
inline Quat QuatFromYaw(float degrees) { return glm::angleAxis(glm::radians(degrees), kUp); }

/// The rotation whose forward is `forward` and whose up is as close to `up` as possible.
inline Quat LookRotation(const Vec3& forward, const Vec3& up = kUp) {
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(kForward, f);  // forward parallel to up
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, u, f));
}

}  // namespace racer
