#pragma once
// Every component type and generator of the game, registered for scene files.

#include <optional>

namespace racer {

class ComponentRegistry;

/// `opponents`, when set, replaces the scene's opponent count on every circuit (racer --opponents).
void RegisterAllComponents(ComponentRegistry& registry, std::optional<int> opponents = std::nullopt);

}  // namespace racer
