/*
 * Loads the wallet's three saved values, each with its own default, before start steps such as
 * GameController's copy currentActiveCar.
 */
#include "race/PlayerWealth.h"

#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"

namespace racer {

void PlayerWealth::OnFirstInit() {
    creditsInPossession = SavedState().GetInt(kCreditsTotal, kDefaultCreditsTotal);
    carsInPossession = SavedState().GetInt(kCarsInPossession, kDefaultCarsInPossession);
    currentActiveCar = SavedState().GetInt(kCurrentCar, kDefaultCurrentCar);
}

}  // namespace racer
