#pragma once
// The input layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers "SteeringWheelControl" (maximumAngle, returnSpeed, deadRadius), "WheelControlSet"
/// (wheel, throttle, brake, handbrake) and "ArrowControlSet" (left, right, up, down,
/// handbrake, steerRate, returnRate).
void RegisterInputComponents(ComponentRegistry& registry);

}  // namespace racer
