/*
 * Turns the pad readings kept by the setters into the gamepad source's three driving axes. Apply
 * leaves those readings alone, so each one stands until its setter or Reset changes it.
 */
#include "platform/input/GamepadDriving.h"

#include <algorithm>
#include <cmath>

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"

namespace racer {

float GamepadDriving::RemoveDeadZone(float value, float deadZone) {
    // A NaN would fail the comparison below and end up on the axis.
    if (!std::isfinite(value)) return 0.0f;
    // Capping the zone at 0.99 keeps the divisor below from reaching 0.
    const float zone = std::clamp(deadZone, 0.0f, 0.99f);
    const float magnitude = std::min(std::fabs(value), 1.0f);
    if (magnitude <= zone) return 0.0f;
    // With a zone of 0.15, −0.575 becomes −(0.425 / 0.85) = −0.5.
    return std::copysign((magnitude - zone) / (1.0f - zone), value);
}

void GamepadDriving::Reset() {
    steering = throttle = brake = 0.0f;
    handbrake = false;
}

void GamepadDriving::Apply(InputAxes& input) const {
    // Both triggers fully pressed cancel out to 0.
    const float pedal = RemoveDeadZone(std::max(throttle, 0.0f), triggerDeadZone) -
                        RemoveDeadZone(std::max(brake, 0.0f), triggerDeadZone);
    input.SetAxis(kHorizontalAxis, InputSource::Gamepad, RemoveDeadZone(steering, stickDeadZone));
    input.SetAxis(kVerticalAxis, InputSource::Gamepad, pedal);
    input.SetAxis(kJumpAxis, InputSource::Gamepad, handbrake ? 1.0f : 0.0f);
}

}  // namespace racer
