/*
 * Runs the circuit carousel on the index i: start and both arrows change i, swap the previews,
 * then call UpdateCircuitRecords, which stores the choice and refreshes the labels. That call must
 * come after i has its final value, since the stored circuit and both record keys are derived from
 * it.
 */
#include "menus/LevelSelection.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "state/Circuits.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "state/TimeStrings.h"

namespace racer {

// An index outside the list or an empty slot is ignored, so the carousel can step through circuits
// that have no preview.
void LevelSelection::ShowLevel(int index, bool shown) {
    if (index >= 0 && index < static_cast<int>(levels.size()) && levels[static_cast<std::size_t>(index)])
        levels[static_cast<std::size_t>(index)]->SetActive(shown);
}

void LevelSelection::OnStart() {
    for (SceneObject* level : levels)
        if (level) level->SetActive(false);
    if (levels.size() < static_cast<std::size_t>(kCircuits))
        Log("LevelSelection: levels has " + std::to_string(levels.size()) + " entries; 3 circuits need 3 previews");
    i = 0;
    ShowLevel(i, true);
    UpdateCircuitRecords();
}

void LevelSelection::NextLevelChoice() {
    const int old = i;
    i += 1;
    // From i = 2 the step gives 3, which wraps to 0 while preview 2 is hidden.
    if (i >= kCircuits) {
        i = 0;
        ShowLevel(kCircuits - 1, false);
    } else {
        ShowLevel(old, false);
    }
    ShowLevel(i, true);
    UpdateCircuitRecords();
}

void LevelSelection::PrevLevelChoice() {
    const int old = i;
    i -= 1;
    // From i = 0 the step gives -1, which wraps to 2 while preview 0 is hidden.
    if (i < 0) {
        i = kCircuits - 1;
        ShowLevel(0, false);
    } else {
        ShowLevel(old, false);
    }
    ShowLevel(i, true);
    UpdateCircuitRecords();
}

void LevelSelection::UpdateCircuitRecords() {
    // The index runs from 0, but the saved state and its record keys count circuits from 1.
    const int circuit = i + 1;
    SavedState().SetInt(kLevelChosen, circuit);
    if (difficultyText) difficultyText->text = std::string(CircuitName(circuit));
    bestLapTime = SavedState().GetFloat(BestLapTimeKey(circuit));
    bestRaceTime = SavedState().GetFloat(BestRaceTimeKey(circuit));
    TimeStrings lap = FormatTime(bestLapTime);
    TimeStrings race = FormatTime(bestRaceTime);
    bestLapMinutes = lap.minutes;
    bestLapSeconds = lap.seconds;
    bestLapMiliseconds = lap.hundredths;
    bestMinutes = race.minutes;
    bestSeconds = race.seconds;
    bestMiliseconds = race.hundredths;
    if (bestLapTimeText) bestLapTimeText->text = bestLapMinutes + ":" + bestLapSeconds + ":" + bestLapMiliseconds;
    if (bestRaceTimeText) bestRaceTimeText->text = bestMinutes + ":" + bestSeconds + ":" + bestMiliseconds;
}

void LevelSelection::StartRace() { Engine().LoadScene(Engine().ActiveSceneIndex() + 1); }

void LevelSelection::ReturnToMainMenu() { Engine().LoadScene(kMainMenuSceneName); }

}  // namespace racer
