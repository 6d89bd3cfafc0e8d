#include "vehicles/CarController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

namespace {

constexpr float kReverseAngleDegrees = 50.0f;  // beyond this between heading and velocity, brake input reverses
constexpr float kSteerHelperMaxTurn = 10.0f;    // a heading change this large (or a wrap past 0/360) is not helped

// Steering limit. Each step the wheels' lock is the limit less a degree per this many units of
// speed; above kSpeedSensitiveSteering the limit itself becomes
// (top speed / speed + kHighSpeedLockDegrees) / kHighSpeedLockDivisor, shrinking as the car
// goes faster (12 degrees at a top speed of 200 reached, 13.7 at a speed of 50).
constexpr float kSpeedPerDegreeOfLock = 25.0f;   // speed units per degree of lock taken off
constexpr float kSpeedSensitiveSteering = 25.0f; // speed units above which the limit follows speed
constexpr float kHighSpeedLockDegrees = 20.0f;   // degrees added to top speed / speed
constexpr float kHighSpeedLockDivisor = 1.75f;   // divides that sum into the limit

// Drive torque is shared evenly over the wheels that drive.
constexpr float kAllWheels = 4.0f;
constexpr float kOneAxle = 2.0f;

// Per second, how fast the revs' gear factor closes on its target: a tenth of the gap per 0.02 s
// fixed step.
constexpr float kGearFactorRate = 5.0f;

// N·m the traction control takes off (or gives back) per slipping (or gripping) wheel and
// step, at full traction control.
constexpr float kTractionTorqueStep = 10.0f;

// Below this product of the two lengths, one of the vectors counts as zero for an angle.
constexpr float kNoLengthSquared = 1e-15f;

// Angle between two vectors in degrees, 0 when either is (nearly) zero: a car at rest counts as
// moving straight ahead, so a brake input at rest brakes rather than reverses.
float AngleBetween(const Vec3& a, const Vec3& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (!(denominator > kNoLengthSquared)) return 0.0f;
    const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
    return glm::degrees(std::acos(cosine));
}

// (value - a) / (b - a) clamped to 0..1; 0 for an empty range.
float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

// Heading about the world up axis, degrees in [0, 360): the yaw of the forward axis.
float HeadingDegrees(const SceneObject& object) {
    const Vec3 f = object.Forward();
    float yaw = glm::degrees(std::atan2(f.x, f.z));
    if (yaw < 0.0f) yaw += 360.0f;
    if (yaw >= 360.0f) yaw -= 360.0f;
    return yaw;
}

// The wheel's ground contact this step; a zero normal (and the physics' slips) when airborne.
WheelContact GroundHit(const PhysicsWheel& wheel) {
    WheelContact hit;
    wheel.GetGroundHit(hit);
    return hit;
}

}  // namespace

void CarController::OnStart() {
    RigidBody* body = Object().GetComponent<RigidBody>();
    if (!body) Log("CarController on \"" + Object().Name() + "\": no RigidBody on the car object");
    originalDrag = body ? body->Drag() : 0.0f;
    initialSteerAngle = m_MaximumSteerAngle;
    if (m_Wheels[0] && m_Wheels[0]->AttachedRigidBody())
        m_Wheels[0]->AttachedRigidBody()->SetCenterOfMass(m_CentreOfMassOffset);
    else if (!m_Wheels[0])
        Log("CarController on \"" + Object().Name() + "\": m_Wheels[0] is not set");
    m_MaxHandbrakeTorque = std::numeric_limits<float>::max();
    m_Body = body;
    m_CurrentTorque = m_FullTorqueOverAllWheels - (m_TractionControl * m_FullTorqueOverAllWheels);
}

float CarController::CurrentSpeed() const {
    if (!m_Body) return 0.0f;
    return glm::length(m_Body->Velocity()) * kMphPerMetrePerSecond;
}

