#pragma once
// The ad layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers every ad component: the screens' hooks as operations for their buttons, the loading
/// scenes' text fields.
void RegisterAdsComponents(ComponentRegistry& registry);

}  // namespace racer
