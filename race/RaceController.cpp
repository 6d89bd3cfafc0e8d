#include "race/RaceController.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/store/Store.h"
#include "race/CheckPosition.h"
#include "race/EarningsController.h"
#include "race/OnScreenDisplay.h"
#include "state/Circuits.h"
#include "state/SavedStateKeys.h"
#include "state/TimeStrings.h"
#include "vehicles/CarController.h"
#include "vehicles/CarNumber.h"
#include "vehicles/CarPropEngine.h"

namespace racer {

namespace {

constexpr float kEndOfRaceTimeScale = 0.02f;  // slow motion behind the end-of-race panel

void SetTimeStrings(float seconds, std::string& minutes, std::string& secs, std::string& hundredths) {
    FormatTime(seconds, minutes, secs, hundredths);
}

}  // namespace

void RaceController::OnFirstInit() {
    // The circuit is built next, without physics; the physics system (Bullet's pools, page
    // faults mostly) is made meanwhile on a set-up thread, ready for the first car.
    Scene().PrepareSystem<PhysicsSystem>();
    // A race of no laps would end at the first start-line crossing with a 0 s race record.
    if (laps < 1) {
        Log("RaceController: laps " + std::to_string(laps) + " is not a race; racing 3 laps");
        laps = 3;
    }
    currentLevel = SavedState().GetInt(kLevelChosen, kDefaultLevelChosen);
    activeCar = SavedState().GetInt(kActiveCar);

    // A damaged or older store may hold values the writers never store; a race without a road
    // or a car would be a dead scene, so fall back to the first circuit and the first car.
    if (!IsValidCircuit(currentLevel)) {
        Log("RaceController: stored \"LevelChosen\" " + std::to_string(currentLevel) +
            " is not a circuit number (1 to 3); racing circuit 1");
        currentLevel = kFirstCircuit;
    }
    const bool carKnown = activeCar >= 0 && activeCar < static_cast<int>(playerCars.size()) &&
                          playerCars[static_cast<std::size_t>(activeCar)] != nullptr;
    if (!carKnown && !playerCars.empty()) {
        Log("RaceController: stored \"ActiveCar\" " + std::to_string(activeCar) + " names no entry of playerCars (" +
            std::to_string(playerCars.size()) + " templates); racing car index 0");
        activeCar = 0;
    }

    // Only a damaged store names a car the player does not own (the showroom stores owned cars
    // only); racing it would give a car never bought. Car number 1 is owned without a key.
    if (activeCar > 0 && activeCar < static_cast<int>(playerCars.size()) && playerCars[static_cast<std::size_t>(activeCar)]) {
        const CarNumber* number = playerCars[static_cast<std::size_t>(activeCar)]->GetComponent<CarNumber>();
        if (number && number->carNumber != kFirstOwnedCarNumber &&
            SavedState().GetInt(OwnedCarNumberKey(number->carNumber)) == 0) {
            Log("RaceController: stored \"ActiveCar\" " + std::to_string(activeCar) + " is car number " +
                std::to_string(number->carNumber) + ", which is not owned; racing car index 0");
            activeCar = 0;
        }
    }

    bestLapTime = SavedState().GetFloat(BestLapTimeKey(currentLevel));
    bestRaceTime = SavedState().GetFloat(BestRaceTimeKey(currentLevel));

    // Road 1, road 2, road 3, in that order: only the chosen one stays on.
    SceneObject* roads[] = {Road1, Road2, Road3};
    for (int n = kFirstCircuit; n <= kLastCircuit; ++n) {
        SceneObject* road = roads[n - kFirstCircuit];
        if (road) road->SetActive(n == currentLevel);
        else Log("RaceController: Road" + std::to_string(n) + " is not set");
    }
    // A road is built when first shown, and the first-initialisation pass reaches it only after
    // this set-up; the start point below is part of it, so have it built now.
    if (SceneObject* road = roads[currentLevel - kFirstCircuit]) road->BuildPendingContent();
    PlaceCar(currentLevel);

    FindPartners();
    UpdateBestLapStrings();
    UpdateBestRaceStrings(bestRaceTime);
}

SceneObject* RaceController::StartPointOf(int circuit) const {
    switch (circuit) {
    case 1: return level1StartPosition;
    case 2: return level2StartPosition;
    case 3: return level3StartPosition;
    default: return nullptr;
    }
}

void RaceController::PlaceCar(int circuit) {
    if (activeCar < 0 || activeCar >= static_cast<int>(playerCars.size()) ||
        !playerCars[static_cast<std::size_t>(activeCar)]) {
        Log("RaceController: no player car template at index " + std::to_string(activeCar) + "; no car placed");
        return;
    }
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    if (SceneObject* start = StartPointOf(circuit)) {
        position = start->Position();
        rotation = start->Rotation();
    } else {
        Log("RaceController: level" + std::to_string(circuit) + "StartPosition is not set; car placed at the origin");
    }
    PlayerCar = &Scene().CopyTemplate(*playerCars[static_cast<std::size_t>(activeCar)], position, rotation);
    // The templates may be kept switched off in the scene; the race car always drives.
    PlayerCar->SetActive(true);
}

void RaceController::FindPartners() {
    onScreenDisplay = Scene().Find<OnScreenDisplay>();
    SceneObject* player = Scene().FindWithTag("Player");
    carController = player ? player->GetComponent<CarController>() : nullptr;
    carAIControl.clear();
    Scene().FindAll(carAIControl);  // active ones only: after the roads were switched
    earningsController = Scene().Find<EarningsController>();
    checkPosition = Scene().Find<CheckPosition>();

    if (!onScreenDisplay) Log("RaceController: no OnScreenDisplay in the scene");
    if (!carController) Log("RaceController: no CarController on an object tagged \"Player\"");
    if (!earningsController) Log("RaceController: no EarningsController in the scene");
    if (!checkPosition) Log("RaceController: no CheckPosition in the scene");
}

void RaceController::UpdateBestLapStrings() {
    SetTimeStrings(bestLapTime, bestLapMinutes, bestLapSeconds, bestLapMiliseconds);
}

void RaceController::UpdateBestRaceStrings(float seconds) {
    SetTimeStrings(seconds, bestMinutes, bestSeconds, bestMiliseconds);
}

void RaceController::OnFixedStep() {
    if (raceCompleted || !startClock) return;
    // Real seconds, not game seconds: the race runs at time scale 1.75, the clocks show the
    // time a person waited.
    const float realStep = Time().FixedRealDelta();
    raceTime += realStep;
    SetTimeStrings(raceTime, raceMinutes, raceSeconds, raceMiliseconds);
    lapTime += realStep;
    SetTimeStrings(lapTime, lapMinutes, lapSeconds, lapMiliseconds);
}

void RaceController::ResetLapTimer() {
    // currentLap is 1 at the first crossing, where no lap has been driven.
    if ((lapTime < bestLapTime || bestLapTime == 0.0f) && currentLap > 1) {
        bestLapTime = lapTime;
        SavedState().SetFloat(BestLapTimeKey(currentLevel), bestLapTime);
        UpdateBestLapStrings();
    }
    lapTime = 0.0f;
}

void RaceController::EndRace() {
    Engine().Settings().audioPaused = true;
    MutableTime().SetTimeScale(kEndOfRaceTimeScale);
    if (carController) carController->controlsEnabled = false;
    for (CarPropEngine* driver : carAIControl)
        if (driver) driver->controlsEnabled = false;
    if (onScreenDisplay) onScreenDisplay->raceEnded = true;
    if (earningsController) earningsController->RaceEarnings();
    raceWon = checkPosition && checkPosition->position == 1;

    // The record does not depend on the place: a last place that beats the time is a record.
    if (raceTime < bestRaceTime || bestRaceTime <= kNoRaceRecordAtOrBelow) {
        UpdateBestRaceStrings(raceTime);
        SavedState().SetFloat(BestRaceTimeKey(currentLevel), raceTime);
        if (onScreenDisplay) onScreenDisplay->EndRaceInfoNewRecord();
    } else if (onScreenDisplay) {
        onScreenDisplay->EndRaceInfo();
    }
}

}  // namespace racer
