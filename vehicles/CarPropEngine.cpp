#include "vehicles/CarPropEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/effects/DebugDraw.h"
#include "platform/effects/MaterialSlots.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/MaxSpeedLimiter.h"

namespace racer {

namespace {

// Speed from the front-left wheel: radius (m) × factor × rpm × 60 / 1000. Forwards the factor is
// 2.1 π, reversing 3.6 π: they differ on purpose, the speed limits and recovery thresholds are
// set in these units (forwards 1.05 × km/h).
constexpr float kForwardSpeedFactor = 6.5973444f;
constexpr float kReverseSpeedFactor = 11.309733f;

constexpr float kAvoidSide = 0.2f;        // share of the steering limit for a side obstacle
constexpr float kAvoidLeftWide = 0.25f;   // the wide left ray pushes a little harder than the right
constexpr float kAvoidAhead = 0.5f;       // share for an obstacle straight ahead
constexpr float kWideRayAngleFactor = 5.0f;
constexpr float kWideRayLengthFactor = 0.25f;
constexpr float kBrakeLightsDelay = 0.15f;  // s of step time
constexpr float kBrakingSpeed = 2.0f;       // at or below it Braking only stops the wheel spin
constexpr float kReverseSteerBonus = 20.0f; // degrees of extra lock while reversing
constexpr float kReverseTurnBonus = 2.0f;
constexpr float kBarrierPause = 1.0f;       // s of game time, reverseTimer on a barrier contact
constexpr float kReverseAfter = 0.5f;       // reverseTimer at which reversing begins
constexpr float kReverseDuration = 2.2f;    // s of game time of reverse driving
constexpr float kRespawnWait = 4.0f;        // s of real time
constexpr float kSaveInterval = 4.0f;       // s of real time
constexpr float kStuckPeriod = 8.0f;        // s of real time
constexpr int kStuckMinNode = 3;            // no stuck respawn just after the lap wraps to node 0
constexpr float kArmingDelay = 10.0f;       // s of real time
constexpr float kBlinkHalfPeriod = 0.1f;    // s of game time
constexpr int kBlinkCount = 6;
constexpr float kProtectionAfterBlink = 3.0f;  // s of real time

bool IsZero(const Quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f; }

// One decimal, and no "-0.0" for a coordinate that rounds to zero.
float ForPrinting(float v) { return std::fabs(v) < 0.05f ? 0.0f : v; }

}  // namespace

struct CarPropEngine::SensorHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// ---------------------------------------------------------------------------------------------
// Set-up

void CarPropEngine::OnStart() {
    SceneObject& car = Object();

    maxSpeed += SavedState().GetFloat(kDifficultyIncrease);
    // The editor lists the layers to ignore; the rays want the layers they may hit.
    layerMask = ~layerMask;
    currentPosition = car.Position();
    startRotation = car.Rotation();

    physics = &Scene().System<PhysicsSystem>();
    body = car.GetComponent<RigidBody>();
    if (!body && wheelFL) body = wheelFL->AttachedRigidBody();
    if (!body) Log("CarPropEngine on \"" + car.Name() + "\": no RigidBody on the car");

    wheelSpins.clear();
    wheelSpins.reserve(wheels.size());
    for (SceneObject* wheel : wheels) {
        GeneralRotation* spin = wheel ? wheel->GetComponent<GeneralRotation>() : nullptr;
        if (spin) wheelSpins.push_back(spin);
        else Log("CarPropEngine on \"" + car.Name() + "\": a wheels entry has no GeneralRotation");
    }

    StartRoutine(BeginBlinking());
    SetBrakeLights(false);

    if (body) {
        body->SetCenterOfMass(centerOfMass);
        originalDrag = body->Drag();
    }
    originalMaxSpeed = maxSpeed;
    originalSteerAngle = maxSteerAngle;

    nodes.clear();
    if (path) path->CollectActiveDescendants(nodes);

    canDrive = true;
    if (!HasWheels()) {
        Log("CarPropEngine on \"" + car.Name() + "\": wheelFL, wheelFR, wheelRL and wheelRR must all be set; the car will not drive");
        canDrive = false;
    }
    if (nodes.empty()) {
        Log("CarPropEngine on \"" + car.Name() + "\": its path has no waypoints; the car will not drive");
        canDrive = false;
    }

    StartRoutine(ActivateRespawn());
}

// ---------------------------------------------------------------------------------------------
// Driving cycle

void CarPropEngine::OnFixedStep() {
    if (!controlsEnabled) {
        SetWheelSpin(0.0f);
        return;
    }
    if (!canDrive) return;  // reported once at start

    Sensors();
    ApplySteer();
    if (isDrivingBackwards) DriveInverse();
    else Drive();
    CheckWaypointDistance();
    Braking();
    LerpToSteerAngle();

    // Recovery checks, in this order: slow speed, periodic save, stuck.
    if (currentSpeed < kSlowSpeed && !awaitingRespawn) {
        awaitingRespawn = true;
        StartRoutine(BeginRespawn());
    }

    const float realStep = Time().FixedRealDelta();
    savePositionTimer -= realStep;
    // A failed condition keeps the timer below 0, so the save happens as soon as it holds.
    if (savePositionTimer < 0.0f && !circuitOut && currentSpeed > kSaveSpeed) {
        SavePosition();
        savePositionTimer = kSaveInterval;
    }

    respawnOnStopTimer -= realStep;
    if (respawnOnStopTimer < 0.0f) {
        respawnOnStopTimer = kStuckPeriod;
        // Passing a node sets previousNode to currentNode - 1, so this overtakes currentNode only
        // after a whole period without progress.
        ++previousNode;
        if (previousNode > currentNode && currentNode >= kStuckMinNode) {
            previousNode = currentNode - 1;
            StartRoutine(BeginRespawnAtNextNode());
        }
    }
}

CarPropEngine::HitKind CarPropEngine::CastSensor(const Vec3& start, const Vec3& direction, float length,
                                                 SensorHit& hit) const {
    SceneRaycastHit result;
    // The wide rays reach back past the nose and through the car's own body: its colliders are
    // looked through, so what lies beside the car is still seen.
    if (!physics->Raycast(start, direction, length, layerMask, result, body)) return HitKind::None;
    // Any other part of the car itself (a collider not on its body) is never an obstacle either.
    for (const SceneObject* o = result.object; o; o = o->Parent())
        if (o == &Object()) return HitKind::None;
    hit.point = result.point;
    hit.normal = result.normal;
    hit.distance = result.distance;
    const std::string_view tag = result.Tag();
    if (tag == "Circuit") return HitKind::Ignored;
    if (tag == "Terrain") return HitKind::Terrain;
    return HitKind::Obstacle;
}

void CarPropEngine::ObstacleSeen(const Vec3& start, const SensorHit& hit) {
    avoiding = true;
    if (sensorDraw) sensorDraw->DrawLine(start, hit.point);
}

void CarPropEngine::BrakingCheck(float hitDistance) {
    if (!isDrivingBackwards && currentSpeed > kSlowSpeed && hitDistance < sensorLength / 3.0f) isBraking = true;
}

void CarPropEngine::Sensors() {
    const SceneObject& car = Object();
    const Quat rotation = car.Rotation();
    const Vec3 forward = rotation * kForward;
    const Vec3 right = rotation * kRight;
    const Vec3 up = rotation * kUp;
    // The rays turned about the car's up axis: yaw in car space, then into world axes.
    if (frontSensorAngle != sensorAngleUsed) {
        sensorAngleUsed = frontSensorAngle;
        angledRight = QuatFromYaw(frontSensorAngle) * kForward;
        angledLeft = QuatFromYaw(-frontSensorAngle) * kForward;
        wideRight = QuatFromYaw(kWideRayAngleFactor * frontSensorAngle) * kForward;
        wideLeft = QuatFromYaw(-kWideRayAngleFactor * frontSensorAngle) * kForward;
    }

    const Vec3 origin = car.Position() + forward * frontSensorPosition.z + up * frontSensorPosition.y;
    avoiding = false;
    isBraking = false;
    float avoid = 0.0f;
    SensorHit hit;

    // Right side: straight, then angled, then wide and short.
    const Vec3 rightStart = origin + right * frontSideSensorPosition;
    HitKind kind = CastSensor(rightStart, forward, sensorLength, hit);
    if (kind == HitKind::None) kind = CastSensor(rightStart, rotation * angledRight, sensorLength, hit);
    if (kind != HitKind::None) {
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(rightStart, hit);
            avoid = -kAvoidSide;
            BrakingCheck(hit.distance);
        }
    } else {
        kind = CastSensor(rightStart, rotation * wideRight, kWideRayLengthFactor * sensorLength, hit);
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(rightStart, hit);
            avoid = -kAvoidSide;
        }
    }

    // Left side, mirrored; its effects add to the right side's.
    const Vec3 leftStart = rightStart - right * (2.0f * frontSideSensorPosition);
    kind = CastSensor(leftStart, forward, sensorLength, hit);
    // The middle ray below is this very ray (same start, direction and length, same step).
    const HitKind aheadKind = kind;
    const SensorHit aheadHit = hit;
    if (kind == HitKind::None) kind = CastSensor(leftStart, rotation * angledLeft, sensorLength, hit);
    if (kind != HitKind::None) {
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(leftStart, hit);
            avoid += kAvoidSide;
            BrakingCheck(hit.distance);
        }
    } else {
        kind = CastSensor(leftStart, rotation * wideLeft, kWideRayLengthFactor * sensorLength, hit);
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(leftStart, hit);
            avoid += kAvoidLeftWide;
        }
    }

    // Middle ray. It starts from the left point on purpose (the tuning relies on it), so it sees
    // what L1 sees, and L1's result is taken rather than cast again; its verdict replaces the
    // sum so far.
    kind = aheadKind;
    hit = aheadHit;
    if (kind == HitKind::Terrain) {
        avoiding = false;
        return;
    }
    if (kind == HitKind::Obstacle) {
        ObstacleSeen(leftStart, hit);
        avoid = hit.normal.x < 0.0f ? -kAvoidAhead : kAvoidAhead;
        BrakingCheck(hit.distance);
    }

    if (avoiding) targetSteerAngle = avoid * maxSteerAngle;
}

