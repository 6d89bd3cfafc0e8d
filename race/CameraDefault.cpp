#include "race/CameraDefault.h"

#include <algorithm>
#include <cmath>

#include "platform/core/DrawnPose.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"
#include "race/SmoothDamp.h"

namespace racer {

namespace {

// The camera orbits where the target is drawn, so a car it circles does not judder in it.
Vec3 DrawnPosition(const SceneObject& target) {
    Vec3 position;
    Quat rotation;
    DrawnWorldPose(target, position, rotation);
    return position;
}

constexpr float kStartPitch = 10.0f;       // degrees above the horizon at start and after Reset
constexpr float kScrollThreshold = 0.01f;  // scroll movements up to this size are noise

}  // namespace

void CameraDefault::OnStart() {
    Distance = std::min(std::max(Distance, DistanceMin), DistanceMax);  // an editor may set min > max
    startingDistance = Distance;
    desiredDistance = Distance;
    mouseX = 0.0f;
    mouseY = kStartPitch;
}

void CameraDefault::Reset() {
    mouseX = 0.0f;
    mouseY = kStartPitch;
    Distance = startingDistance;
    desiredDistance = startingDistance;
}

void CameraDefault::OnLateFrame() {
    // Drawing-only state: with nothing drawing the orbit (and the pointer input it reads) rests.
    if (!TargetLookAt || !Engine().Draws()) return;
    HandlePlayerInput();
    CalculateDesiredPosition();
    UpdatePosition();
}

void CameraDefault::HandlePlayerInput() {
    const InputAxes& input = Input();
    if (input.GetButton(kPrimaryPointerAxis)) {
        mouseX += input.GetAxis(kMouseXAxis) * X_MouseSensitivity;
        mouseY -= input.GetAxis(kMouseYAxis) * Y_MouseSensitivity;
    }
    mouseY = ClampAngle(mouseY, Y_MinLimit, Y_MaxLimit);

    const float scroll = input.GetAxis(kMouseScrollAxis);
    if (scroll < -kScrollThreshold || scroll > kScrollThreshold)
        desiredDistance = std::min(std::max(Distance - scroll * MouseWheelSensitivity, DistanceMin), DistanceMax);
}

void CameraDefault::CalculateDesiredPosition() {
    const float dt = Time().FrameDelta();
    Distance = SmoothDamp(Distance, desiredDistance, velocityDistance, DistanceSmooth, dt);
    desiredPosition = CalculatePosition(mouseY, mouseX, Distance);
}

Vec3 CameraDefault::CalculatePosition(float rotationX, float rotationY, float distance) const {
    const Quat rotation = QuatFromEuler(Vec3(rotationX, rotationY, 0.0f));
    return DrawnPosition(*TargetLookAt) + rotation * Vec3(0.0f, 0.0f, -distance);
}

void CameraDefault::UpdatePosition() {
    const float dt = Time().FrameDelta();
    position.x = SmoothDamp(position.x, desiredPosition.x, velX, X_Smooth, dt);
    position.y = SmoothDamp(position.y, desiredPosition.y, velY, Y_Smooth, dt);
    position.z = SmoothDamp(position.z, desiredPosition.z, velZ, X_Smooth, dt);

    SceneObject& camera = Object();
    camera.SetPosition(position);
    const Vec3 look = DrawnPosition(*TargetLookAt) - position;
    if (glm::dot(look, look) > 1e-12f) camera.SetRotation(LookRotation(look, kUp));
}

float CameraDefault::ClampAngle(float angle, float min, float max) {
    if (!std::isfinite(angle)) return std::min(std::max(0.0f, min), max);
    // Whole turns only; fmod first so a huge angle does not take millions of steps.
    // A whole number of turns ends on ±360 below, as the stepping would leave it.
    if (std::fabs(angle) > 720.0f) {
        const float turned = std::fmod(angle, 360.0f);
        angle = turned == 0.0f ? std::copysign(360.0f, angle) : turned;
    }
    while (angle < -360.0f || angle > 360.0f) {
        if (angle < -360.0f) angle += 360.0f;
        if (angle > 360.0f) angle -= 360.0f;
    }
    return std::min(std::max(angle, min), max);  // not std::clamp: an editor may set min > max
}

}  // namespace racer
