/*
 * Turns trigger exits into laps and a target node, and periodic distance tests into a race
 * position. OnTriggerEnd only records a crossing and moves currentNode; OnFrame then resolves the
 * node, counts a waiting lap and, when the timer has run out, calls PositionControl. The two sides
 * share nodePassed: a crossing sets it, further crossings are ignored while it is set, and the
 * position check clears it. OnStart has to come first, since it builds the node list and the
 * opponent arrays the others index.
 */
#include "race/CheckPosition.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "race/EndOfRaceHook.h"
#include "race/OnScreenDisplay.h"
#include "race/RaceController.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/CarPropEngine.h"

namespace racer {

void CheckPosition::OnStart() {
    raceController = Scene().Find<RaceController>();
    onScreenDisplay = Scene().Find<OnScreenDisplay>();
    inGameAds = Scene().Find<EndOfRaceHook>();
    if (!raceController) Log("CheckPosition on \"" + Object().Name() + "\": no RaceController in the scene");

    aiCars.clear();
    Scene().FindAllWithTag("Enemy", aiCars);

    path = Scene().FindWithTag("PlayerPath");
    nodes.clear();
    if (path) path->CollectActiveDescendants(nodes);
    if (nodes.empty()) Log("CheckPosition on \"" + Object().Name() + "\": no node below an object tagged \"PlayerPath\"");

    // Slots stay in place even when a lookup yields null, so one index i serves aiCars,
    // aiPositions and aiDrivers alike.
    aiPositions.assign(aiCars.size(), nullptr);
    aiDrivers.assign(aiCars.size(), nullptr);
    for (std::size_t i = 0; i < aiCars.size(); ++i) {
        aiPositions[i] = aiCars[i]->GetComponent<AIPositionController>();
        aiDrivers[i] = aiCars[i]->GetComponent<CarPropEngine>();
        if (!aiPositions[i] || !aiDrivers[i])
            Log("CheckPosition: opponent \"" + aiCars[i]->Name() +
                "\" lacks an AIPositionController or a CarPropEngine; left out of the position check");
        // This adds to the current value, so a second run of OnStart would raise the speed again.
        if (aiDrivers[i]) aiDrivers[i]->maxSpeed += extraSpeedForAICars;
    }

    // The player starts last: with five opponents both values are 6. Each mark set later takes one
    // off and each mark cleared gives it back, which keeps position within 1..6.
    totalCarsInRace = static_cast<int>(aiCars.size()) + 1;
    position = totalCarsInRace;
}

void CheckPosition::OnTriggerEnd(const ContactReport& contact) {
    const std::string_view tag = contact.OtherTag();
    // The start line sets the target to node 1 whatever it was before, so a missed checkpoint does
    // not shift the next lap.
    if (tag == "StartTrigger" && !nodePassed) {
        nodePassed = true;
        hasIncreasedLap = true;
        currentNode = 1;
    }
    if (tag == "CheckPoint" && !nodePassed) {
        nodePassed = true;
        const int last = static_cast<int>(nodes.size()) - 1;
        // With eight nodes last is 7, so 6 goes to 7 and 7 wraps to 0. An empty path gives last =
        // -1 and the index stays 0.
        currentNode = currentNode >= last ? 0 : currentNode + 1;
    }
}

void CheckPosition::OnFrame() {
    // A path shorter than the start trigger's node 1 leaves no target rather than a bad index.
    currentNodeGO = currentNode >= 0 && currentNode < static_cast<int>(nodes.size())
                        ? nodes[static_cast<std::size_t>(currentNode)]
                        : nullptr;

    // Runs before the position check so that a check in the same frame already compares the new
    // lap number.
    if (hasIncreasedLap) {
        hasIncreasedLap = false;
        // After the end the car coasts on in slow motion; another pass of the start line must
        // not count a lap, close a zero-second "lap" into the record or end the race twice.
        if (!isRaceOver) CountLap();
    }

    checkPositionTimer -= Time().FrameDelta();
    if (checkPositionTimer < 0.0f && !isCheckingPosition) {
        isCheckingPosition = true;
        PositionControl();
    }
}

void CheckPosition::CountLap() {
    if (!raceController) return;
    raceController->currentLap += 1;
    raceController->ResetLapTimer();
    if (onScreenDisplay) onScreenDisplay->LapCountIncrease();
    // With three laps, the crossing that raises currentLap to 4 ends the race and puts it back to
    // 3. Both completion flags are set before the race is ended, so the code called there already
    // sees them.
    if (raceController->currentLap > raceController->laps) {
        raceController->currentLap = raceController->laps;
        isRaceOver = true;
        raceController->raceCompleted = true;
        // The ad component's hook ends the race; without one the race still has to end.
        if (inGameAds) inGameAds->EndRaceAd();
        else raceController->EndRace();
    }
    if (!raceController->startClock) raceController->startClock = true;
}

void CheckPosition::PositionControl() {
    // Cleared even when there is no target node; otherwise the next crossing would be ignored.
    nodePassed = false;
    const int playerLap = raceController ? raceController->currentLap : 0;
    if (currentNodeGO) {
        const Vec3 player = Object().Position();
        const Vec3 target = currentNodeGO->Position();
        for (std::size_t i = 0; i < aiCars.size(); ++i) {
            AIPositionController* a = aiPositions[i];
            const CarPropEngine* e = aiDrivers[i];
            if (!a || !e) continue;
            const Vec3 opponent = aiCars[i]->Position();
            aiCarNodeDistance = glm::distance(opponent, target);
            nodeDistance = glm::distance(player, target);

            // Lap and node must not be behind the opponent's before distances count. For example,
            // 10 m from player to node, 14 m from opponent to node and 5 m between the cars sets
            // the mark; 12 m between them does not.
            if (!a->wasSurpassed && playerLap >= a->currentAILap && currentNode >= e->currentNode) {
                // Overtaken: the opponent is nearer to the player than the target is, and the
                // player is nearer to the target than the opponent.
                if (glm::distance(player, opponent) < nodeDistance && nodeDistance < aiCarNodeDistance) {
                    a->wasSurpassed = true;
                    position -= 1;
                }
            } else if (a->wasSurpassed && a->currentAILap >= playerLap && e->currentNode >= currentNode &&
                       nodeDistance > aiCarNodeDistance) {
                // No closeness between the cars is asked for here, and equal distances to the node
                // change nothing in either direction.
                a->wasSurpassed = false;
                position += 1;
            }
        }
    }
    isCheckingPosition = false;
    if (onScreenDisplay) onScreenDisplay->PositionUpdate();
    // Restarts from the full interval, so a timer that ran to -0.01 does not shorten the next
    // wait.
    checkPositionTimer = kCheckInterval;
}

}  // namespace racer