void CarPropEngine::ApplySteer() {
    if (avoiding) return;
    if (currentNode < 0 || currentNode >= static_cast<int>(nodes.size()) || !nodes[currentNode]) return;
    const Vec3 local = Object().InverseTransformPoint(nodes[currentNode]->Position());
    const float distance = glm::length(local);
    if (!(distance > 0.0f)) return;  // standing on the node: keep the last target
    targetSteerAngle = (local.x / distance) * maxSteerAngle;
}

void CarPropEngine::Drive() {
    SetWheelSpin(kWheelSpinForward);
    // The previous step's speed; at or below the threshold the limit keeps its last value.
    if (currentSpeed > kSteerLimitSpeed) maxSteerAngle = (maxSpeed / currentSpeed + originalSteerAngle) / 1.5f;
    currentSpeed = wheelFL->Radius() * kForwardSpeedFactor * wheelFL->Rpm() * 60.0f / 1000.0f;
    SetMotorTorque(currentSpeed < maxSpeed && !isBraking ? maxMotorTorque : 0.0f);
}

void CarPropEngine::DriveInverse() {
    Log("Vamos allá, marcha atrás");  // every step while reversing, on purpose
    SetWheelSpin(kWheelSpinReverse);
    currentSpeed = wheelFL->Radius() * kReverseSpeedFactor * wheelFL->Rpm() * 60.0f / 1000.0f;
    if (currentSpeed < maxSpeed && !isBraking) {
        SetMotorTorque(-maxMotorTorque);
        targetSteerAngle = maxSteerAngle;  // full lock to the right
    }
    if (reverseDriving > 0.0f && isDrivingBackwards) reverseDriving -= Time().Delta();
    if (reverseDriving <= 0.0f && isDrivingBackwards) {
        isDrivingBackwards = false;
        maxSteerAngle -= kReverseSteerBonus;
        turnSpeed -= kReverseTurnBonus;
        hasCollided = false;
    }
}

