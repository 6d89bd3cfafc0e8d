#pragma once
// A physics wheel on a body: a suspension ray along the body's down axis with a spring and a
// damper, a spinning wheel driven by motor and brake torques, and tyre forces from forward and
// sideways slip through friction curves, scaled by the suspension load and kept inside the
// friction ellipse. Made and destroyed by PhysicsWorld; the world owns it.
//
// Model, per fixed step (see WorldWheel.cpp for the maths):
// - the ray starts at the mount point (the wheel centre at full compression) and reaches
//   suspensionDistance + radius down; the load is spring * (compression - target) + damper *
//   compression speed, never pulling;
// - slip velocities are solved semi-implicitly against the body's effective mass and the
//   wheel's inertia, so a car at rest holds still and low-speed slip does not oscillate;
// - forwardSlip = (spin * radius - forward speed) / max(|forward speed|, 1 m/s) and
//   sidewaysSlip = sideways speed / max(|forward speed|, 1 m/s), as the tyre holds them after
//   the step's forces;
// - a brake never reverses the spin; with antiLock, while the wheel rolls faster than walking
//   pace, the brake passes at most 90% of the torque the tyre's peak grip can hold;
// - a tyre sliding lengthways past its peak (locked or spun) puts its one sliding force against
//   the patch's slip velocity, so it keeps little sideways grip; torques of any size (the largest float included) are
//   clamped to a large finite limit, and the spin to +-kMaxSpin rad/s.
// Limitations: the wheel stands on static solid colliders only (road, terrain, barriers), not
// on other bodies; the ground is taken as not moving.
#include <cmath>
#include <cstdint>

#include "platform/physics/FrictionCurve.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RayRibbon.h"

namespace racer {

class PhysicsWorld;
class WorldBody;
class WorldCollider;

struct WheelSettings {
    glm::vec3 position{0.0f};         ///< body-local mount point: the wheel centre at full compression
    float radius = 0.5f;              ///< m, > 0
    float mass = 20.0f;               ///< kg, > 0 (spin inertia 0.5 * mass * radius²)
    float suspensionDistance = 0.3f;  ///< m of travel, >= 0
    float spring = 35000.0f;          ///< N/m, >= 0
    float damper = 4500.0f;           ///< N·s/m, >= 0
    float targetPosition = 0.5f;      ///< 0 fully extended .. 1 fully compressed: where the spring rests
    float wheelDampingRate = 0.25f;   ///< N·m·s of spin drag (bearings, rolling resistance)
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    /// Anti-lock brakes: at speed the brake passes no more torque than the tyre's peak grip can
    /// hold, so a hard brake stops the car on gripping tyres instead of locking them.
    /// A brake at rest or at walking pace still locks the wheel (and holds the car).
    bool antiLock = false;
    bool enabled = true;
    void* user = nullptr;             ///< opaque, for the binding (the wheel component)
};

/// What the wheel stands on this step.
struct WheelContact {
    glm::vec3 point{0.0f};           ///< world ground point under the wheel
    glm::vec3 normal{0.0f};          ///< world ground normal; zero vector when the wheel touches nothing
    glm::vec3 forwardDir{0.0f};      ///< world rolling direction along the ground
    glm::vec3 sidewaysDir{0.0f};     ///< world sideways direction (to the wheel's right)
    float forwardSlip = 0.0f;        ///< see the model above; positive when spinning faster than the ground
    float sidewaysSlip = 0.0f;       ///< positive when the tyre slides to the right
    float force = 0.0f;              ///< N of suspension load
    WorldCollider* collider = nullptr;  ///< the ground collider (not owned)
};

class WorldWheel {
public:
    static constexpr float kMaxSpin = 3000.0f;     ///< rad/s, the spin limit (about 28 650 rpm)
    static constexpr float kMaxTorque = 1.0e7f;    ///< N·m, torques are clamped to this

    WorldWheel(const WorldWheel&) = delete;
    WorldWheel& operator=(const WorldWheel&) = delete;

    // Written by the game each step (they stay set until changed).
    float motorTorque = 0.0f;   ///< N·m, positive drives forwards; any float (clamped internally)
    float brakeTorque = 0.0f;   ///< N·m, >= 0; any float (negative counts as 0)
    /// Degrees about the body's up axis, positive to the right.
    float SteerAngle() const { return steerAngle; }
    void SetSteerAngle(float degrees) { steerAngle = std::isfinite(degrees) ? degrees : 0.0f; }

    /// Settings may be changed between steps (suspension, curves, radius...).
    WheelSettings settings;

    float Radius() const { return settings.radius; }
    /// Revolutions per minute, positive rolling forwards.
    float Rpm() const;
    /// rad/s, positive rolling forwards.
    float AngularVelocity() const { return spin; }
    bool IsGrounded() const { return grounded; }
    /// The ground this step; normal is zero when not grounded.
    const WheelContact& Contact() const { return contact; }
    /// Fills `out` and returns true when grounded.
    bool GetGroundHit(WheelContact& out) const;
    /// Wheel centre in world space, including suspension travel.
    glm::vec3 WorldPosition() const;
    /// Wheel rotation in world space: body, then steer, then spin about the axle.
    glm::quat WorldRotation() const;
    /// m of compression from full extension (0 .. suspensionDistance).
    float Compression() const { return compression; }

    WorldBody& Body() const { return *body; }
    bool IsEnabled() const { return settings.enabled; }
    void SetEnabled(bool on);

private:
    friend class PhysicsWorld;
    WorldWheel(PhysicsWorld& world, WorldBody& body, const WheelSettings& s);
    void CastSuspension(float dt);     // pass 1: ground and load
    void ApplyForces(float dt);        // pass 2: tyre forces and spin

    PhysicsWorld* world;
    WorldBody* body;
    float steerAngle = 0.0f;
    float trigSteer = 0.0f;     // the steer angle steerSin and steerCos were taken for
    double steerSin = 0.0, steerCos = 1.0;
    float spin = 0.0f;          // rad/s
    float spinAngle = 0.0f;     // rad, wrapped
    float compression = 0.0f;   // m
    bool grounded = false;
    WheelContact contact;
    RayHint groundHint;  // where on a ribbon the suspension ray was last step
};

}  // namespace racer
