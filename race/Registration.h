#pragma once
// The race layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers RaceController, CheckPosition, OnScreenDisplay, EarningsController, PlayerWealth
/// and GameController with the fields a scene file sets and the operations buttons call.
void RegisterRaceComponents(ComponentRegistry& registry);

}  // namespace racer
