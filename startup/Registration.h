#pragma once
// The start-up layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers "Initialization" (with the banner's operations for its buttons), "FetchIndicator"
/// and "NextSceneAtStart".
void RegisterStartupComponents(ComponentRegistry& registry);

}  // namespace racer