void CarController::Move(float steering, float accel, float footbrake, float handbrake) {
    // The visible wheels are only drawn: with nothing drawing they may stay as they are.
    for (int i = 0; i < 4 && Engine().Draws(); ++i) {
        if (!m_Wheels[i] || !m_WheelMeshes[i]) continue;
        Vec3 position;
        Quat rotation;
        m_Wheels[i]->GetWorldPose(position, rotation);
        m_WheelMeshes[i]->SetPositionAndRotation(position, rotation);
    }

    // Non-finite input (a broken axis source) is treated as no input rather than poisoning the body.
    if (!std::isfinite(steering)) steering = 0.0f;
    if (!std::isfinite(accel)) accel = 0.0f;
    if (!std::isfinite(footbrake)) footbrake = 0.0f;
    if (!std::isfinite(handbrake)) handbrake = 0.0f;
    steering = std::clamp(steering, -1.0f, 1.0f);
    AccelInput = accel = std::clamp(accel, 0.0f, 1.0f);
    BrakeInput = footbrake = 0.0f - std::clamp(footbrake, -1.0f, 0.0f);  // 0 - x keeps +0 at rest
    handbrake = std::clamp(handbrake, 0.0f, 1.0f);

    // The limit is the previous step's ApplyDrive result, narrowed by a degree per 25 units of speed.
    m_SteerAngle = steering * (m_MaximumSteerAngle + speed / -kSpeedPerDegreeOfLock);
    if (m_Wheels[0]) m_Wheels[0]->steerAngle = m_SteerAngle;
    if (m_Wheels[1]) m_Wheels[1]->steerAngle = m_SteerAngle;

    SteerHelper();
    ApplyDrive(accel, footbrake);
    CapSpeed();

    // Releasing the rear brakes here overrides ApplyDrive on purpose: the foot brake acts on the
    // front wheels only, which the handling was tuned with.
    const float rearBrake = handbrake > 0.0f ? handbrake * m_MaxHandbrakeTorque : 0.0f;
    if (m_Wheels[2]) m_Wheels[2]->brakeTorque = rearBrake;
    if (m_Wheels[3]) m_Wheels[3]->brakeTorque = rearBrake;

    // Revs use the previous step's gear: CalculateRevs runs before GearChanging on purpose.
    CalculateRevs();
    GearChanging();
    AddDownForce();
    CheckForWheelSpin();
    TractionControl();
}

void CarController::ApplyDrive(float accel, float footbrake) {
    // Speed-sensitive steering: the faster the car, the smaller the limit.
    if (speed > kSpeedSensitiveSteering)
        m_MaximumSteerAngle = (m_Topspeed / speed + kHighSpeedLockDegrees) / kHighSpeedLockDivisor;
    else
        m_MaximumSteerAngle = initialSteerAngle;

    switch (m_CarDriveType) {
        case CarDriveType::FourWheelDrive: {
            const float thrustTorque = accel * (m_CurrentTorque / kAllWheels);
            for (PhysicsWheel* wheel : m_Wheels) {
                if (!wheel) continue;
                wheel->motorTorque = thrustTorque;
                wheel->brakeTorque = 0.0f;
            }
            break;
        }
        case CarDriveType::FrontWheelDrive:
        case CarDriveType::RearWheelDrive: {
            const int first = m_CarDriveType == CarDriveType::FrontWheelDrive ? 0 : 2;
            const float thrustTorque = accel * (m_CurrentTorque / kOneAxle);
            for (int i = first; i < first + 2; ++i) {
                if (!m_Wheels[i]) continue;
                m_Wheels[i]->motorTorque = thrustTorque;
                m_Wheels[i]->brakeTorque = 0.0f;
            }
            // The reverse drive below turns all four wheels. Nothing else would ever take it off
            // the undriven pair, which would then hold the car back at a crawl for the rest of the
            // race once it had backed up: they are freed here every step.
            for (int i = 2 - first; i < 4 - first; ++i)
                if (m_Wheels[i]) m_Wheels[i]->motorTorque = 0.0f;
            break;
        }
    }

    const Vec3 velocity = m_Body ? m_Body->Velocity() : Vec3(0.0f);
    const bool movingAhead = AngleBetween(Object().Forward(), velocity) < kReverseAngleDegrees;
    for (PhysicsWheel* wheel : m_Wheels) {
        if (!wheel) continue;
        if (movingAhead) {
            wheel->brakeTorque = m_BrakeTorque * footbrake;
        } else if (footbrake > 0.0f) {
            wheel->brakeTorque = 0.0f;
            wheel->motorTorque = -m_ReverseTorque * footbrake;
        }
    }
}

