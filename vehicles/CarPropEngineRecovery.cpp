// The opponent's recovery: reversing off barriers, the off-circuit and brake-zone speed rules,
// and the respawns when it is slow, blocked or stuck.
#include "vehicles/CarPropEngine.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"
#include "vehicles/MaxSpeedLimiter.h"

namespace racer {

namespace {

constexpr float kBarrierPause = 1.0f;       // s of game time, reverseTimer on a barrier contact
constexpr float kReverseAfter = 0.5f;       // reverseTimer at which reversing begins
constexpr float kReverseDuration = 2.2f;    // s of game time of reverse driving
constexpr float kRespawnWait = 4.0f;        // s of real time
constexpr float kSaveInterval = 4.0f;       // s of real time
constexpr float kStuckPeriod = 8.0f;        // s of real time
constexpr int kStuckMinNode = 3;            // no stuck respawn just after the lap wraps to node 0
constexpr float kArmingDelay = 10.0f;       // s of real time

bool IsZero(const Quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f; }

// One decimal, and no "-0.0" for a coordinate that rounds to zero.
float ForPrinting(float v) { return std::fabs(v) < 0.05f ? 0.0f : v; }

}  // namespace

void CarPropEngine::RecoveryChecks() {
    // In this order: slow speed, periodic save, stuck.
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
        Log().Infof("respawned! at %s", standOn->Name().c_str());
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

}  // namespace racer
