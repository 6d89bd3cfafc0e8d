#pragma once
// Registers the opponents' components for scene files.

namespace racer {

class ComponentRegistry;

/// Registers CarPropEngine, AIPositionController and GeneralRotation with their scene fields.
void RegisterOpponentComponents(ComponentRegistry& registry);

}  // namespace racer
