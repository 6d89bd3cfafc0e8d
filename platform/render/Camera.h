#pragma once
// The viewpoint the renderer draws from, in the game's axes (X right, Y up, Z forward,
// left-handed), and the matrices that take it to GL's right-handed clip space.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace racer {

/// A perspective camera. It looks along its rotation's +Z with +Y up.
struct Camera {
    glm::vec3 position{0.0f};                         ///< metres, world
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};       ///< world from camera (w, x, y, z)
    float verticalFov = 60.0f;                        ///< degrees, 1..179
    float nearPlane = 0.3f;                           ///< metres, > 0
    float farPlane = 1000.0f;                         ///< metres, > nearPlane

    glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
    glm::vec3 Up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
};

/// World to GL eye space: the inverse of the camera's pose, then Z mirrored so the
/// camera looks down −Z as GL expects. The mirror keeps screen x right and y up, so a
/// face the game calls front (clockwise on screen) stays clockwise.
glm::mat4 ViewMatrix(const Camera& camera);

/// GL perspective projection (depth −1..1) for a width/height aspect ratio.
glm::mat4 ProjectionMatrix(const Camera& camera, float aspect);

}  // namespace racer
