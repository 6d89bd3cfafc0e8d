#include "race/EarningsController.h"

#include <string>

#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "race/CheckPosition.h"
#include "race/OnScreenDisplay.h"
#include "race/PlayerWealth.h"
#include "state/SavedStateKeys.h"

namespace racer {

void EarningsController::OnStart() {
    playerWealth = Scene().Find<PlayerWealth>();
    playerRacePosition = Scene().Find<CheckPosition>();
    onScreenDisplay = Scene().Find<OnScreenDisplay>();
    if (playerWealth) {
        creditsTotal = playerWealth->creditsInPossession;
    } else {
        // Without a wallet the stored total is still the truth; paying onto 0 would lose it.
        Log("EarningsController: no PlayerWealth in the scene; reading \"CreditsTotal\" directly");
        creditsTotal = Prefs().GetInt(kCreditsTotal, kDefaultCreditsTotal);
    }
    if (!playerRacePosition) Log("EarningsController: no CheckPosition in the scene");
}

void EarningsController::RaceEarnings() {
    // The tracker keeps the position within 1..cars; the guard only protects the division
    // against a scene without a tracker.
    int position = playerRacePosition ? playerRacePosition->position : 0;
    if (position < 1) position = 1;
    bonusCreditsEarned = finishPositionBonus / position;
    levelCompletedCoinsTotal = creditsTotal + bonusCreditsEarned;
    Prefs().SetInt(kCreditsTotal, levelCompletedCoinsTotal);
    if (onScreenDisplay) onScreenDisplay->ShowCreditsEarned(creditsTotal, bonusCreditsEarned, levelCompletedCoinsTotal);
}

}  // namespace racer
