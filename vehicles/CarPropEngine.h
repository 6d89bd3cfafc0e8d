#pragma once
// The computer-driven opponent: follows its node path, looks ahead with a fan of seven short
// rays, steers, drives up to its speed limit and brakes near obstacles; and recovers on its own
// (reverse drive off barriers, off-circuit and brake-zone speed rules, respawn when slow or
// stuck, a blinking spell without body collisions after each respawn and at the start).
//
// Known limitations, kept on purpose (the opponents' behaviour as the races were set up with it):
// - the saved respawn rotation is the identity (facing world +Z), not the car's heading;
// - "Vamos allá, marcha atrás" is logged every fixed step while reversing;
// - the middle sensor ray starts from the left sensor point, not from the centre, and steers by
//   the world-x sign of the hit surface's normal, not by the side the obstacle is on;
// - re-entering the circuit sets the limit to three times the start limit;
// - an abandoned slow-speed respawn leaves awaitingRespawn set until a blinking spell (or the
//   10 s arming after the start) clears it.
// Choices of this implementation:
// - a ray that meets the car's own body counts as a miss;
// - the next-node respawn wraps its two indices round the path;
// - a slow-speed respawn before any save restores the start rotation (nothing was saved yet);
// - a car without its four wheels or without waypoints logs one line at start and stays idle.
//
// Scene data expected: four physics wheels, visible wheels each with a GeneralRotation, two
// brake-light objects, a path object with waypoints below it, a RigidBody on the car object.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RayRibbon.h"
#include "vehicles/PoseKeeper.h"

namespace racer {

class Collider;
class SceneObject;
class GeneralRotation;
class PhysicsSystem;
class RigidBody;
class PhysicsWheel;

class CarPropEngine final : public Component, public DebugDrawn {
public:
    static constexpr float kWaypointReachDistance = 11.0f;   ///< m: a node closer than this is passed
    static constexpr float kSlowSpeed = 10.0f;               ///< speed units: below it a respawn is asked for
    static constexpr float kSaveSpeed = 40.0f;               ///< speed units: above it the respawn point is saved
    static constexpr float kSteerLimitSpeed = 35.0f;         ///< speed units: above it the steering limit shrinks
    static constexpr float kRespawnSpeed = 30.0f;            ///< speed units given to currentSpeed on a respawn
    static constexpr float kOffCircuitDrag = 0.3f;           ///< body drag off the circuit, 1/s
    static constexpr float kWheelSpinForward = -15.0f;       ///< degrees per step of the visible wheels
    static constexpr float kWheelSpinReverse = 15.0f;        ///< degrees per step of the visible wheels