void CarPropEngine::CheckWaypointDistance() {
    const int count = static_cast<int>(nodes.size());
    if (currentNode < 0 || currentNode >= count || !nodes[currentNode]) return;
    if (glm::distance(Object().Position(), nodes[currentNode]->Position()) >= kWaypointReachDistance) return;
    if (currentNode == count - 1) {
        currentNode = 0;  // previousNode keeps the last index; the stuck check waits for node 3
    } else {
        previousNode = currentNode;
        ++currentNode;
    }
}

void CarPropEngine::Braking() {
    if (currentSpeed > kBrakingSpeed) {
        if (isBraking) {
            brakeLightsTimer -= Time().Delta();
            if (brakeLightsTimer < 0.0f) SetBrakeLights(true);
            wheelRL->brakeTorque = maxBrakeTorque;
            wheelRR->brakeTorque = maxBrakeTorque;
        } else {
            SetBrakeLights(false);
            brakeLightsTimer = kBrakeLightsDelay;
            wheelRL->brakeTorque = 0.0f;
            wheelRR->brakeTorque = 0.0f;
        }
    } else {
        // Also every reversing step (negative speed): brakes and lights stay as they are.
        SetWheelSpin(0.0f);
    }
}

void CarPropEngine::LerpToSteerAngle() {
    const float t = std::clamp(Time().Delta() * turnSpeed, 0.0f, 1.0f);
    for (PhysicsWheel* wheel : {wheelFL, wheelFR}) {
        wheel->steerAngle += (targetSteerAngle - wheel->steerAngle) * t;
    }
}

