#include "race/StartLights.h"

#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"

namespace racer {

int StartLights::StageFor(float countdownLeft, bool raceStarted) {
    if (raceStarted || countdownLeft <= 0.0f) return 4;
    // The HUD's digits: 2 <= t < 3 shows "3", 1 <= t < 2 "2", 0 < t < 1 "1".
    if (countdownLeft >= 3.0f) return 0;
    const int digit = static_cast<int>(std::floor(countdownLeft + 1.0f));
    return 4 - digit;
}

void StartLights::OnStart() {
    gameController = Scene().Find<GameController>();
    onScreenDisplay = Scene().Find<OnScreenDisplay>();
    Show(0);
}

void StartLights::OnFrame() {
    // Without the race's game control (a preview, a menu) the gantry stays dark.
    if (!gameController) return;
    const bool started = onScreenDisplay && onScreenDisplay->raceStarted;
    const int wanted = StageFor(gameController->startRaceCountDown, started);
    // Once green, green: the countdown's field is set back to 0 after the release.
    if (wanted != stage && !(stage == 4)) Show(wanted);
}

void StartLights::Show(int newStage) {
    stage = newStage;
    for (int i = 0; i < kColumns; ++i) {
        if (reds[i]) reds[i]->SetActive(stage >= 1 && stage <= 3 && i < stage);
        if (greens[i]) greens[i]->SetActive(stage == 4);
    }
}

}  // namespace racer
