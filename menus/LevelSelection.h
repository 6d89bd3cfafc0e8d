#pragma once
// The circuit selection: a carousel of the three circuits (wrapping both ways), the difficulty
// name and both records of the circuit on display, and the two ways out. Every circuit put on
// display is stored in "LevelChosen" at once, so the race reads the one last shown.
//
// On purpose: every visit starts at circuit 1 ("Easy") and stores 1, whatever was stored
// before. The carousel uses the first three entries of `levels`; any further entries are only
// hidden at start. With fewer than three entries the missing previews are simply not shown.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class Label;
class SceneObject;

class LevelSelection final : public Component {
public:
    static constexpr int kCircuits = 3;

    std::vector<SceneObject*> levels;       ///< editor: one preview per circuit, circuit 1 first (not owned)
    Label* difficultyText = nullptr;        ///< editor: "Easy", "Medium" or "Hard" (not owned)
    Label* bestRaceTimeText = nullptr;      ///< editor: the race record, "01:23:25" (not owned)
    Label* bestLapTimeText = nullptr;       ///< editor: the lap record (not owned)
    SceneObject* nextButton = nullptr;      ///< editor: the carousel's next button; nothing reads it (not owned)
    SceneObject* prevButton = nullptr;      ///< editor: the previous button; nothing reads it (not owned)
    float bestRaceTime = 0.0f;              ///< s, race record of the circuit on display; 0 = none
    float bestLapTime = 0.0f;               ///< s, lap record; 0 = none
    std::string bestLapMinutes, bestLapSeconds, bestLapMiliseconds;  ///< time strings of bestLapTime
    std::string bestMinutes, bestSeconds, bestMiliseconds;           ///< time strings of bestRaceTime
    int i = 0;                              ///< index of the circuit on display, 0..2 (circuit number - 1)

    void OnStart() override;
    /// The next circuit ("Hard" is followed by "Easy").
    void NextLevelChoice();
    /// The previous circuit ("Easy" is preceded by "Hard").
    void PrevLevelChoice();
    /// Loads the race scene (the next in the build order); "LevelChosen" already holds the choice.
    void StartRace();
    /// Loads "MainMenu".
    void ReturnToMainMenu();
    /// Stores the circuit on display and shows its name and records.
    void UpdateCircuitRecords();

private:
    void ShowLevel(int index, bool shown);
};

}  // namespace racer
