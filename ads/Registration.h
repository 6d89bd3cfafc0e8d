#pragma once
// The ad layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers "InGameAds" with its hooks as operations for the race panels' buttons.
void RegisterAdsComponents(ComponentRegistry& registry);

}  // namespace racer