void CarController::CapSpeed() {
    if (!m_Body) return;
    const Vec3 velocity = m_Body->Velocity();
    speed = glm::length(velocity);
    float factor = 0.0f;
    switch (m_SpeedType) {
        case SpeedType::MPH: factor = kMphPerMetrePerSecond; break;
        case SpeedType::KPH: factor = kKphPerMetrePerSecond; break;
        default: return;  // an unknown unit leaves speed in metres per second and caps nothing
    }
    speed *= factor;
    if (speed > m_Topspeed) m_Body->SetVelocity((velocity / glm::length(velocity)) * (m_Topspeed / factor));
}

void CarController::SteerHelper() {
    for (PhysicsWheel* wheel : m_Wheels) {
        if (!wheel) return;
        // An airborne wheel means the car cannot be steered by its tyres: no help this step.
        if (GroundHit(*wheel).normal == Vec3(0.0f)) return;
    }
    const float yaw = HeadingDegrees(Object());
    // A jump across 0/360 gives a difference of 10 or more and is skipped on purpose.
    if (std::fabs(m_OldRotation - yaw) < kSteerHelperMaxTurn && m_Body) {
        const Quat velRotation = QuatFromYaw((yaw - m_OldRotation) * m_SteerHelper);
        m_Body->SetVelocity(velRotation * m_Body->Velocity());
    }
    m_OldRotation = yaw;
}

void CarController::CalculateGearFactor() {
    const float f = 1.0f / static_cast<float>(NoOfGears);
    const float ratio = SpeedRatio();
    const float targetGearFactor = InverseLerp(f * static_cast<float>(m_GearNum), f * static_cast<float>(m_GearNum + 1), ratio);
    const float t = std::clamp(Time().Delta() * kGearFactorRate, 0.0f, 1.0f);
    m_GearFactor = m_GearFactor + (targetGearFactor - m_GearFactor) * t;
}

void CarController::CalculateRevs() {
    CalculateGearFactor();
    const float gearNumFactor = static_cast<float>(m_GearNum) / static_cast<float>(NoOfGears);
    const float revsRangeMin = ULerp(0.0f, m_RevRangeBoundary, CurveFactor(gearNumFactor));
    const float revsRangeMax = ULerp(m_RevRangeBoundary, 1.0f, gearNumFactor);
    Revs = ULerp(revsRangeMin, revsRangeMax, m_GearFactor);
}

void CarController::GearChanging() {
    const float ratio = SpeedRatio();
    const float downGearLimit = (1.0f / NoOfGears) * static_cast<float>(m_GearNum);
    const float upGearLimit = (1.0f / NoOfGears) * static_cast<float>(m_GearNum + 1);
    if (m_GearNum > 0 && ratio < downGearLimit) m_GearNum--;
    if (ratio > upGearLimit && m_GearNum < NoOfGears - 1) m_GearNum++;
}

float CarController::SpeedRatio() const {
    const float ratio = std::fabs(CurrentSpeed() / MaxSpeed());
    // 0 / 0 (a stopped car with a zero cap) is no ratio at all; an infinite one is top gear.
    return std::isnan(ratio) ? 0.0f : ratio;
}

void CarController::AddDownForce() {
    if (!m_Wheels[0]) return;
    RigidBody* body = m_Wheels[0]->AttachedRigidBody();
    if (!body) return;
    body->AddForce(-Object().Up() * m_Downforce * glm::length(body->Velocity()));
}

