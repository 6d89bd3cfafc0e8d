/*
 * Carries out a purchase in one pass: it looks up the displayed car and the wallet, works out the
 * remaining credits, then updates the label, the car's status, the saved state and the wallet.
 * Nothing is changed until both car and wallet are known. The saved state and the live components
 * get the same values, so the menu needs no reload.
 */
#include "menus/BuyCar.h"

#include <string>

#include "menus/CarPossessionStatus.h"
#include "menus/CarSelection.h"
#include "menus/MainMenuController.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "race/PlayerWealth.h"
#include "state/SavedStateKeys.h"

namespace racer {

void BuyCar::OnStart() { FindPartners(); }

void BuyCar::FindPartners() {
    playerWealth = Scene().Find<PlayerWealth>();
    mainMenuController = Scene().Find<MainMenuController>();
    carSelection = Scene().Find<CarSelection>();
    if (!playerWealth) Log("BuyCar: no PlayerWealth in the scene");
    if (!carSelection) Log("BuyCar: no CarSelection in the scene");
}

void BuyCar::BuyActiveCar() {
    // The button may be clicked in the frame it was shown, before this component's start.
    if (!carSelection || !playerWealth) FindPartners();
    carStatus = carSelection ? carSelection->DisplayedStatus() : nullptr;
    if (!carStatus || !playerWealth) {
        Log("BuyCar: no car on display or no wallet; nothing bought");
        return;
    }
    newCreditsTotal = playerWealth->creditsInPossession - carStatus->carValue;
    if (mainMenuController && mainMenuController->coinsText)
        mainMenuController->coinsText->text = std::to_string(newCreditsTotal) + " cr";
    carStatus->carAlreadyInPossession = true;
    carStatus->carOwned = 1;
    SavedState().SetInt(OwnedCarNumberKey(carStatus->carNumber), 1);
    SavedState().SetInt(kCreditsTotal, newCreditsTotal);
    // Written before the live count rises: with 1 car, both end at 2. Incrementing first would
    // store 3.
    SavedState().SetInt(kCarsInPossession, playerWealth->carsInPossession + 1);
    // A list index from 0, unlike carNumber in the ownership key.
    SavedState().SetInt(kActiveCar, carSelection->carDisplay);
    playerWealth->creditsInPossession = newCreditsTotal;
    playerWealth->carsInPossession += 1;
    Object().SetActive(false);
}

}  // namespace racer
