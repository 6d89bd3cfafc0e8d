#include "platform/input/SteeringWheelControl.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace racer {

namespace {

// Direction of a point from the centre, degrees clockwise from straight up (y up, x right).
float ClockwiseFromUp(Vec2 local) { return glm::degrees(std::atan2(local.x, local.y)); }

float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace

SteeringWheelControl::SteeringWheelControl(const SteeringWheelControl& other)
    : PointerControl(other),
      maximumAngle(other.maximumAngle),
      returnSpeed(other.returnSpeed),
      deadRadius(other.deadRadius) {}

void SteeringWheelControl::OnBecameInactive() {
    held = false;
    angle = 0.0f;
}

void SteeringWheelControl::OnFrame() {
    if (held || angle == 0.0f) return;
    const float step = std::max(returnSpeed, 0.0f) * Time().RealDelta();
    angle = angle > 0.0f ? std::max(angle - step, 0.0f) : std::min(angle + step, 0.0f);
}

float SteeringWheelControl::Value() const {
    if (!(maximumAngle > 0.0f)) return 0.0f;
    return std::clamp(angle / maximumAngle, -1.0f, 1.0f);
}

void SteeringWheelControl::PointerDown(PointerId pointer, Vec2 local) {
    if (held) return;
    held = true;
    holder = pointer;
    pointerAngleKnown = glm::length(local) > deadRadius;
    if (pointerAngleKnown) lastPointerAngle = ClockwiseFromUp(local);
}

void SteeringWheelControl::PointerMove(PointerId pointer, Vec2 local) {
    if (!held || pointer != holder) return;
    if (!(glm::length(local) > deadRadius)) {
        pointerAngleKnown = false;
        return;
    }
    const float now = ClockwiseFromUp(local);
    if (pointerAngleKnown) {
        // The change since the last position the shorter way round, so crossing straight down
        // (±180 degrees) turns on smoothly instead of jumping a whole turn.
        const float limit = std::max(maximumAngle, 0.0f);
        angle = std::clamp(angle + WrapDegrees(now - lastPointerAngle), -limit, limit);
    }
    lastPointerAngle = now;
    pointerAngleKnown = true;
}

void SteeringWheelControl::PointerUp(PointerId pointer) {
    if (held && pointer == holder) held = false;
}

}  // namespace racer
