#pragma once
// Follows the player along the player's node path through the circuit's trigger volumes,
// counts the laps, starts the race clocks, detects the end of the race and estimates the
// player's position with a cheap periodic test. Part of every player car template.
//
// The position is not a full ranking: each opponent carries one mark ("passed by the player"),
// set and cleared by two local tests of lap numbers, target nodes and distances to the
// player's target node; position = cars in the race - marked opponents.
//
// Known limitations, kept on purpose: at most one trigger crossing is taken per position-check
// interval (0.2 s of scaled time), and the direction of travel is not tested.
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class AIPositionController;
class CarPropEngine;
class EndOfRaceHook;
class SceneObject;
class OnScreenDisplay;
class RaceController;

class CheckPosition final : public Component {
public:
    static constexpr float kCheckInterval = 0.2f;  ///< seconds of scaled time between position checks

    SceneObject* path = nullptr;                ///< the object tagged "PlayerPath", found at start (not owned)
    RaceController* raceController = nullptr;  ///< found at start (not owned)
    OnScreenDisplay* onScreenDisplay = nullptr;///< found at start (not owned)
    EndOfRaceHook* inGameAds = nullptr;        ///< the race's ad component, whose hook ends the race (not owned)
    std::vector<SceneObject*> aiCars;           ///< every active object tagged "Enemy", found at start (not owned)
    float extraSpeedForAICars = 0.0f;          ///< editor: speed units added to every opponent's maxSpeed at start
    int totalCarsInRace = 0;                   ///< opponents + 1
    int position = 0;                          ///< the player's race position, 1 = leading
    float checkPositionTimer = 1.0f;           ///< seconds of scaled time to the next position check
    float nodeDistance = 0.0f;                 ///< m, player to the player's target node, at the last test
    float aiCarNodeDistance = 0.0f;            ///< m, opponent under test to the player's target node
    bool isCheckingPosition = false;           ///< a position check runs
    bool hasIncreasedLap = false;              ///< a start-line crossing waits to be counted
    SceneObject* currentNodeGO = nullptr;       ///< nodes[currentNode] (not owned)
    std::vector<SceneObject*> nodes;            ///< the player's node path, built at start (not owned)
    int currentNode = 0;                       ///< index in nodes of the node the player heads for
    bool isRaceOver = false;                   ///< the race is over
    bool nodePassed = false;                   ///< a crossing was taken since the last position check

    void OnStart() override;
    /// Lap counting (every frame) and the countdown to the next position check.
    void OnFrame() override;
    /// The player's car left a trigger volume: the start line or a checkpoint.
    void OnTriggerEnd(const ContactReport& contact) override;

    /// The position check: marks opponents the player has passed and clears the marks of those
    /// that passed back, then refreshes the HUD's position.
    void PositionControl();

private:
    void CountLap();

    // The opponents' position controllers and drivers, parallel to aiCars (null where the
    // opponent lacks one); found once at start so the check does no lookups.
    std::vector<AIPositionController*> aiPositions;
    std::vector<CarPropEngine*> aiDrivers;
};

}  // namespace racer
