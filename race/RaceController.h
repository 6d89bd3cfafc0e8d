#pragma once
// The race scene's central component. When the scene loads it sets the race up for the chosen
// circuit (road switched on, a copy of the chosen car at the circuit's start point, records
// read); during the race it runs the race and lap clocks on real time and their strings; it
// closes laps (best-lap record) and ends the race (best-race record, credits, panels).
//
// One per race scene. CheckPosition writes currentLap, startClock and raceCompleted.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class CarController;
class CarPropEngine;
class CheckPosition;
class EarningsController;
class SceneObject;
class OnScreenDisplay;

class RaceController final : public Component {
public:
    int activeCar = 0;                         ///< car index raced with ("ActiveCar"), 0-based
    SceneObject* level1StartPosition = nullptr; ///< editor: start point of circuit 1 (not owned)
    SceneObject* level2StartPosition = nullptr; ///< editor: start point of circuit 2 (not owned)
    SceneObject* level3StartPosition = nullptr; ///< editor: start point of circuit 3 (not owned)
    SceneObject* Road1 = nullptr;               ///< editor: road of circuit 1; active only on circuit 1 (not owned)
    SceneObject* Road2 = nullptr;               ///< editor: road of circuit 2 (not owned)
    SceneObject* Road3 = nullptr;               ///< editor: road of circuit 3 (not owned)
    std::vector<SceneObject*> playerCars;       ///< editor: player car templates by car index, showroom order (not owned)
    int laps = 3;                              ///< laps of a race, >= 1
    int currentLap = 0;                        ///< 0 before the first start-line crossing, then 1..laps
    float raceTime = 0.0f;                     ///< race clock, seconds of real time
    float bestRaceTime = 0.0f;                 ///< stored best race time of the circuit, seconds; 0 = none
    float lapTime = 0.0f;                      ///< lap clock, seconds of real time
    float bestLapTime = 0.0f;                  ///< best lap of the circuit (stored or this race), seconds; 0 = none
    std::string lapMinutes, lapSeconds, lapMiliseconds;            ///< time strings of lapTime
    std::string bestLapMinutes, bestLapSeconds, bestLapMiliseconds; ///< time strings of bestLapTime
    std::string raceMinutes, raceSeconds, raceMiliseconds;          ///< time strings of raceTime
    std::string bestMinutes, bestSeconds, bestMiliseconds;          ///< time strings of the best race time
    bool raceCompleted = false;                ///< the last lap is finished; both clocks stopped
    bool raceWon = false;                      ///< the player finished first (set at the end of the race)
    bool startClock = false;                   ///< the clocks run (from the first start-line crossing)
    OnScreenDisplay* onScreenDisplay = nullptr;      ///< the race HUD, found at set-up (not owned)
    CarController* carController = nullptr;          ///< the player's car controller, found at set-up (not owned)
    std::vector<CarPropEngine*> carAIControl;        ///< every active opponent driver, found at set-up (not owned)
    EarningsController* earningsController = nullptr; ///< found at set-up (not owned)
    CheckPosition* checkPosition = nullptr;          ///< the tracker on the placed car, found at set-up (not owned)
    SceneObject* PlayerCar = nullptr;                 ///< the copy of the chosen car placed at set-up (the scene owns it)
    int currentLevel = 0;                            ///< circuit number of this race, 1..3

    /// Race set-up, in the first-initialisation pass so that every start step finds the chosen
    /// road switched on and the player's car placed.
    void OnFirstInit() override;
    /// Clock step: while the clocks run, both advance by the real duration of the fixed step.
    void OnFixedStep() override;

    /// Closes the lap just driven: a lap after the first crossing that beats the best lap (or
    /// the first one when there is none) becomes the record and is stored; the lap clock restarts.
    void ResetLapTimer();
    /// The end-of-race sequence: audio paused, slow motion, every car's controls off, the bonus
    /// paid, then the race record check and the finish lines of the panel.
    void EndRace();

private:
    SceneObject* StartPointOf(int circuit) const;
    void PlaceCar(int circuit);
    void FindPartners();
    void UpdateBestLapStrings();
    void UpdateBestRaceStrings(float seconds);
};

}  // namespace racer
