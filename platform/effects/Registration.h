#pragma once
// Registers the effects kit's components (wheel effects, brake lights, engine sound).

namespace racer {

class ComponentRegistry;

/// Registers every component type of platform/effects with its scene fields.
void RegisterEffectsComponents(ComponentRegistry& registry);

}  // namespace racer