    // ---- scene fields and public state, in declaration order ----
    SceneObject* path = nullptr;         ///< editor: the path object; the active objects below it are the nodes (not owned)
    float maxSteerAngle = 45.0f;        ///< degrees, current steering limit; rewritten by Drive, ±20 while reversing
    float turnSpeed = 5.0f;             ///< 1/s, rate at which the front wheels approach the target; ±2 while reversing
    PhysicsWheel* wheelFL = nullptr;   ///< editor: front-left physics wheel (not owned)
    PhysicsWheel* wheelFR = nullptr;   ///< editor: front-right physics wheel (not owned)
    PhysicsWheel* wheelRL = nullptr;   ///< editor: rear-left physics wheel (not owned)
    PhysicsWheel* wheelRR = nullptr;   ///< editor: rear-right physics wheel (not owned)
    float maxMotorTorque = 80.0f;       ///< N·m on every wheel while accelerating
    float maxBrakeTorque = 150.0f;      ///< N·m on the two rear wheels while braking
    float currentSpeed = 0.0f;          ///< speed units (1.05 × km/h) from the front-left wheel's spin
    float maxSpeed = 100.0f;            ///< speed units, the current limit (brake zones, off-circuit rules)
    Vec3 centerOfMass{0.0f};            ///< editor: car-local centre of mass given to the body at start, m
    std::vector<SceneObject*> wheels;    ///< editor: visible wheels, each with a GeneralRotation (not owned)
    SceneObject* brakeLight1 = nullptr;  ///< editor: a brake-light object, shown or hidden as a whole (not owned)
    SceneObject* brakeLight2 = nullptr;  ///< editor: the other brake-light object (not owned)
    bool isBraking = false;             ///< an obstacle is close ahead: no torque, rear brakes on
    float sensorLength = 3.0f;          ///< m, length of the long sensor rays
    Vec3 frontSensorPosition{0.0f, 0.2f, 0.5f};  ///< m: z along forward, y along up from the car; x unused
    float frontSideSensorPosition = 0.2f;        ///< m, sideways offset of the right and left sensor points
    float frontSensorAngle = 30.0f;     ///< degrees, yaw of the angled sensor rays
    std::vector<SceneObject*> nodes;     ///< the car's node path, built at start (not owned)
    int currentNode = 0;                ///< index in nodes of the node driven to
    int previousNode = 0;               ///< index of the last node passed (stuck check)
    bool avoiding = false;              ///< the sensors chose the steering target this step
    float targetSteerAngle = 0.0f;      ///< degrees, positive right; the front wheels ease towards it
    float reverseTimer = 1.0f;          ///< s of game time before and while the barrier pause runs
    float reverseDriving = 2.2f;        ///< s of game time of reverse driving left
    float originalDrag = 0.0f;          ///< 1/s, the body's drag at start
    float originalMaxSpeed = 0.0f;      ///< speed units, maxSpeed at start (after "DifficultyIncrease")
    float originalSteerAngle = 0.0f;    ///< degrees, maxSteerAngle at start
    bool isDrivingBackwards = false;    ///< reversing away from a barrier
    float brakeLightsTimer = 0.15f;     ///< s of step time of braking before the brake lights come on
    bool hasCollided = false;           ///< a barrier contact's reverse drive has not ended yet
    bool circuitOut = false;            ///< the car has left the circuit volumes
    Vec3 currentPosition{0.0f};         ///< m, world position of the saved respawn point
    Quat currentRotation{0.0f, 0.0f, 0.0f, 0.0f};  ///< rotation of the saved respawn point; all zero until saved
    float savePositionTimer = 4.0f;     ///< s of real time until the next save is allowed
    int saveCurrentNode = 0;            ///< node driven to after a respawn at the saved point
    float respawnTimer = 4.0f;          ///< s of real time BeginRespawn waits
    bool awaitingRespawn = true;        ///< a respawn is pending or its blinking runs: no new attempts
    float respawnOnStopTimer = 8.0f;    ///< s of real time until the next stuck check
    bool controlsEnabled = false;       ///< editor; switched by the race: when false the car only stops its wheel spin
    std::uint32_t layerMask = 0;        ///< editor: layers the rays ignore; inverted at start into the layers they hit

    void OnStart() override;
    void OnFixedStep() override;
    // Contacts. Trigger volumes (circuit, brake zones) arrive as trigger hooks; solid things
    // (barriers, terrain, other cars) touching the car's body arrive as collision hooks. Both
    // kinds follow the same rules, and the physics reports each pair only one way. Flat ground
    // under the wheels never touches the body (the wheels stand on it by their rays, which
    // report no contacts), so the off-circuit "Terrain" rule fires where the body itself meets
    // terrain; the slow-speed and stuck checks recover a car that merely drives on it.
    void OnTriggerBegin(const ContactReport& contact) override { ContactBegins(contact); }
    void OnTriggerEnd(const ContactReport& contact) override { ContactEnds(contact); }
    void OnTriggerPersist(const ContactReport& contact) override { ContactPersists(contact); }
    void OnCollisionBegin(const ContactReport& contact) override { ContactBegins(contact); }
    void OnCollisionEnd(const ContactReport& contact) override { ContactEnds(contact); }
    void OnCollisionPersist(const ContactReport& contact) override { ContactPersists(contact); }

    // ---- driving cycle ----
    void Sensors();                 ///< the seven-ray obstacle fan: avoiding, isBraking, targetSteerAngle
    void ApplySteer();              ///< steering target towards nodes[currentNode] unless avoiding
    void Drive();                   ///< forward drive: wheel spin, steering limit, speed, motor torque
    void DriveInverse();            ///< reverse drive away from a barrier, used while isDrivingBackwards
    void CheckWaypointDistance();   ///< passes the node driven to within 11 m, wrapping to node 0
    void Braking();                 ///< rear brakes and brake lights while isBraking
    void LerpToSteerAngle();        ///< eases both front wheels towards targetSteerAngle
    void SavePosition();            ///< remembers the respawn point (identity rotation on purpose)

