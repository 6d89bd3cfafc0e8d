/*
 * Turns a camera's pose and lens values into view and projection matrices, clamping the lens
 * values so the perspective division never meets a zero depth range.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace racer {

glm::mat4 ViewMatrix(const Camera& camera) {
    const glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
    // The translation acts first and the rotation second, since undoing a pose reverses its order.
    const glm::mat4 view = inverseRotation * glm::translate(glm::mat4(1.0f), -camera.position);
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * view;
}

glm::mat4 ProjectionMatrix(const Camera& camera, float aspect) {
    const float fov = std::clamp(camera.verticalFov, 1.0f, 179.0f);
    const float nearPlane = std::max(camera.nearPlane, 1e-4f);
    const float farPlane = std::max(camera.farPlane, nearPlane * 1.001f);
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

}  // namespace racer
