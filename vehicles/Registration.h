#pragma once
// Registers the vehicle components (player car, small behaviours, autopilot) for scene files.

namespace racer {

class ComponentRegistry;

/// Registers every component type of vehicles/ with its scene fields.
void RegisterVehicleComponents(ComponentRegistry& registry);

}  // namespace racer
