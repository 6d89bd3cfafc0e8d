/*
 * Syncs ownership with the saved state on activation; car number 1 skips the read, so it stores
 * the 1 that first initialisation must already have set.
 */
#include "menus/CarPossessionStatus.h"

#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"

namespace racer {

void CarPossessionStatus::OnFirstInit() {
    if (carNumber == kFirstOwnedCarNumber) carOwned = 1;
}

void CarPossessionStatus::OnBecameActive() {
    if (carNumber != kFirstOwnedCarNumber) carOwned = SavedState().GetInt(OwnedCarNumberKey(carNumber));
    carAlreadyInPossession = carOwned != 0;
    SavedState().SetInt(OwnedCarNumberKey(carNumber), carOwned);
}

}  // namespace racer
