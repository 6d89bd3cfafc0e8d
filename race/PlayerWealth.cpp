#include "race/PlayerWealth.h"

#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"

namespace racer {

void PlayerWealth::OnAwake() {
    creditsInPossession = Prefs().GetInt(kCreditsTotal, kDefaultCreditsTotal);
    carsInPossession = Prefs().GetInt(kCarsInPossession, kDefaultCarsInPossession);
    currentActiveCar = Prefs().GetInt(kCurrentCar, kDefaultCurrentCar);
}

}  // namespace racer
