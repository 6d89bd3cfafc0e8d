#pragma once
// The return loading scene: the loading text's four seconds, then the scene "MainMenu" in the
// background. Nothing in the game opens this scene; it is kept for a return path.
#include "platform/core/Component.h"

namespace racer {

class Label;

class NextLevel final : public Component {
public:
    float timer = 0.0f;             ///< seconds of game time counted by the routine
    Label* loadingText = nullptr;   ///< the animated text (scene field; not owned)

    void OnStart() override;

private:
    /// The loading routine; one fixed step after 4 s it loads "MainMenu" in the background.
    Routine LoadMainMenu();
};

}  // namespace racer
