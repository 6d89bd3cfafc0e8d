#pragma once
// A self-contained computer-driven car that follows one of two waypoint groups: it steers for
// the waypoint ahead, brakes for sharp turns taken fast, backs up for a moment after running
// slowly into something, and is put back on the previous waypoint once it has crawled for
// too long. The circuit selection's previews lap their circuits with it.
//
// On purpose, as the car was tuned with it: Move computes the speed estimate and adds the
// downforce once per wheel (four times per step), and driveBackwards counts the back-up timer
// down once per wheel, so a back-up lasts a quarter of the timer's value.
//
// Limitations: an empty waypoint group leaves the car standing (one log line at start).
#include <array>
#include <random>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class SceneObject;
class RigidBody;
class PhysicsWheel;

class AICar final : public Component {
public:
    std::vector<SceneObject*> path;               ///< the waypoints followed now (not owned)
    SceneObject* pathGroup = nullptr;             ///< editor: first waypoint group; its active descendants (not owned)
    SceneObject* pathGroup2 = nullptr;            ///< editor: second waypoint group (not owned)
    int currentPathObj = 0;                       ///< index in path of the waypoint driven to
    float distFromPath = 20.0f;                   ///< m: a waypoint this near counts as reached
    float maxSteer = 20.0f;                       ///< degrees, steering limit
    float maxTorque = 120.0f;                     ///< N·m per wheel
    float currentSpeed = 0.0f;                    ///< speed estimate from the wheels' spin (see Move)
    float topSpeed = 150.0f;                      ///< no torque at or above this currentSpeed
    SceneObject* breakLights = nullptr;           ///< editor: shown while braking (not owned)
    bool isBreaking = false;                      ///< braking for a turn
    float breakForce = 500.0f;                    ///< N·m per wheel while braking
    std::array<PhysicsWheel*, 4> physicsWheels{}; ///< editor: FL FR RL RR (not owned)
    std::array<SceneObject*, 4> tireMesh{};       ///< editor: visible wheels, same order (not owned)
    bool isRunning = true;                        ///< false while backing up after a collision
    float timer = 1.5f;                           ///< s of game time, back-up countdown (per wheel, see above)
    float resetCarWaitWaypoint = 5.0f;            ///< s of slow time after which the car is put back
    float reseCarWayointtCounter = 0.0f;          ///< s of slow time so far
    Vec3 m_CentreOfMassOffset{0.0f};              ///< editor: body-local centre of mass given at start
    float m_Downforce = 100.0f;                   ///< N per m/s of speed
    float resetTimer = 5.0f;                      ///< s, what timer is reloaded with after a back-up

    void OnStart() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnCollisionBegin(const ContactReport& contact) override;
    void OnCollisionEnd(const ContactReport& contact) override;

    /// path = the active descendants of pathGroup (GetPath) or of pathGroup2 (GetPath2).
    void GetPath();
    void GetPath2();
    /// Steers the front wheels for the waypoint ahead, passes it when near, sets the braking flag.
    void GetSteer();
    /// Motor torque up to topSpeed, or the back-up while not running.
    void Move();
    /// Brake torque and lights while isBreaking.
    void Breaking();
    /// Speed-dependent downforce along the car's down axis.
    void AddDownForce();
    /// Reverse torque while the back-up timer runs.
    void driveBackwards();
    /// Puts a car that has crawled too long back on the previous waypoint.
    void CarWaypointReset();
    /// Every visible wheel onto its physics wheel's world pose.
    void UpdatesMeshesPositionErotation();

    /// Wheel spin as the speed estimate: radius × 6 × rpm × 60 / 1000, rounded (RoundedSpeed).
    static float SpeedEstimate(float radius, float rpm);
    /// To the nearest whole number, halves to the even neighbour: 2.5 -> 2, 3.5 -> 4.
    static float RoundedSpeed(float raw);

private:
    RigidBody* Body() const { return body; }
    void CollectPath(SceneObject* group);
    RigidBody* body = nullptr;
    std::minstd_rand pathChoice{12345u};  // fixed seed: headless runs stay the same run to run
};

/// A minimal directly-driven car: "Horizontal" steers, constant drive torque up to topSpeed,
/// "Jump" brakes (read from the engine's input axes, keyboard and gamepad included).
class Car final : public Component {
public:
    std::array<PhysicsWheel*, 4> physicsWheels{}; ///< editor: FL FR RL RR (not owned)
    std::array<SceneObject*, 4> tireMesh{};       ///< editor: visible wheels (not owned)
    RigidBody* m_carBody = nullptr;               ///< the car's body, found at start (not owned)
    float centerOfMass = 0.05f;                   ///< m above the body's origin
    float currentSpeed = 0.0f;                    ///< speed estimate, as AICar's
    float maxTorque = 120.0f;                     ///< N·m per wheel
    float topSpeed = 120.0f;                      ///< no torque at or above this currentSpeed
    float breakForce = 500.0f;                    ///< N·m per wheel while "Jump" is held
    float sterringControl = 35.0f;                ///< degrees at full "Horizontal"

    void OnStart() override;
    void OnFrame() override { UpdatesMeshesPositionErotation(); }
    void OnFixedStep() override;
    void OnCollisionBegin(const ContactReport& contact) override;
    void OnCollisionEnd(const ContactReport& contact) override;

    /// Every visible wheel onto its physics wheel's world pose.
    void UpdatesMeshesPositionErotation();
};

}  // namespace racer
