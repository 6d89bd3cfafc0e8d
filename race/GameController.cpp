#include "race/GameController.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "race/MainMenuPanel.h"
#include "race/OnScreenDisplay.h"
#include "race/PlayerWealth.h"
#include "race/RaceController.h"
#include "state/Circuits.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"

namespace racer {

namespace {

constexpr int kLowestQuality = 0;
constexpr int kHighestQuality = 2;

void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SwitchOn(Toggle* toggle, bool on) {
    if (toggle) toggle->SetIsOnWithoutNotify(on);
}

}  // namespace

bool GameController::InMainMenu() const { return thisScene && thisScene->Name() == kMainMenuSceneName; }

void GameController::OnStart() {
    MutableTime().SetTimeScale(1.0f);
    levelSelected = SavedState().GetInt(kLevelChosen);
    OSD = Scene().Find<OnScreenDisplay>();
    thisScene = Engine().ActiveScene();
    // Only the main menu has its panel: a race need not look through its whole scene for one
    // (an interface is found by a cast at every component).
    mainMenuController = InMainMenu() ? Scene().Find<MainMenuPanel>() : nullptr;

    qualitySettings = SavedState().GetInt(kQualitySettings, kDefaultQualitySettings);
    // The value is used as the engine's quality index; one outside its presets (a damaged
    // store) would index past them.
    if (qualitySettings < kLowestQuality || qualitySettings > kHighestQuality) {
        Log("GameController: stored \"QualitySettings\" " + std::to_string(qualitySettings) +
            " is not a quality level (0 to 2); using 2");
        qualitySettings = kDefaultQualitySettings;
    }
    if (Engine().Settings().qualityLevel != qualitySettings) Engine().Settings().qualityLevel = qualitySettings;

    controlsSelected = SavedState().GetInt(kControlsSelected, kDefaultControlsSelected);
    SavedState().SetInt(kControlsSelected, controlsSelected);
    if (InMainMenu()) {
        if (controlsSelected == 0) SwitchOn(wheelControlToggle, true);
        else SwitchOn(arrowControlToggle, true);
    }

    soundStatus = SavedState().GetInt(kSoundStatus, kDefaultSoundStatus);
    if (soundStatus == 0) {
        Engine().Settings().audioPaused = true;
        SwitchOn(soundToggle, false);
    } else if (soundStatus == 1) {
        Engine().Settings().audioPaused = false;
        SwitchOn(soundToggle, true);
    }

    if (qualitySettings == 2) SwitchOn(hiQualityToggle, true);
    else if (qualitySettings == 1) SwitchOn(medQualityToggle, true);
    else if (qualitySettings == 0) SwitchOn(lowQualityToggle, true);

    playerWealth = Scene().Find<PlayerWealth>();
    carInPossession = playerWealth ? playerWealth->currentActiveCar : 0;

    if (InMainMenu()) return;

    SceneObject* controlSet = nullptr;
    if (OSD) controlSet = controlsSelected == 0 ? OSD->wheelControl : OSD->arrowControl;
    controlButtons = controlSet ? controlSet->GetComponent<WidgetGroup>() : nullptr;
    if (!controlButtons) Log("GameController: no WidgetGroup on the HUD's control set in use");

    raceController = Scene().Find<RaceController>();
    carAIControl.clear();
    Scene().FindAll(carAIControl);
    SceneObject* player = Scene().FindWithTag("Player");
    carController = player ? player->GetComponent<CarController>() : nullptr;
    if (!raceController) Log("GameController: no RaceController in the race scene");
    if (!carController) Log("GameController: no CarController on an object tagged \"Player\"");
    // No driving during the countdown; the opponents keep their editor value until the release.
    if (carController) carController->controlsEnabled = false;
}

void GameController::OnFrame() {
    if (InMainMenu()) return;

    if (pause) {
        if (controlButtons) controlButtons->interactable = false;
        Show(pauseMenu, true);
        Show(pauseBG, true);
        MutableTime().SetTimeScale(0.0f);
        if (carController) carController->controlsEnabled = false;
        return;
    }
    Show(pauseMenu, false);
    Show(pauseBG, false);

    // The end of the race set its own slow motion (0.02); it stays.
    if (raceController && raceController->raceCompleted) return;

    MutableTime().SetTimeScale(kRaceTimeScale);
    if (startRaceCountDown >= 0.0f) {
        startRaceCountDown -= Time().FrameDelta();
    } else {
        ReleaseCars();
        startRaceCountDown = 0.0f;
    }
}

void GameController::ReleaseCars() {
    if (controlButtons) controlButtons->interactable = true;
    if (carController) carController->controlsEnabled = true;
    for (CarPropEngine* driver : carAIControl)
        if (driver) driver->controlsEnabled = true;
}

void GameController::Pause() {
    pause = !pause;
    // Resuming (Escape, a gamepad's Start) answers an open quit question with "no": it must not
    // stay up over a running race.
    if (!pause && quitMenu && quitMenu->OwnActive()) QuitCancel();
}

void GameController::SoundOption() {
    if (soundStatus == 1) {
        soundStatus = 0;
        Engine().Settings().audioPaused = true;
        SwitchOn(soundToggle, false);
    } else {
        soundStatus = 1;
        Engine().Settings().audioPaused = false;
        SwitchOn(soundToggle, true);
    }
    SavedState().SetInt(kSoundStatus, soundStatus);
}

void GameController::ChangeQualitySettings() {
    // Several toggles on: the last of low, medium, high wins.
    if (lowQualityToggle && lowQualityToggle->isOn) {
        qualitySettings = 0;
        Engine().Settings().qualityLevel = 0;
    }
    if (medQualityToggle && medQualityToggle->isOn) {
        qualitySettings = 1;
        Engine().Settings().qualityLevel = 1;
    }
    if (hiQualityToggle && hiQualityToggle->isOn) {
        qualitySettings = 2;
        Engine().Settings().qualityLevel = 2;
    }
    SavedState().SetInt(kQualitySettings, qualitySettings);
}

void GameController::ChangeControlMethod() {
    if (wheelControlToggle && wheelControlToggle->isOn) controlsSelected = 0;
    if (arrowControlToggle && arrowControlToggle->isOn) controlsSelected = 1;
    SavedState().SetInt(kControlsSelected, controlsSelected);
}

void GameController::StartRace() {
    // A stored circuit the race could not use (none stored, or out of range after damage) was
    // raced as the race set-up's fallback: the next race follows that circuit, not the stored
    // number, or "next race" would replay the same circuit for ever. (The main menu's 0, none
    // chosen yet, still leads to circuit 1.)
    if (!IsValidCircuit(levelSelected)) {
        const RaceController* race = InMainMenu() ? nullptr : Scene().Find<RaceController>();
        levelSelected = race && IsValidCircuit(race->currentLevel) ? race->currentLevel : 0;
    }
    levelSelected = levelSelected == kLastCircuit ? kFirstCircuit : levelSelected + 1;
    SavedState().SetInt(kLevelChosen, levelSelected);
    const int active = Engine().ActiveSceneIndex();
    if (Engine().ActiveSceneName() == kMainMenuSceneName) Engine().LoadScene(active + 1);
    else Engine().LoadScene(active);
}

void GameController::RestartRace() { Engine().LoadScene(Engine().ActiveSceneIndex()); }

void GameController::ReturnToMainMenu() { Engine().LoadScene(kMainMenuSceneName); }

void GameController::QuitGame() {
    if (mainMenuController) {
        if (WidgetGroup* panel = mainMenuController->MainMenuGroup()) panel->interactable = false;
    }
    // In the race the question is asked over the pause panel, whose buttons stay visible around
    // it: they wait for the answer, as the main menu's panel does.
    SetPausePanelInteractable(false);
    if (quitMenu) {
        quitMenu->SetActive(true);
    } else if (!InMainMenu()) {
        // A race scene without its own confirmation panel: the quit button still has to quit.
        Log("GameController: no quitMenu in the race scene; quitting at once");
        Engine().Quit();
    } else {
        Log("GameController: quitMenu is not set");
    }
}

void GameController::QuitConfirm() { Engine().Quit(); }

void GameController::SetPausePanelInteractable(bool on) {
    if (!pauseMenu) return;
    if (auto* group = pauseMenu->GetComponent<WidgetGroup>()) group->interactable = on;
}

void GameController::QuitCancel() {
    if (mainMenuController) {
        if (WidgetGroup* panel = mainMenuController->MainMenuGroup()) panel->interactable = true;
    }
    SetPausePanelInteractable(true);
    Show(quitMenu, false);
}

}  // namespace racer
