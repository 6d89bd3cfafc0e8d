#pragma once
// What GameController needs of the main menu: its main panel, made not interactable while the
// quit confirmation is open. The main menu's controller (a higher layer) implements it, so the
// race layer does not depend on the menus.

namespace racer {

class WidgetGroup;

class MainMenuPanel {
public:
    virtual ~MainMenuPanel() = default;
    /// The main menu's main panel group; null if the scene has none (not owned).
    virtual WidgetGroup* MainMenuGroup() const = 0;
};

}  // namespace racer
