#pragma once
// Every component type and generator of the game, registered for scene files.

namespace racer {

class ComponentRegistry;

void RegisterAllComponents(ComponentRegistry& registry);

}  // namespace racer
