#pragma once
// The player's car: turns steering, throttle/brake and handbrake into steer angles and wheel
// torques, keeps the car stable (steering help, traction control, downforce, speed cap),
// simulates gears and revs for the engine sound, drives the per-wheel tyre effects, and reacts to
// leaving the circuit (drag) and to touching an opponent (a short slowdown).
//
// CarUserControl feeds Move() once per fixed step while controlsEnabled; the race logic switches
// controlsEnabled and reads m_Body for the speedometer. Wheel arrays are ordered front-left,
// front-right, rear-left, rear-right.
//
// Known limitations, kept on purpose because the car's feel was tuned with them:
// - the foot brake acts on the front wheels only (Move releases the rear brakes when the
//   handbrake is off);
// - reverse drive begins only once the car already moves more than 50 degrees away from its
//   heading; at rest a brake input just brakes;
// - the traction-control torque has no lower bound and may go negative for a while;
// - the gear ratio compares miles per hour with m_Topspeed in m_SpeedType units;
// - each opponent touch runs its own CollisionWithCar routine (one coroutine frame, allocated at
//   the touch, not per step); if the car object is switched off within that second the routine
//   ends with it and the top speed stays divided.
// Content errors (no rigid body, no front-left wheel) are one log line at start; Move then runs
// on whatever is present.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/effects/VehicleTelemetry.h"

namespace racer {

class SceneObject;
class RigidBody;
class PhysicsWheel;
class WheelEffects;

/// Which wheels get motor torque and traction control.
enum class CarDriveType : int { FrontWheelDrive = 0, RearWheelDrive = 1, FourWheelDrive = 2 };

/// Unit of a car's speed cap and of its `speed` field.
enum class SpeedType : int { MPH = 0, KPH = 1 };

class CarController final : public Component, public VehicleTelemetry {
public:
    static constexpr float kMphPerMetrePerSecond = 2.2369363f;
    static constexpr float kKphPerMetrePerSecond = 3.6f;
    static constexpr float kOffCircuitDrag = 0.35f;   ///< body drag off the circuit and after a touch
    static constexpr float kTouchSlowdown = 1.5f;     ///< top speed divisor for a second after a touch
    static constexpr float kTouchSeconds = 1.0f;      ///< s of game time the slowdown lasts

    // ---- scene fields (editor), in declaration order ----
    CarDriveType m_CarDriveType = CarDriveType::FourWheelDrive;   ///< driven wheels
    std::array<PhysicsWheel*, 4> m_Wheels{};          ///< physics wheels, FL FR RL RR (not owned)
    std::array<SceneObject*, 4> m_WheelMeshes{};        ///< visible wheels put on the physics poses while the engine draws (not owned)
    std::array<WheelEffects*, 4> m_WheelEffects{};     ///< per-wheel smoke, skid trail, skid sound (not owned)
    Vec3 m_CentreOfMassOffset{0.0f};                   ///< body-local centre of mass, m
    float m_MaximumSteerAngle = 0.0f;   ///< degrees; editor value kept in initialSteerAngle, then set by ApplyDrive
    float m_SteerHelper = 0.0f;         ///< 0..1, share of each heading change also given to the velocity
    float m_TractionControl = 0.0f;     ///< 0..1, strength of traction control (0 = none)
    float m_FullTorqueOverAllWheels = 0.0f;  ///< N·m, largest total drive torque
    float m_ReverseTorque = 0.0f;       ///< N·m per wheel when reversing at full brake input
    float m_MaxHandbrakeTorque = 0.0f;  ///< N·m; set at start to the largest finite float: any handbrake locks
    float m_Downforce = 100.0f;         ///< N per m/s of speed, pressing the car down
    SpeedType m_SpeedType = SpeedType::MPH;  ///< unit of m_Topspeed and speed
    float m_Topspeed = 200.0f;          ///< speed cap in m_SpeedType units; ÷ 1.5 for 1 s after a touch
    static constexpr int NoOfGears = 5; ///< number of simulated gears
    float m_RevRangeBoundary = 1.0f;    ///< 0..1, rev range split of the revs formula
    float m_SlipLimit = 0.0f;           ///< slip at which a wheel counts as skidding or spinning
    float m_BrakeTorque = 0.0f;         ///< N·m per wheel at full foot-brake input

private:
    // ---- running state ----
    float m_SteerAngle = 0.0f;    // degrees, front wheels this step
    int m_GearNum = 0;            // 0 .. NoOfGears - 1
    float m_GearFactor = 0.0f;    // 0..1, smoothed position of the speed within the gear's band
    float m_OldRotation = 0.0f;   // degrees, heading at the previous step (SteerHelper)
    float m_CurrentTorque = 0.0f; // N·m, total drive torque after traction control

public:
    RigidBody* m_Body = nullptr;  ///< the car's rigid body, found at start (not owned)
    float BrakeInput = 0.0f;      ///< read only: foot-brake input of the last step, 0..1
    float Revs = 0.0f;            ///< read only: simulated engine revolutions, 0..1
    float AccelInput = 0.0f;      ///< read only: throttle input of the last step, 0..1
    bool controlsEnabled = false; ///< when false CarUserControl does not drive the car
    float speed = 0.0f;           ///< body speed in m_SpeedType units (m/s for an unknown unit), set by CapSpeed

protected:
    float initialSteerAngle = 0.0f;  // degrees, m_MaximumSteerAngle as the editor set it

private:
    float originalDrag = 0.0f;    // the body's linear drag at start
    bool circuitOut = false;      // left a "Circuit" volume and not yet back in one

public:
    CarController() = default;
    CarController(const CarController&) = default;  // copies settings; links are re-pointed by the template copy

