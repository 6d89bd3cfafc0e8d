#pragma once
// The race HUD: the start countdown with its sounds, the speedometer, lap and position
// counters, the race and lap clocks with the circuit's records, and the end-of-race panel. It
// also chooses which on-screen control set (steering wheel or arrow buttons) is shown. It
// computes nothing about the race: it reads RaceController, CheckPosition and the countdown of
// GameController, and offers the display operations they call.
//
// Labels refreshed every frame are built into reused buffers and written only when their text
// changes, so a running race allocates nothing here. While the engine draws nothing (headless)
// those labels are written only when read (Label::Text), from the state of that moment.
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ui/Widgets.h"

namespace racer {

class AudioSource;
class Button;
class CarController;
class CheckPosition;
class GameController;
class SceneObject;
class Image;
class Label;
class RaceController;
class WidgetGroup;

class OnScreenDisplay final : public Component, public LabelWriter {
public:
    static constexpr float kSpeedFactor = 3.6f * 2.5f;  ///< displayed speed per m/s (km/h, scaled up for show)

    Label* raceTimeText = nullptr;          ///< editor: race clock (not owned)
    Label* bestRaceTimeText = nullptr;      ///< editor: best race time of the circuit (not owned)
    Label* lapTimeText = nullptr;           ///< editor: lap clock (not owned)
    Label* bestLapTimeText = nullptr;       ///< editor: best lap time of the circuit (not owned)
    Label* countDownText = nullptr;         ///< editor: countdown digits and "GO!" (not owned)
    WidgetGroup* endRaceGroup = nullptr;    ///< editor: the end-of-race panel (not owned)
    Button* nextRaceButton = nullptr;       ///< editor: the panel's next-race button (not owned)
    Image* panelBG = nullptr;               ///< editor: the panel's background image (not owned)
    Label* raceCompleteText = nullptr;      ///< editor: finish message (not owned)
    Label* newCircuitRecordText = nullptr;  ///< editor: race-time or new-record line (not owned)
    Label* totalCreditsTitle = nullptr;     ///< editor: title of the credits lines (not owned)
    Label* currentCreditsText = nullptr;    ///< editor: credits before the race (not owned)
    Label* raceBonusText = nullptr;         ///< editor: credits earned in the race (not owned)
    Label* newCreditsText = nullptr;        ///< editor: credits after the race (not owned)
    Label* speedText = nullptr;             ///< editor: speedometer (not owned)
    Label* lapDisplay = nullptr;            ///< editor: lap counter (not owned)
    Label* positionText = nullptr;          ///< editor: position counter (not owned)
    SceneObject* theCar = nullptr;           ///< the object tagged "Player", found at start (not owned)
    SceneObject* wheelControl = nullptr;     ///< editor: steering-wheel control set, carrying a WidgetGroup (not owned)
    SceneObject* arrowControl = nullptr;     ///< editor: arrow-button control set, carrying a WidgetGroup (not owned)
    WidgetGroup* controlsGroup = nullptr;   ///< the group of the control set in use, chosen at start (not owned)
    GameController* gameController = nullptr;  ///< found at start (not owned)
    RaceController* raceController = nullptr;  ///< found at start (not owned)
    CheckPosition* checkPosition = nullptr;    ///< found at start (not owned)
    AudioSource* soundsPlayer = nullptr;    ///< editor: plays the countdown sounds (not owned)
    std::string countdownClip;              ///< editor: clip name of each digit 3, 2, 1
    std::string startClip;                  ///< editor: clip name of "GO!"
    float currentSpeed = 0.0f;              ///< displayed speed, a whole number
    int controlsSelected = 0;               ///< 0 steering wheel, 1 arrow buttons ("ControlsSelected")
    bool raceStarted = false;               ///< "GO!" has been shown
    bool raceEnded = false;                 ///< set by RaceController at the end of the race
    bool soundPlaying = false;              ///< a countdown digit sound is playing

    void OnStart() override;
    /// Countdown, speedometer, lap and position counters and clocks, every rendered frame.
    void OnFrame() override;
    void OnBecameInactive() override;
    /// The speedometer, lap and position counters and clocks, if a frame has passed since they
    /// were last written (they are read while nothing draws).
    void WriteLabels() override;

    /// Plays a clip once on soundsPlayer, then holds soundPlaying for 1 s of scaled time.
    Routine PlaySound(std::string_view clip);
    /// Clears the countdown text 1 s of scaled time after "GO!".
    Routine CountDownOff();

    /// Lap counter, and the best-lap label after every crossing but the first.
    void LapCountIncrease();
    /// Position counter with its coloured label.
    void PositionUpdate();
    /// Opens the end-of-race panel with the three credits lines (credits before, bonus, after).
    void ShowCreditsEarned(int previousCredits, int bonuscredits, int newCredits);
    /// Finish lines of a race without a new record.
    void EndRaceInfo();
    /// Finish lines of a new best race time; the race time goes into both clock labels.
    void EndRaceInfoNewRecord();

private:
    void UpdateLapDisplay();
    void WriteFrameLabels();
    void LinkFrameLabels(bool link);  // makes this the writer of the per-frame labels, or not
    void ShowSpeed();
    void JoinRaceTime();  // race time strings -> text

    CarController* carController = nullptr;  // on theCar, found at start
    std::string text;                        // reused buffer for per-frame labels
    bool writingOnRead = false;              // this is the writer of the per-frame labels
    bool labelsStale = false;                // a frame has passed since they were written
};

}  // namespace racer
