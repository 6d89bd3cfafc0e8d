// The opponent's driving cycle: the sensor fan, steering, forward and reverse drive, node
// passing, braking and the saved respawn point.
#include "vehicles/CarPropEngine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"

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
constexpr float kSensorBoundsMargin = 0.01f;  // m

}  // namespace

struct CarPropEngine::SensorHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

CarPropEngine::HitKind CarPropEngine::CastSensor(const Vec3& start, const Vec3& direction, float length,
                                                 RayHint& where, SensorHit& hit) {
    // Nothing within the fan's reach: a miss without the cast (half the steps of a crowded race).
    const HitKind kind =
        sensorTargets.NothingInReach() ? HitKind::None : CastSensorRay(start, direction, length, where, hit);
    if (drawingRays && drawnRayCount < static_cast<int>(drawnRays.size()))
        drawnRays[drawnRayCount++] = DrawnRay{start, kind == HitKind::None ? start + direction * length : hit.point,
                                              kind != HitKind::None};
    return kind;
}

CarPropEngine::HitKind CarPropEngine::CastSensorRay(const Vec3& start, const Vec3& direction, float length,
                                                    RayHint& where, SensorHit& hit) const {
    SceneRaycastHit result;
    // The wide rays reach back past the nose and through the car's own body: its colliders are
    // looked through, so what lies beside the car is still seen.
    if (!physics->Raycast(sensorTargets, start, direction, length, layerMask, result, body, &where))
        return HitKind::None;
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

void CarPropEngine::ObstacleSeen(const Vec3& /*start*/, const SensorHit& /*hit*/) {
    avoiding = true;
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
    drawingRays = (Engine().Settings().debugDraw & kDebugDrawRays) != 0;
    drawnRayCount = 0;
    avoiding = false;
    isBraking = false;
    float avoid = 0.0f;
    SensorHit hit;

    const Vec3 rightStart = origin + right * frontSideSensorPosition;
    const Vec3 leftStart = rightStart - right * (2.0f * frontSideSensorPosition);
    const Vec3 angledR = rotation * angledRight, wideR = rotation * wideRight;
    const Vec3 angledL = rotation * angledLeft, wideL = rotation * wideLeft;
    const float wideLength = kWideRayLengthFactor * sensorLength;
    {
        // What the whole fan could hit, looked up once: most steps nothing (each ray then
        // misses at once) or a car or two, instead of a walk through the world per ray. The
        // bounds are grown by a centimetre, far more than rounding in the rays' own ends.
        Vec3 low = glm::min(rightStart, leftStart), high = glm::max(rightStart, leftStart);
        const auto reach = [&](const Vec3& start, const Vec3& direction, float length) {
            const Vec3 end = start + direction * length;
            low = glm::min(low, end);
            high = glm::max(high, end);
        };
        reach(rightStart, forward, sensorLength);
        reach(rightStart, angledR, sensorLength);
        reach(rightStart, wideR, wideLength);
        reach(leftStart, forward, sensorLength);
        reach(leftStart, angledL, sensorLength);
        reach(leftStart, wideL, wideLength);
        const Vec3 margin(kSensorBoundsMargin);
        physics->GatherRayTargets(low - margin, high + margin, layerMask, body, sensorTargets);
    }

    // Right side: straight, then angled, then wide and short.
    HitKind kind = CastSensor(rightStart, forward, sensorLength, sensorHints[0], hit);
    if (kind == HitKind::None) kind = CastSensor(rightStart, angledR, sensorLength, sensorHints[0], hit);
    if (kind != HitKind::None) {
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(rightStart, hit);
            avoid = -kAvoidSide;
            BrakingCheck(hit.distance);
        }
    } else {
        kind = CastSensor(rightStart, wideR, wideLength, sensorHints[0], hit);
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(rightStart, hit);
            avoid = -kAvoidSide;
        }
    }

    // Left side, mirrored; its effects add to the right side's.
    kind = CastSensor(leftStart, forward, sensorLength, sensorHints[1], hit);
    // The middle ray below is this very ray (same start, direction and length, same step).
    const HitKind aheadKind = kind;
    const SensorHit aheadHit = hit;
    if (kind == HitKind::None) kind = CastSensor(leftStart, angledL, sensorLength, sensorHints[1], hit);
    if (kind != HitKind::None) {
        if (kind == HitKind::Terrain) {
            avoiding = false;
        } else if (kind == HitKind::Obstacle) {
            ObstacleSeen(leftStart, hit);
            avoid += kAvoidSide;
            BrakingCheck(hit.distance);
        }
    } else {
        kind = CastSensor(leftStart, wideL, wideLength, sensorHints[1], hit);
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

}  // namespace racer