    void OnStart() override;
    void OnTriggerBegin(const ContactReport& contact) override;
    void OnTriggerEnd(const ContactReport& contact) override;
    /// A solid touch of an opponent's body starts the same slowdown as its trigger would.
    void OnCollisionBegin(const ContactReport& contact) override;

    /// One driving step: steering -1..1, accel 0..1, footbrake -1..0 (as the negative of the
    /// brake input), handbrake 0..1; out-of-range inputs are clamped.
    void Move(float steering, float accel, float footbrake, float handbrake);

    // Read-only properties for the engine sound, brake lights and HUD.
    float CurrentSteerAngle() const { return m_SteerAngle; }  ///< degrees, front wheels
    float CurrentSpeed() const;                                ///< miles per hour, whatever m_SpeedType
    float MaxSpeed() const { return m_Topspeed; }              ///< in m_SpeedType units

    // Running state, read only (tests, debug drawing).
    int GearNum() const { return m_GearNum; }
    float GearFactor() const { return m_GearFactor; }
    float CurrentTorque() const { return m_CurrentTorque; }  ///< N·m
    float InitialSteerAngle() const { return initialSteerAngle; }
    float OriginalDrag() const { return originalDrag; }
    bool CircuitOut() const { return circuitOut; }

    // VehicleTelemetry, for the effects kit.
    float TelemetryRevs() const override { return Revs; }
    float TelemetryAccel() const override { return AccelInput; }
    float TelemetryBrake() const override { return BrakeInput; }
    float TelemetrySpeedMph() const override { return CurrentSpeed(); }
    float TelemetryMaxSpeed() const override { return MaxSpeed(); }
    int TelemetryGear() const override { return m_GearNum; }

    /// Unclamped linear interpolation: (1 - v) * from + v * to.
    static float ULerp(float from, float to, float value) { return (1.0f - value) * from + value * to; }
    /// 1 - (1 - x)², a curve that rises fast and flattens towards 1.
    static float CurveFactor(float factor) { return 1.0f - (1.0f - factor) * (1.0f - factor); }

private:
    void ApplyDrive(float accel, float footbrake);
    void CapSpeed();
    void SteerHelper();
    void GearChanging();
    float SpeedRatio() const;  // |CurrentSpeed / MaxSpeed|, 0 when undefined
    void CalculateGearFactor();
    void CalculateRevs();
    void AddDownForce();
    void CheckForWheelSpin();
    void TractionControl();
    void AdjustTorque(float forwardSlip);
    bool AnySkidSoundPlaying() const;
    void SetBodyDrag(float drag);
    Routine CollisionWithCar();
};

}  // namespace racer
