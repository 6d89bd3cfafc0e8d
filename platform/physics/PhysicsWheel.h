#pragma once
// The physics wheel component: a WorldWheel on the rigid body of its object or an ancestor,
// mounted at the object's position relative to the body (plus `center`). Game code writes
// motorTorque, brakeTorque and steerAngle; the physics step reads them every fixed step. It is a
// Collider so that switching a car's colliders off and on includes its wheels, but it has no
// shape of its own (the suspension ray is the wheel's contact with the world).
#include "platform/core/Math.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/FrictionCurve.h"
#include "platform/physics/WorldWheel.h"

namespace racer {

class PhysicsWheel final : public Collider {
public:
    // Settings (scene fields); changes after the wheel exists are applied each step.
    float radius = 0.5f;              ///< m
    float mass = 20.0f;               ///< kg
    float suspensionDistance = 0.3f;  ///< m
    float spring = 35000.0f;          ///< N/m
    float damper = 4500.0f;           ///< N·s/m
    float targetPosition = 0.5f;      ///< 0 extended .. 1 compressed
    float wheelDampingRate = 0.25f;   ///< N·m·s
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    bool antiLock = false;            ///< anti-lock brakes (see WheelSettings::antiLock)

    // Inputs, kept until changed.
    float motorTorque = 0.0f;  ///< N·m, positive forwards; any float
    float brakeTorque = 0.0f;  ///< N·m, >= 0; any float
    float steerAngle = 0.0f;   ///< degrees about the body's up axis, positive to the right

    PhysicsWheel() = default;
    PhysicsWheel(const PhysicsWheel& o);
    ~PhysicsWheel() override;

    void OnBecameActive() override;
    void OnBecameInactive() override;

    /// Revolutions per minute, positive rolling forwards; 0 before the wheel exists.
    float Rpm() const { return wheel ? wheel->Rpm() : 0.0f; }
    float Radius() const { return radius; }
    bool IsGrounded() const { return wheel && wheel->IsGrounded(); }
    /// World position (suspension travel included) and rotation (steer and spin included).
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    /// The ground under the wheel; false (and a zero normal in `out`) when it touches nothing.
    bool GetGroundHit(WheelContact& out) const;
    /// The underlying wheel (owned by the physics world), or null before first enabled.
    WorldWheel* Wheel() const { return wheel; }

protected:
    void FillShape(ColliderSettings&, const Vec3&) const override {}
    void DrawOutline(DebugDraw&) const override {}  // never a trigger

private:
    friend class PhysicsSystem;
    void CopySettings(WheelSettings& s) const;
    WorldWheel* wheel = nullptr;
};

}  // namespace racer
