/*
 * Switches between the menu's panels and cameras, and runs a countdown that sends the prop cars
 * back to their starting places. Opening and closing methods come in pairs, each undoing what the
 * other set, so the main panel takes input only while nothing else is open over it.
 */
#include "menus/MainMenuController.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"
#include "race/PlayerWealth.h"
#include "vehicles/CarPropEngine.h"

namespace racer {

namespace {

void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetInteractable(WidgetGroup* group, bool on) {
    if (group) group->interactable = on;
}

}  // namespace

void MainMenuController::OnStart() {
    playerWealth = Scene().Find<PlayerWealth>();
    if (!playerWealth) Log("MainMenuController: no PlayerWealth in the scene");
    if (coinsText) coinsText->text = std::to_string(playerWealth ? playerWealth->creditsInPossession : 0) + " cr";
    SetInteractable(mainMenu, true);
    Show(optionsMenu, false);
    // Recorded before any reset uses them; without this the cars would be sent to the world
    // origin.
    if (car1) car1StartPos = car1->Position();
    if (car2) car2StartPos = car2->Position();
    if (car3) car3StartPos = car3->Position();
}

void MainMenuController::OnFrame() {
    resetCarsTimer -= Time().FrameDelta();
    if (resetCarsTimer < 0.0f) {
        Log("Reset!");
        // Restarts from the full interval, so the overshoot is dropped: 0.01 s left minus a 0.02 s
        // frame gives -0.01, then 30.
        resetCarsTimer = kResetCarsSeconds;
        ResetCars();
    }
}

void MainMenuController::ResetCars() {
    SceneObject* cars[] = {car1, car2, car3};
    const Vec3 starts[] = {car1StartPos, car2StartPos, car3StartPos};
    for (int i = 0; i < 3; ++i) {
        if (!cars[i]) continue;
        // Node and position go back together, otherwise a car at its start would head for a node
        // far along the path.
        if (auto* driver = cars[i]->GetComponent<CarPropEngine>()) driver->currentNode = 0;
        cars[i]->SetPosition(starts[i]);  // position only: rotation and motion stay
    }
}

void MainMenuController::OptionsMenuOpen() {
    Show(optionsMenu, true);
    SetInteractable(mainMenu, false);
}

void MainMenuController::OptionsMenuClose() {
    Show(optionsMenu, false);
    SetInteractable(mainMenu, true);
}

void MainMenuController::PlayOpenCarSelection() {
    SetInteractable(mainMenu, false);
    // Only the alpha hides this panel; its object stays active.
    if (mainMenu) mainMenu->alpha = 0.0f;
    Show(carSelection, true);
    Show(secondaryCamera, true);
    Show(mainCamera, false);
}

void MainMenuController::PlayCloseCarSelection() {
    SetInteractable(mainMenu, true);
    if (mainMenu) mainMenu->alpha = 1.0f;
    Show(carSelection, false);
    Show(mainCamera, true);
    Show(secondaryCamera, false);
}

}  // namespace racer
