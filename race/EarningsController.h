#pragma once
// Pays the race bonus when the race ends: a purse divided by the finishing position, added to
// the credits the player had at race start and stored at once, then shown on the end-of-race
// panel.
#include "platform/core/Component.h"

namespace racer {

class CheckPosition;
class OnScreenDisplay;
class PlayerWealth;

class EarningsController final : public Component {
public:
    CheckPosition* playerRacePosition = nullptr;  ///< the tracker on the player's car, found at start (not owned)
    PlayerWealth* playerWealth = nullptr;         ///< the scene's wallet, found at start (not owned)
    OnScreenDisplay* onScreenDisplay = nullptr;   ///< the race HUD, found at start (not owned)
    int creditsTotal = 0;                         ///< credits at race start (the wallet's)
    int bonusCreditsEarned = 0;                   ///< credits earned in this race
    int levelCompletedCoinsTotal = 0;             ///< credits after the race
    int finishPositionBonus = 3000;               ///< the purse: the bonus for first place

    void OnStart() override;

    /// Pays finishPositionBonus / position (integer division), stores "CreditsTotal" and opens
    /// the end-of-race panel with the three credits lines. Called once by RaceController::EndRace.
    void RaceEarnings();
};

}  // namespace racer