void CarPropEngine::SavePosition() {
    currentPosition = Object().Position();
    currentRotation = Quat(1.0f, 0.0f, 0.0f, 0.0f);  // identity, not the heading: on purpose
    saveCurrentNode = currentNode;
}

// ---------------------------------------------------------------------------------------------
// Contacts

void CarPropEngine::ContactBegins(const ContactReport& contact) {
    const std::string_view tag = contact.OtherTag();
    if (tag == "CircuitBarrier" && !hasCollided) {
        hasCollided = true;
        reverseTimer = kBarrierPause;
        reverseDriving = kReverseDuration;
        Log("Contra la barrera");
        StartRoutine(BeginReverseDriving());
    }
    if (tag == "Circuit" && circuitOut) {
        circuitOut = false;
        // Three times the start limit, whatever it was before leaving: on purpose.
        maxSpeed = originalMaxSpeed * 3.0f;
        if (body) body->SetDrag(originalDrag);
    }
    if (tag == "BrakeZone" && !circuitOut) {
        const MaxSpeedLimiter* limiter =
            contact.otherObject ? contact.otherObject->GetComponent<MaxSpeedLimiter>() : nullptr;
        if (limiter) maxSpeed = limiter->maxSpeedLimit;
        else Log("CarPropEngine on \"" + Object().Name() + "\": a BrakeZone has no MaxSpeedLimiter");
    }
}

void CarPropEngine::ContactEnds(const ContactReport& contact) {
    const std::string_view tag = contact.OtherTag();
    if (tag == "Circuit") {
        circuitOut = true;
        maxSpeed /= 3.0f;  // the current value: each further exit divides again
        if (body) body->SetDrag(kOffCircuitDrag);
    }
    if (tag == "BrakeZone" && !circuitOut) maxSpeed = originalMaxSpeed;
}

void CarPropEngine::ContactPersists(const ContactReport& contact) {
    const std::string_view tag = contact.OtherTag();
    const bool blocked = (tag == "Terrain" && circuitOut) || tag == "Enemy" || tag == "Player";
    if (blocked && !awaitingRespawn) {
        awaitingRespawn = true;
        StartRoutine(BeginRespawn());
    }
}

// ---------------------------------------------------------------------------------------------
// Routines

Routine CarPropEngine::BeginReverseDriving() {
    while (reverseTimer > 0.0f) {
        Log("¿Volvemos?");
        reverseTimer -= Time().FrameDelta();
        if (reverseTimer <= kReverseAfter && !isDrivingBackwards) {
            maxSteerAngle += kReverseSteerBonus;
            turnSpeed += kReverseTurnBonus;
            Log("Sí, volvemos");
            isDrivingBackwards = true;
        }
        co_await NextFrame();
    }
}

