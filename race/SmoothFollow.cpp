#include "race/SmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/DrawnPose.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace racer {

namespace {

constexpr const char* kTargetTag = "Target";

// Heading about the vertical axis in degrees, 0..360, from the horizontal part of forward.
float Heading(const Quat& rotation) {
    const Vec3 f = rotation * kForward;
    if (f.x * f.x + f.z * f.z < 1e-12f) {  // looking straight up or down: the yaw of the Euler angles
        const Vec3 m = glm::mat3_cast(rotation)[2];
        const float degrees = glm::degrees(std::atan2(m.x, m.z));
        return degrees < 0.0f ? degrees + 360.0f : degrees;
    }
    const float degrees = glm::degrees(std::atan2(f.x, f.z));
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

}  // namespace

float LerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

float LerpAngle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return a + d * std::clamp(t, 0.0f, 1.0f);
}

void SmoothFollow::OnStart() { target = Scene().FindWithTag(kTargetTag); }

void SmoothFollow::OnLateFrame() {
    // The camera is drawing-only state: with nothing drawing it may rest where it is.
    if (!Engine().Draws()) return;
    if (!target) target = Scene().FindWithTag(kTargetTag);
    if (!target) return;

    const float dt = Time().FrameDelta();
    // Where the target is drawn this frame, not where the last step left it: following the
    // latter, the camera would judder with the steps while the car glides.
    Vec3 targetPosition;
    Quat targetRotation;
    DrawnWorldPose(*target, targetPosition, targetRotation);
    const float wantedHeading = Heading(targetRotation);
    const float wantedHeight = targetPosition.y + height;

    SceneObject& camera = Object();
    const float heading = LerpAngle(Heading(camera.Rotation()), wantedHeading, rotationDamping * dt);
    const float cameraHeight = LerpClamped(camera.Position().y, wantedHeight, heightDamping * dt);

    Vec3 position = targetPosition - (QuatFromYaw(heading) * kForward) * distance;
    position.y = cameraHeight;
    camera.SetPosition(position);
    const Vec3 look = targetPosition - position;
    if (glm::dot(look, look) > 1e-12f) camera.SetRotation(LookRotation(look, kUp));
}

}  // namespace racer
