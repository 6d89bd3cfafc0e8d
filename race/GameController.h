#pragma once
// The game's pace and options. The same component sits in the main menu and in the race scene
// and behaves by the name of the scene that was active when it started: in both it applies the
// stored options (quality, sound) and offers the option handlers, the start of play and the
// quit confirmation; in the race it also runs the start countdown, releases the cars at its end,
// runs the race at time scale 1.75, and handles pause, restart, next race and return.
//
// On purpose, as the race pace was tuned with it: once the countdown has fallen below 0 it is put
// back to exactly 0, so the release (control buttons interactable, every car's controls on)
// repeats every second unpaused frame for the rest of the race; and a pause after the end of
// the race leaves the time scale at 0 when resumed, since the completed-race check ends the
// frame step before the time scale is set again.
//
// In the race scene, which has no main-menu panel, QuitGame shows the scene's quit
// confirmation panel if it has one and otherwise ends the application at once.
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class CarController;
class CarPropEngine;
class SceneObject;
class MainMenuPanel;
class OnScreenDisplay;
class PlayerWealth;
class RaceController;
class Scene;
class Toggle;
class WidgetGroup;

class GameController final : public Component {
public:
    static constexpr float kRaceTimeScale = 1.75f;  ///< game seconds per real second while racing

    CarController* carController = nullptr;      ///< the player's car controller, found at race start (not owned)
    std::vector<CarPropEngine*> carAIControl;    ///< every active opponent driver, found at race start (not owned)
    RaceController* raceController = nullptr;    ///< found at race start (not owned)
    OnScreenDisplay* OSD = nullptr;              ///< the race HUD, found at start; none in the main menu (not owned)
    Toggle* soundToggle = nullptr;               ///< editor: sound on/off (not owned)
    Toggle* lowQualityToggle = nullptr;          ///< editor: quality level 0 (not owned)
    Toggle* medQualityToggle = nullptr;          ///< editor: quality level 1 (not owned)
    Toggle* hiQualityToggle = nullptr;           ///< editor: quality level 2 (not owned)
    Toggle* wheelControlToggle = nullptr;        ///< editor (main menu): steering-wheel controls (not owned)
    Toggle* arrowControlToggle = nullptr;        ///< editor (main menu): arrow-button controls (not owned)
    SceneObject* pauseMenu = nullptr;             ///< editor (race): the pause panel (not owned)
    SceneObject* pauseBG = nullptr;               ///< editor (race): the pause panel's background (not owned)
    SceneObject* quitMenu = nullptr;              ///< editor: the quit confirmation panel (not owned)
    WidgetGroup* controlButtons = nullptr;       ///< the group of the driving control set in use, found at race start (not owned)
    MainMenuPanel* mainMenuController = nullptr; ///< the main menu, found at start; none in the race (not owned)
    class Scene* thisScene = nullptr;            ///< the scene active when the component started (not owned)
    PlayerWealth* playerWealth = nullptr;        ///< the scene's wallet, found at start (not owned)
    int carInPossession = 0;                     ///< copy of the wallet's currentActiveCar
    int soundStatus = 0;                         ///< 1 sound on, 0 off ("SoundStatus")
    float startRaceCountDown = 8.0f;             ///< seconds of scaled time until the cars are released
    bool pause = false;                          ///< the race is paused
    int qualitySettings = 0;                     ///< 0 low, 1 medium, 2 high ("QualitySettings")
    int controlsSelected = 0;                    ///< 0 steering wheel, 1 arrow buttons ("ControlsSelected")
    int levelSelected = 0;                       ///< circuit number read from "LevelChosen" at start

    void OnStart() override;
    /// Race pace: pause, the countdown and the release. Does nothing in the main menu.
    void OnFrame() override;

    /// Inverts the pause state.
    void Pause();
    /// Switches the whole audio output off or on and stores "SoundStatus".
    void SoundOption();
    /// Applies the quality toggle that is on (the last of low, medium, high) and stores it.
    void ChangeQualitySettings();
    /// Stores the control set whose toggle is on; it applies from the next race.
    void ChangeControlMethod();
    /// Advances "LevelChosen" (3 becomes 1) and loads the level selection from the main menu,
    /// or the race scene again (the next race) from the race.
    void StartRace();
    /// Loads the race scene again, on the same circuit.
    void RestartRace();
    /// Loads "MainMenu".
    void ReturnToMainMenu();
    /// Opens the quit confirmation (see the type comment for the race scene).
    void QuitGame();
    /// Ends the application.
    void QuitConfirm();
    /// Closes the quit confirmation.
    void QuitCancel();

private:
    bool InMainMenu() const;
    void ReleaseCars();
    void SetPausePanelInteractable(bool on);
};

}  // namespace racer
