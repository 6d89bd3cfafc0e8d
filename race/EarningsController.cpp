#include "race/EarningsController.h"

#include <algorithm>
#include <limits>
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
        creditsTotal = SavedState().GetInt(kCreditsTotal, kDefaultCreditsTotal);
    }
    if (!playerRacePosition) Log("EarningsController: no CheckPosition in the scene");
}

void EarningsController::RaceEarnings() {
    // The tracker keeps the position within 1..cars; the guard only protects the division
    // against a scene without a tracker.
    int position = playerRacePosition ? playerRacePosition->position : 0;
    if (position < 1) position = 1;
    bonusCreditsEarned = finishPositionBonus / position;
    // The stored total is outside input: a sum past the largest int stops there instead of
    // wrapping round to a negative wallet.
    const long long total = static_cast<long long>(creditsTotal) + bonusCreditsEarned;
    levelCompletedCoinsTotal = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
    SavedState().SetInt(kCreditsTotal, levelCompletedCoinsTotal);
    if (onScreenDisplay) onScreenDisplay->ShowCreditsEarned(creditsTotal, bonusCreditsEarned, levelCompletedCoinsTotal);
}

}  // namespace racer
