#pragma once
// Counts one opponent's laps from its driver's progress along the opponents' node path; the
// player's position check (CheckPosition) reads the lap and sets the passed mark.
#include "platform/core/Component.h"

namespace racer {

class CarPropEngine;

/// Lap counter of an opponent. A lap is counted when the driver's target becomes node 1 (it has
/// just reached node 0 at the start line) and re-armed once the target is node 2, so a respawn
/// that sets the target back to 1 after node 2 counts one more lap, as the race expects.
class AIPositionController final : public Component {
public:
    CarPropEngine* carControl = nullptr;  ///< the driver on the same object, found at start (not owned)
    int currentAILap = 0;                 ///< laps counted so far, 0 before the first start-line pass
    bool wasSurpassed = false;            ///< set and cleared by CheckPosition: the player has passed this car
    bool hasIncreasedLap = false;         ///< latch: the lap of the current pass of node 0 is counted

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace racer
