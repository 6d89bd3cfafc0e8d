/*
 * Ties the race components to the names that scene files use. Each chain starts with a type name
 * and maps keys to data members through member pointers; GameController's chain also maps
 * operation names to methods. The strings are the contract with scene data: a C++ member can be
 * renamed freely while its string stays, but changing a string cuts off the scenes that use it.
 * Members without a key, such as the race clocks and the partner pointers, get their values from
 * code at run time.
 */
#include "race/Registration.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"
#include "race/CheckPosition.h"
#include "race/EarningsController.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "race/PlayerWealth.h"
#include "race/RaceController.h"

namespace racer {

void RegisterRaceComponents(ComponentRegistry& r) {
    // Only set-up inputs have keys; currentLap, the clocks and the records are run state. The
    // order of playerCars matters because the stored car index picks its entry, and a laps value
    // below 1 is replaced by 3 in OnFirstInit.
    r.Register<RaceController>("RaceController")
        .Field("level1StartPosition", &RaceController::level1StartPosition)
        .Field("level2StartPosition", &RaceController::level2StartPosition)
        .Field("level3StartPosition", &RaceController::level3StartPosition)
        .Field("Road1", &RaceController::Road1)
        .Field("Road2", &RaceController::Road2)
        .Field("Road3", &RaceController::Road3)
        .Field("playerCars", &RaceController::playerCars)
        .Field("laps", &RaceController::laps);

    r.Register<CheckPosition>("CheckPosition").Field("extraSpeedForAICars", &CheckPosition::extraSpeedForAICars);

    // The flags raceStarted and raceEnded have no key because they change during a race: EndRace
    // sets raceEnded, and StartLights reads raceStarted.
    r.Register<OnScreenDisplay>("OnScreenDisplay")
        .Field("raceTimeText", &OnScreenDisplay::raceTimeText)
        .Field("bestRaceTimeText", &OnScreenDisplay::bestRaceTimeText)
        .Field("lapTimeText", &OnScreenDisplay::lapTimeText)
        .Field("bestLapTimeText", &OnScreenDisplay::bestLapTimeText)
        .Field("countDownText", &OnScreenDisplay::countDownText)
        .Field("endRaceGroup", &OnScreenDisplay::endRaceGroup)
        .Field("nextRaceButton", &OnScreenDisplay::nextRaceButton)
        .Field("panelBG", &OnScreenDisplay::panelBG)
        .Field("raceCompleteText", &OnScreenDisplay::raceCompleteText)
        .Field("newCircuitRecordText", &OnScreenDisplay::newCircuitRecordText)
        .Field("totalCreditsTitle", &OnScreenDisplay::totalCreditsTitle)
        .Field("currentCreditsText", &OnScreenDisplay::currentCreditsText)
        .Field("raceBonusText", &OnScreenDisplay::raceBonusText)
        .Field("newCreditsText", &OnScreenDisplay::newCreditsText)
        .Field("speedText", &OnScreenDisplay::speedText)
        .Field("lapDisplay", &OnScreenDisplay::lapDisplay)
        .Field("positionText", &OnScreenDisplay::positionText)
        .Field("wheelControl", &OnScreenDisplay::wheelControl)
        .Field("arrowControl", &OnScreenDisplay::arrowControl)
        .Field("soundsPlayer", &OnScreenDisplay::soundsPlayer)
        .Field("countdownClip", &OnScreenDisplay::countdownClip)
        .Field("startClip", &OnScreenDisplay::startClip)
        .Field("controlsSelected", &OnScreenDisplay::controlsSelected);

    // RaceController::EndRace calls RaceEarnings before it sets raceWon, so the payout cannot rely
    // on that flag.
    r.Register<EarningsController>("EarningsController")
        .Field("finishPositionBonus", &EarningsController::finishPositionBonus);

    // No keys to set, but the type still needs its entry so that a scene file can name it.
    r.Register<PlayerWealth>("PlayerWealth");

    // StartLights reads startRaceCountDown each frame: at 3 or more the lamps stay dark before the
    // start, while 2.5 gives digit 3, stage 4 - 3 = 1 and so one red lamp.
    r.Register<GameController>("GameController")
        .Field("soundToggle", &GameController::soundToggle)
        .Field("lowQualityToggle", &GameController::lowQualityToggle)
        .Field("medQualityToggle", &GameController::medQualityToggle)
        .Field("hiQualityToggle", &GameController::hiQualityToggle)
        .Field("wheelControlToggle", &GameController::wheelControlToggle)
        .Field("arrowControlToggle", &GameController::arrowControlToggle)
        .Field("pauseMenu", &GameController::pauseMenu)
        .Field("pauseBG", &GameController::pauseBG)
        .Field("quitMenu", &GameController::quitMenu)
        .Field("startRaceCountDown", &GameController::startRaceCountDown)
        .Operation("Pause", &GameController::Pause)
        .Operation("SoundOption", &GameController::SoundOption)
        .Operation("ChangeQualitySettings", &GameController::ChangeQualitySettings)
        .Operation("ChangeControlMethod", &GameController::ChangeControlMethod)
        .Operation("StartRace", &GameController::StartRace)
        .Operation("RestartRace", &GameController::RestartRace)
        .Operation("ReturnToMainMenu", &GameController::ReturnToMainMenu)
        .Operation("QuitGame", &GameController::QuitGame)
        .Operation("QuitConfirm", &GameController::QuitConfirm)
        .Operation("QuitCancel", &GameController::QuitCancel);
}

}  // namespace racer