void CarController::CheckForWheelSpin() {
    for (int i = 0; i < 4; ++i) {
        if (!m_Wheels[i]) continue;
        const WheelContact hit = GroundHit(*m_Wheels[i]);
        WheelEffects* effects = m_WheelEffects[i];
        if (std::fabs(hit.forwardSlip) >= m_SlipLimit || std::fabs(hit.sidewaysSlip) >= m_SlipLimit) {
            if (!effects) continue;
            effects->EmitTyreSmoke();
            // One skid sound for the whole car is enough: only start this one if none plays.
            if (!AnySkidSoundPlaying()) effects->PlayAudio();
            continue;
        }
        if (!effects) continue;
        if (effects->PlayingAudio()) effects->StopAudio();
        effects->EndSkidTrail();
    }
}

void CarController::TractionControl() {
    switch (m_CarDriveType) {
        case CarDriveType::FourWheelDrive:
            for (PhysicsWheel* wheel : m_Wheels)
                if (wheel) AdjustTorque(GroundHit(*wheel).forwardSlip);
            break;
        case CarDriveType::RearWheelDrive:
            if (m_Wheels[2]) AdjustTorque(GroundHit(*m_Wheels[2]).forwardSlip);
            if (m_Wheels[3]) AdjustTorque(GroundHit(*m_Wheels[3]).forwardSlip);
            break;
        case CarDriveType::FrontWheelDrive:
            if (m_Wheels[0]) AdjustTorque(GroundHit(*m_Wheels[0]).forwardSlip);
            if (m_Wheels[1]) AdjustTorque(GroundHit(*m_Wheels[1]).forwardSlip);
            break;
    }
}

void CarController::AdjustTorque(float forwardSlip) {
    // Signed slip on purpose, and no lower bound: the torque may dip below 0 and then only rises.
    if (forwardSlip >= m_SlipLimit && m_CurrentTorque >= 0.0f) {
        m_CurrentTorque -= kTractionTorqueStep * m_TractionControl;
    } else {
        m_CurrentTorque += kTractionTorqueStep * m_TractionControl;
        if (m_CurrentTorque > m_FullTorqueOverAllWheels) m_CurrentTorque = m_FullTorqueOverAllWheels;
    }
}

bool CarController::AnySkidSoundPlaying() const {
    for (const WheelEffects* effects : m_WheelEffects)
        if (effects && effects->PlayingAudio()) return true;
    return false;
}

void CarController::SetBodyDrag(float drag) {
    if (m_Body) m_Body->SetDrag(drag);
}

void CarController::OnTriggerBegin(const ContactReport& contact) {
    const std::string_view tag = contact.OtherTag();
    if (tag == "Circuit" && circuitOut) {
        Log("de vuelta al circuito");
        circuitOut = false;
        SetBodyDrag(originalDrag);
    }
    if (tag == "Enemy") StartRoutine(CollisionWithCar());
}

void CarController::OnCollisionBegin(const ContactReport& contact) {
    // Opponent cars carry no trigger volume of their own, only a solid body: touching that body
    // is the touch that slows the car down.
    if (contact.OtherTag() == "Enemy") StartRoutine(CollisionWithCar());
}

void CarController::OnTriggerEnd(const ContactReport& contact) {
    // Leaving any circuit volume counts, even while another one still overlaps the car.
    if (contact.OtherTag() == "Circuit") {
        Log("fuera del circuito");
        circuitOut = true;
        SetBodyDrag(kOffCircuitDrag);
    }
}

Routine CarController::CollisionWithCar() {
    // Each touch runs its own routine, so two touches within a second divide twice and restore
    // twice; the drag goes back to the on-circuit value even when the car is off the circuit.
    m_Topspeed = m_Topspeed / kTouchSlowdown;
    SetBodyDrag(kOffCircuitDrag);
    co_await WaitSeconds(kTouchSeconds);
    m_Topspeed = m_Topspeed * kTouchSlowdown;
    SetBodyDrag(originalDrag);
}

}  // namespace racer