Routine CarPropEngine::BeginRespawn() {
    Log("begin respawning...");
    while (respawnTimer > 0.0f) {
        respawnTimer -= Time().RealDelta();
        co_await NextFrame();
    }
    if (currentSpeed < kSlowSpeed && respawnTimer < 0.0f) {
        // Before the first save the rotation was never set: the start rotation stands in for it.
        PlaceCar(currentPosition, IsZero(currentRotation) ? startRotation : currentRotation);
        char line[96];
        std::snprintf(line, sizeof line, "respawned! at (%.1f, %.1f, %.1f)", ForPrinting(currentPosition.x),
                      ForPrinting(currentPosition.y), ForPrinting(currentPosition.z));
        Log(line);
        currentSpeed = kRespawnSpeed;
        currentNode = saveCurrentNode;
        respawnTimer = kRespawnWait;
        StartRoutine(BeginBlinking());
        co_return;  // awaitingRespawn stays set until the blinking ends
    }
    // Picked up speed meanwhile: give up, and leave awaitingRespawn set (see the type's notes).
    respawnTimer = kRespawnWait;
}

Routine CarPropEngine::BeginRespawnAtNextNode() {
    const int count = static_cast<int>(nodes.size());
    if (count == 0) co_return;
    // Wrapped, so a car stuck on one of the last two nodes is put back on the lap's start.
    const int n = currentNode;
    currentNode = (n + 2) % count;
    previousNode = (n + 1) % count;
    SceneObject* standOn = nodes[previousNode];
    SceneObject* faceTo = nodes[currentNode];
    if (standOn && faceTo) {
        const Vec3 from = standOn->Position();
        const Vec3 direction = faceTo->Position() - from;
        const Quat rotation = glm::dot(direction, direction) > 0.0f ? LookRotation(direction, kUp) : Object().Rotation();
        PlaceCar(from, rotation);
        Log("respawned! at " + standOn->Name());
    }
    currentSpeed = kRespawnSpeed;
    respawnTimer = kRespawnWait;
    StartRoutine(BeginBlinking());
    co_await NextFrame();
}

Routine CarPropEngine::ActivateRespawn() {
    co_await WaitRealSeconds(kArmingDelay);
    awaitingRespawn = false;
}

Routine CarPropEngine::BeginBlinking() {
    SceneObject& car = Object();
    // Every collider of the car goes off, then the wheels come back: only they touch the world.
    blinkColliders.clear();
    car.GetComponentsInChildren<Collider>(blinkColliders);
    for (Collider* collider : blinkColliders) collider->SetEnabled(false);
    if (body) body->SetUseGravity(false);
    for (PhysicsWheel* wheel : {wheelRR, wheelRL, wheelFR, wheelFL})
        if (wheel) wheel->SetEnabled(true);
    blinkObjects.clear();
    blinkObjects.push_back(&car);
    car.CollectActiveDescendants(blinkObjects);
    // The renderer's mesh component is the one that offers material slots; finding it by that
    // interface keeps this layer free of the renderer.
    blinkMeshes.clear();
    for (SceneObject* object : blinkObjects)
        for (const auto& component : object->Components())
            if (dynamic_cast<MaterialSlots*>(component.get())) blinkMeshes.push_back(component.get());
    co_await WaitSeconds(kBlinkHalfPeriod);

    for (int i = 0; i < kBlinkCount; ++i) {
        SetMeshesShown(false);
        co_await WaitSeconds(kBlinkHalfPeriod);
        SetMeshesShown(true);
        if (i < kBlinkCount - 1) co_await WaitSeconds(kBlinkHalfPeriod);
    }

    for (Collider* collider : blinkColliders) collider->SetEnabled(true);
    if (body) body->SetUseGravity(true);

    co_await WaitRealSeconds(kProtectionAfterBlink);
    awaitingRespawn = false;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void CarPropEngine::SetWheelSpin(float degreesPerStep) {
    for (GeneralRotation* spin : wheelSpins) spin->rotationSpeedX = degreesPerStep;
}

void CarPropEngine::SetMotorTorque(float torque) {
    for (PhysicsWheel* wheel : {wheelFL, wheelFR, wheelRL, wheelRR}) wheel->motorTorque = torque;
}

void CarPropEngine::SetBrakeLights(bool shown) {
    for (SceneObject* light : {brakeLight1, brakeLight2})
        if (light && light->OwnActive() != shown) light->SetActive(shown);
}

void CarPropEngine::SetMeshesShown(bool shown) {
    for (Component* mesh : blinkMeshes) mesh->SetEnabled(shown);
}

void CarPropEngine::PlaceCar(const Vec3& position, const Quat& rotation) {
    // The body follows its moved object as a teleport; its velocity is kept on purpose.
    Object().SetPositionAndRotation(position, rotation);
}

}  // namespace racer
