/*
 * Turns race state kept by other components into HUD text, sounds and panel visibility. The start
 * step picks a control set, finds those components and fills the labels once; each frame then
 * follows the countdown until "GO!" and refreshes speed, laps, position and clocks. When the
 * engine draws, the frame writes these labels itself; otherwise it only marks them stale, and this
 * object, linked as their writer, fills them on demand. These texts share one buffer, so each must
 * reach its label before the next is built.
 */
#include "race/OnScreenDisplay.h"

#include <cmath>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "race/CheckPosition.h"
#include "race/GameController.h"
#include "race/HudText.h"
#include "race/RaceController.h"
#include "state/SavedStateKeys.h"
#include "vehicles/CarController.h"

namespace racer {

namespace {

constexpr std::string_view kNoTime = "00:00:00";
constexpr std::string_view kGo = "GO!";
constexpr std::string_view kFinished = "well done!";
constexpr float kCountdownDigitsFrom = 3.0f;  // seconds of countdown left when "3" appears
// At the race's time scale of 1.75 this is about 0.57 real seconds.
constexpr float kSoundSeconds = 1.0f;         // scaled seconds each digit (and its sound) lasts

WidgetGroup* GroupOf(SceneObject* controlSet) { return controlSet ? controlSet->GetComponent<WidgetGroup>() : nullptr; }

}  // namespace

void OnScreenDisplay::OnStart() {
    // The field's own value is the fallback when nothing is stored. Any value but 0 selects the
    // arrows, as in GameController, so both take the group from the same set.
    controlsSelected = SavedState().GetInt(kControlsSelected, controlsSelected);
    if (controlsSelected != 0) {
        controlsGroup = GroupOf(arrowControl);
        if (wheelControl) wheelControl->SetActive(false);
    } else {
        controlsGroup = GroupOf(wheelControl);
        if (arrowControl) arrowControl->SetActive(false);
    }
    if (!controlsGroup) Log("OnScreenDisplay: the control set in use has no WidgetGroup");

    // These lookups come before the label code below, which reads raceController and checkPosition
    // and skips its labels when they are null.
    theCar = Scene().FindWithTag("Player");
    carController = theCar ? theCar->GetComponent<CarController>() : nullptr;
    gameController = Scene().Find<GameController>();
    raceController = Scene().Find<RaceController>();
    checkPosition = Scene().Find<CheckPosition>();

    if (panelBG) panelBG->SetEnabled(false);
    text.clear();
    AppendInt(text, std::lround(currentSpeed));
    SetLabelText(speedText, text);
    SetLabelText(countDownText, "");

    UpdateLapDisplay();
    if (checkPosition) {
        // Plain wording for the start only; the first PositionUpdate replaces it with the coloured
        // "Pos:" form.
        text = "Position: ";
        AppendInt(text, checkPosition->position);
        text += '/';
        AppendInt(text, checkPosition->totalCarsInRace);
        SetLabelText(positionText, text);
    }

    if (controlsGroup) controlsGroup->alpha = 1.0f;
    if (endRaceGroup) {
        endRaceGroup->alpha = 0.0f;
        endRaceGroup->interactable = false;
    }

    if (raceController) {
        text.clear();
        // A best time of exactly 0 means no record yet. The records are read once here, so
        // RaceController must have them ready before this step; afterwards only a lap crossing or
        // a new record rewrites these labels.
        if (raceController->bestRaceTime == 0.0f) text = kNoTime;
        else AppendJoinedTime(text, raceController->bestMinutes, raceController->bestSeconds, raceController->bestMiliseconds);
        SetLabelText(bestRaceTimeText, text);
        text.clear();
        if (raceController->bestLapTime == 0.0f) text = kNoTime;
        else AppendJoinedTime(text, raceController->bestLapMinutes, raceController->bestLapSeconds,
                              raceController->bestLapMiliseconds);
        SetLabelText(bestLapTimeText, text);
    }

    for (Label* l : {raceCompleteText, newCircuitRecordText, totalCreditsTitle, currentCreditsText, raceBonusText,
                     newCreditsText})
        SetLabelText(l, "");
}

void OnScreenDisplay::OnFrame() {
    if (gameController && !raceStarted) {
        const float t = gameController->startRaceCountDown;
        if (t < kCountdownDigitsFrom) {
            // Exactly 0 belongs to the "GO!" branch, because GameController puts the countdown
            // back to 0 after it has run out. raceStarted then keeps the branch from running
            // twice.
            if (t > 0.0f) {
                // 2 <= t < 3 shows "3", 1 <= t < 2 "2", 0 < t < 1 "1"; a frame that skips a
                // digit shows the one it lands on, with its sound.
                const int digit = static_cast<int>(std::floor(t + 1.0f));
                text.clear();
                AppendInt(text, digit);
                SetLabelText(countDownText, text);
                // Without the flag the clip would start again on every frame of a digit. PlaySound
                // clears it after one scaled second, about as long as a digit stays up.
                if (digit >= 1 && digit <= 3 && !soundPlaying) {
                    soundPlaying = true;
                    StartRoutine(PlaySound(countdownClip));
                }
            } else {
                SetLabelText(countDownText, kGo);
                raceStarted = true;
                if (soundsPlayer) soundsPlayer->PlayOneShot(startClip);
                StartRoutine(CountDownOff());
            }
        }
    }

    // Until "GO!" the speedometer keeps its starting 0.
    if (raceStarted) ShowSpeed();
    if (Engine().Draws()) {
        labelsStale = false;
        WriteFrameLabels();
        return;
    }
    // Nothing draws: the texts are made when something reads them (a script's print), from
    // the state they would have been made from now.
    if (!writingOnRead) LinkFrameLabels(true);
    labelsStale = true;
}

void OnScreenDisplay::OnBecameInactive() {
    if (!writingOnRead) return;
    // Must come before the unlinking: afterwards no read would bring the pending texts up to date.
    WriteLabels();  // left with the texts they would show now
    LinkFrameLabels(false);
}

void OnScreenDisplay::WriteLabels() {
    if (!labelsStale) return;
    // Cleared before the writing, so a nested call returns at once.
    labelsStale = false;
    WriteFrameLabels();
}

void OnScreenDisplay::LinkFrameLabels(bool link) {
    writingOnRead = link;
    // Must name the same labels that WriteFrameLabels fills; one missing here would show old text
    // when read while nothing draws.
    for (Label* label : {speedText, lapDisplay, positionText, raceTimeText, lapTimeText}) {
        if (!label) continue;
        if (link) label->SetWriter(this);
        else if (label->Writer() == this) label->SetWriter(nullptr);
    }
}

void OnScreenDisplay::WriteFrameLabels() {
    text.clear();
    AppendInt(text, std::lround(currentSpeed));
    SetLabelText(speedText, text);

    UpdateLapDisplay();
    PositionUpdate();

    // The race strings are first computed in the first fixed step after the clocks start; a
    // frame that sees the start before that step keeps the labels as they are.
    if (raceController && raceController->startClock && !raceController->raceMinutes.empty()) {
        JoinRaceTime();
        SetLabelText(raceTimeText, text);
        text.clear();
        AppendJoinedTime(text, raceController->lapMinutes, raceController->lapSeconds, raceController->lapMiliseconds);
        SetLabelText(lapTimeText, text);
    }
}

void OnScreenDisplay::ShowSpeed() {
    float metresPerSecond = 0.0f;
    if (carController && carController->m_Body) metresPerSecond = glm::length(carController->m_Body->Velocity());
    const float shown = std::round(metresPerSecond * kSpeedFactor);
    // For example, 20 m/s times 9 shows 180. An infinite, undefined or huge speed shows 0, which
    // keeps the later lround within the range of a 32-bit long.
    currentSpeed = std::isfinite(shown) && shown < 1.0e9f ? shown : 0.0f;
}

// Does not check raceController; each caller does so first. The result stays in text until the
// next label is built.
void OnScreenDisplay::JoinRaceTime() {
    text.clear();
    AppendJoinedTime(text, raceController->raceMinutes, raceController->raceSeconds, raceController->raceMiliseconds);
}

// The clip is a view and is used only before the wait, so its string need not outlive the pause.
Routine OnScreenDisplay::PlaySound(std::string_view clip) {
    if (soundsPlayer) soundsPlayer->PlayOneShot(clip);
    co_await WaitSeconds(kSoundSeconds);
    soundPlaying = false;
}

Routine OnScreenDisplay::CountDownOff() {
    co_await WaitSeconds(kSoundSeconds);
    SetLabelText(countDownText, "");
}

void OnScreenDisplay::UpdateLapDisplay() {
    if (!raceController) return;
    text = "Lap: ";
    AppendInt(text, raceController->currentLap);
    text += '/';
    AppendInt(text, raceController->laps);
    SetLabelText(lapDisplay, text);
}

void OnScreenDisplay::LapCountIncrease() {
    UpdateLapDisplay();
    // While currentLap is 1 only the counter changes; from 2 on the best-lap label is rewritten
    // too.
    if (raceController && raceController->currentLap > 1) {
        text.clear();
        AppendJoinedTime(text, raceController->bestLapMinutes, raceController->bestLapSeconds,
                         raceController->bestLapMiliseconds);
        SetLabelText(bestLapTimeText, text);
    }
}

void OnScreenDisplay::PositionUpdate() {
    if (!checkPosition) return;
    text = "<color=#FFD900>Pos:</color> ";
    AppendInt(text, checkPosition->position);
    text += '/';
    AppendInt(text, checkPosition->totalCarsInRace);
    SetLabelText(positionText, text);
}

// The three amounts are shown as given; nothing here adds them up.
void OnScreenDisplay::ShowCreditsEarned(int previousCredits, int bonuscredits, int newCredits) {
    if (controlsGroup) {
        controlsGroup->alpha = 0.0f;
        // GameController's ReleaseCars keeps switching its control group back on during the race,
        // so this lasts only once raceCompleted is set.
        controlsGroup->interactable = false;
    }
    if (endRaceGroup) {
        endRaceGroup->alpha = 1.0f;
        endRaceGroup->interactable = true;
    }
    if (panelBG) panelBG->SetEnabled(true);
    // Places 1 to 3 unlock the next race; without a CheckPosition the button stays locked.
    if (nextRaceButton) nextRaceButton->interactable = checkPosition && checkPosition->position < 4;

    SetLabelText(totalCreditsTitle, "total credits");
    SetLabelText(currentCreditsText, std::to_string(previousCredits) + " cr");
    SetLabelText(raceBonusText, std::to_string(bonuscredits) + " cr");
    SetLabelText(newCreditsText, std::to_string(newCredits) + " cr");
}

void OnScreenDisplay::EndRaceInfo() {
    SetLabelText(raceCompleteText, kFinished);
    if (!raceController) return;
    JoinRaceTime();
    text.insert(0, "Race Time: ");
    SetLabelText(newCircuitRecordText, text);
}

void OnScreenDisplay::EndRaceInfoNewRecord() {
    if (raceController) {
        JoinRaceTime();
        // Both clock labels take the bare time before the prefix goes into the same buffer:
        // "01:23:45" then becomes "New Record!: 01:23:45".
        SetLabelText(raceTimeText, text);
        SetLabelText(bestRaceTimeText, text);
        text.insert(0, "New Record!: ");
        SetLabelText(newCircuitRecordText, text);
    }
    SetLabelText(raceCompleteText, kFinished);
}

}  // namespace racer
