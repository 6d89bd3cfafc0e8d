#pragma once
// The main menu's hub: the credits label, the main panel, the options panel, the showroom
// panel with its camera switch, and the three prop cars driving round the menu's scenery,
// put back at their start every 30 s of scaled time ("Reset!").
//
// The prop cars' reset moves them only: their rotation and motion are left as they are, and
// each driver heads for the first node of its path again. The panels and cameras keep the
// state the scene gives them, which must be: showroom closed, mainCamera on, secondaryCamera off.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "race/MainMenuPanel.h"

namespace racer {

class Label;
class PlayerWealth;
class SceneObject;
class WidgetGroup;

class MainMenuController final : public Component, public MainMenuPanel {
public:
    static constexpr float kResetCarsSeconds = 30.0f;  ///< scaled seconds between prop-car resets

    PlayerWealth* playerWealth = nullptr;   ///< the scene's wallet, found at start (not owned)
    SceneObject* mainCamera = nullptr;      ///< editor: the menu camera (not owned)
    SceneObject* secondaryCamera = nullptr; ///< editor: the showroom camera (not owned)
    Label* coinsText = nullptr;             ///< editor: the player's credits, "5000 cr" (not owned)
    WidgetGroup* mainMenu = nullptr;        ///< editor: the main panel (not owned)
    SceneObject* carSelection = nullptr;    ///< editor: the showroom panel (not owned)
    SceneObject* optionsMenu = nullptr;     ///< editor: the options panel (not owned)
    SceneObject* car1 = nullptr;            ///< editor: prop car carrying a CarPropEngine (not owned)
    SceneObject* car2 = nullptr;            ///< editor: prop car (not owned)
    SceneObject* car3 = nullptr;            ///< editor: prop car (not owned)
    Vec3 car1StartPos{0.0f};                ///< world m, where car1 stood at start
    Vec3 car2StartPos{0.0f};                ///< world m
    Vec3 car3StartPos{0.0f};                ///< world m
    float resetCarsTimer = kResetCarsSeconds;  ///< scaled seconds left until the prop cars are put back

    void OnStart() override;
    void OnFrame() override;

    /// Shows the options over the main panel, which takes no input meanwhile.
    void OptionsMenuOpen();
    /// Hides the options; the main panel takes input again.
    void OptionsMenuClose();
    /// Main panel invisible and inert, showroom panel and camera on.
    void PlayOpenCarSelection();
    /// Back from the showroom to the main panel and the menu camera.
    void PlayCloseCarSelection();

    WidgetGroup* MainMenuGroup() const override { return mainMenu; }

private:
    void ResetCars();
};

}  // namespace racer
