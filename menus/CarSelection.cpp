/*
 * Drives the showroom from one index, carDisplay, which is restored from the saved state at start
 * and then moved one step at a time by the arrows. Each move switches the car objects first and
 * reads the new car's status afterwards, because activating a car is what refreshes its ownership.
 * That status decides the price line, buy button and lock, and the rating bars follow.
 */
#include "menus/CarSelection.h"

#include <string>

#include "menus/CarPossessionStatus.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "race/PlayerWealth.h"
#include "state/SavedStateKeys.h"

namespace racer {

namespace {

void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetBar(Slider* slider, int rating) {
    // Display only: the bars have no handlers to call.
    if (slider) slider->value = static_cast<float>(rating);
}

}  // namespace

CarPossessionStatus* CarSelection::DisplayedStatus() const {
    // LastIndex() is -1 for an empty list, so even index 0 is turned away before the list is
    // accessed.
    if (carDisplay < 0 || carDisplay > LastIndex() || !allCars[static_cast<std::size_t>(carDisplay)]) return nullptr;
    return allCars[static_cast<std::size_t>(carDisplay)]->GetComponent<CarPossessionStatus>();
}

void CarSelection::OnStart() {
    if (carPriceText) carPriceText->text.clear();
    playerWealth = Scene().Find<PlayerWealth>();
    if (!playerWealth) Log("CarSelection: no PlayerWealth in the scene");
    carDisplay = SavedState().GetInt(kActiveCar);
    if (allCars.empty()) {
        Log("CarSelection: allCars is empty; nothing to show");
        Show(prevCarArrow, false);
        Show(nextCarArrow, false);
        Show(buyCarButton, false);
        return;
    }
    if (carDisplay < 0 || carDisplay > LastIndex()) {
        Log("CarSelection: stored \"ActiveCar\" " + std::to_string(carDisplay) + " names no showroom car (" +
            std::to_string(allCars.size()) + " cars); showing car index 0");
        carDisplay = 0;
        SavedState().SetInt(kActiveCar, carDisplay);
    }
    // Two separate tests, since a showroom with one car is at both ends (0 == LastIndex()) and
    // needs both arrows hidden.
    if (carDisplay == 0) Show(prevCarArrow, false);
    if (carDisplay == LastIndex()) Show(nextCarArrow, false);
    // Must come before the status is read: activation reloads carAlreadyInPossession, which would
    // otherwise still hold its default of false.
    ShowOnly(carDisplay);
    CarPossessionStatus* status = DisplayedStatus();
    const bool owned = status && status->carAlreadyInPossession;
    Show(buyCarButton, !owned && carDisplay > 0);
    // Only a damaged store names a car not owned here; its buy button must then guard the price
    // as it does after browsing, or the purchase could leave the credits below 0.
    if (!owned && carDisplay > 0 && status) ShowAffordability(*status);
    ShowRatings();
}

void CarSelection::ShowOnly(int index) {
    // Hiding every car first means the chosen one goes from inactive to active even if the scene
    // left it on, so its activation step runs.
    for (SceneObject* car : allCars) Show(car, false);
    if (index >= 0 && index <= LastIndex()) Show(allCars[static_cast<std::size_t>(index)], true);
}

void CarSelection::NextCar() {
    if (carDisplay >= LastIndex()) return;  // the arrow is hidden there; a stray call stays in the list
    for (SceneObject* car : allCars) Show(car, false);
    ++carDisplay;
    // Leaving an end of the list brings back the arrow hidden there: going from index 0 to 1 shows
    // the previous arrow again.
    if (prevCarArrow && !prevCarArrow->OwnActive()) Show(prevCarArrow, true);
    if (carDisplay == LastIndex()) Show(nextCarArrow, false);
    Show(allCars[static_cast<std::size_t>(carDisplay)], true);
    ShowCarDetails();
}

void CarSelection::PrevCar() {
    if (carDisplay <= 0) return;
    for (SceneObject* car : allCars) Show(car, false);
    --carDisplay;
    if (nextCarArrow && !nextCarArrow->OwnActive()) Show(nextCarArrow, true);
    if (carDisplay == 0) Show(prevCarArrow, false);
    Show(allCars[static_cast<std::size_t>(carDisplay)], true);
    ShowCarDetails();
}

void CarSelection::ShowCarDetails() {
    CarPossessionStatus* status = DisplayedStatus();
    if (!status) {
        Log("CarSelection: the car on display has no CarPossessionStatus");
        return;
    }
    if (status->carAlreadyInPossession) {
        if (carPriceText) carPriceText->text.clear();
        Show(buyCarButton, false);
        Show(lockImage, false);
        // Passing from owned car 1 to unowned car 2 leaves 1 stored; only a purchase or an owned
        // car replaces it.
        SavedState().SetInt(kActiveCar, carDisplay);
    } else {
        Show(buyCarButton, true);
        if (carPriceText) carPriceText->text = "Price: " + std::to_string(status->carValue) + " cr";
        ShowAffordability(*status);
    }
    ShowRatings();
}

// Sets the button and the lock as opposites: with 5000 credits and a price of 12000 the button is
// inert and the lock shows. A missing wallet counts as not affordable.
void CarSelection::ShowAffordability(const CarPossessionStatus& status) {
    // A car that costs exactly what the player has is affordable.
    const bool affordable = playerWealth && playerWealth->creditsInPossession >= status.carValue;
    if (Button* buy = buyCarButton ? buyCarButton->GetComponent<Button>() : nullptr) buy->interactable = affordable;
    Show(lockImage, !affordable);
}

void CarSelection::ShowRatings() {
    if (carDisplay < 0 || carDisplay > LastIndex() || !allCars[static_cast<std::size_t>(carDisplay)]) return;
    const CarStats* stats = allCars[static_cast<std::size_t>(carDisplay)]->GetComponent<CarStats>();
    if (!stats) return;
    SetBar(speedSlider, stats->speed);
    SetBar(powerSlider, stats->power);
    SetBar(steerSlider, stats->steering);
}

}  // namespace racer
