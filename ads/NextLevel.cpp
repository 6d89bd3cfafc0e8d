/*
 * Counts game time once per fixed step, updating the loading text, then starts the menu's
 * background load and ends.
 */
#include "ads/NextLevel.h"

#include "ads/LoadingAds.h"
#include "platform/core/Engine.h"
#include "platform/ui/Widgets.h"

namespace racer {

void NextLevel::OnStart() { StartRoutine(LoadMainMenu()); }

Routine NextLevel::LoadMainMenu() {
    for (;;) {
        timer += Time().Delta();
        // The label is optional; the countdown runs without it.
        if (loadingText) loadingText->text = LoadingTextFor(timer);
        if (timer >= 4.0f) {
            timer = 0.0f;
            co_await NextFixedStep();
            Engine().LoadSceneInBackground("MainMenu");
            co_return;
        }
        co_await NextFixedStep();
    }
}

}  // namespace racer