    // ---- timed routines ----
    Routine BeginReverseDriving();    ///< barrier pause, then switches to reverse driving
    Routine BeginRespawn();           ///< waits 4 s of real time, respawns at the saved point if still slow
    Routine BeginRespawnAtNextNode(); ///< puts the car on the next node facing the one after
    Routine ActivateRespawn();        ///< arms the slow-speed respawn 10 s of real time after the start
    Routine BeginBlinking();          ///< flickers with body colliders off and gravity off for 1.2 s

    // ---- debug drawing (the rays layer) ----
    std::uint32_t DebugDrawLayerOf() const override { return kDebugDrawRays; }
    /// The last step's sensor rays: red to what they hit, green at full length when they missed.
    void DrawDebug(DebugDraw& draw) override;

private:
    // The lists of one blinking spell. Spells overlap (a stuck respawn during a respawn's
    // blinking), so each has its own; they are kept and reused so a respawn does not grow the
    // heap once warm.
    struct BlinkSpell {
        std::vector<Collider*> colliders;
        std::vector<SceneObject*> objects;
        std::vector<Component*> meshes;  // the mesh renderers among objects' components
        bool inUse = false;
    };
    // Routines hold their spell by reference: a deque keeps it in place as others are added.
    // A copy of the car (a template copied) starts with none: the lists name the original's parts.
    struct BlinkSpells {
        std::deque<BlinkSpell> spells;
        int live = 0;  // body colliders and gravity come back when the last one ends
        BlinkSpells() = default;
        BlinkSpells(const BlinkSpells&) {}
        BlinkSpells& operator=(const BlinkSpells&) { return *this; }
    };
    BlinkSpell& TakeBlinkSpell();
    void EndBlinkSpell(BlinkSpell& spell);

    static constexpr float kReverseSteerBonus = 20.0f; // degrees of extra lock while reversing
    static constexpr float kReverseTurnBonus = 2.0f;

    /// Slow speed, periodic save of the respawn point, stuck check; after each driving step.
    void RecoveryChecks();
    void ContactBegins(const ContactReport& contact);
    void ContactEnds(const ContactReport& contact);
    void ContactPersists(const ContactReport& contact);

    enum class HitKind { None, Ignored, Terrain, Obstacle };
    struct SensorHit;
    /// Casts one sensor ray; remembers it for debug drawing while the rays layer is on.
    HitKind CastSensor(const Vec3& start, const Vec3& direction, float length, RayHint& where, SensorHit& hit);
    HitKind CastSensorRay(const Vec3& start, const Vec3& direction, float length, RayHint& where,
                          SensorHit& hit) const;
    RayHint sensorHints[2];  // right and left sensors: where on the circuit their rays were last step
    RayTargets sensorTargets;  // what this step's fan of sensor rays could hit, gathered once
    void ObstacleSeen(const Vec3& start, const SensorHit& hit);
    void BrakingCheck(float hitDistance);
    void SetWheelSpin(float degreesPerStep);
    void SetMotorTorque(float torque);
    void SetBrakeLights(bool shown);
    static void SetMeshesShown(const BlinkSpell& spell, bool shown);
    void PlaceCar(const Vec3& position, const Quat& rotation);
    bool HasWheels() const { return wheelFL && wheelFR && wheelRL && wheelRR; }

    RigidBody* body = nullptr;                 // the car's rigid body, found at start
    PhysicsSystem* physics = nullptr;          // the scene's physics, for the sensor rays
    std::vector<GeneralRotation*> wheelSpins;  // one per entry of wheels that has one, found at start
    Quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};  // rotation at start: the respawn before any save
    bool canDrive = false;                     // wheels and nodes present (checked once at start)
    PoseKeeper pose;                           // a blown-up simulation respawns the car
    // The blinking spells of this car (see BlinkSpell above).
    BlinkSpells blinkSpells;
    // The angled and wide rays' directions in car space, made again only when
    // frontSensorAngle changes (four sines and cosines a step otherwise).
    float sensorAngleUsed = 0.0f;
    Vec3 angledRight{kForward}, angledLeft{kForward}, wideRight{kForward}, wideLeft{kForward};
    // The rays of the last step, kept only while debug drawing shows them (no cost otherwise).
    struct DrawnRay {
        Vec3 from{0.0f};
        Vec3 to{0.0f};
        bool hit = false;
    };
    std::array<DrawnRay, 8> drawnRays{};
    int drawnRayCount = 0;
    bool drawingRays = false;
};

}  // namespace racer
