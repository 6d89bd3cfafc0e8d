/*
 * Ties the wheel component to its WorldWheel in the physics world. Activation looks up the scene's
 * PhysicsSystem once and hands the wheel over; deactivation and destruction go back through that
 * same pointer. Pose and ground queries read the WorldWheel, with fallbacks while there is none.
 */
#include "platform/physics/PhysicsWheel.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"

namespace racer {

// The `wheel` pointer is left out and starts null, so two components never share one WorldWheel;
// settings and current inputs carry over.
PhysicsWheel::PhysicsWheel(const PhysicsWheel& o)
    : Collider(o),
      radius(o.radius),
      mass(o.mass),
      suspensionDistance(o.suspensionDistance),
      spring(o.spring),
      damper(o.damper),
      targetPosition(o.targetPosition),
      wheelDampingRate(o.wheelDampingRate),
      forwardFriction(o.forwardFriction),
      sidewaysFriction(o.sidewaysFriction),
      antiLock(o.antiLock),
      motorTorque(o.motorTorque),
      brakeTorque(o.brakeTorque),
      steerAngle(o.steerAngle) {}

// A component that was never activated may have no system, hence the check.
PhysicsWheel::~PhysicsWheel() {
    if (system) system->RemoveWheel(*this);
}

void PhysicsWheel::OnBecameActive() {
    if (!system) system = &Scene().System<PhysicsSystem>();
    system->EnableWheel(*this);
}

void PhysicsWheel::OnBecameInactive() {
    if (system) system->DisableWheel(*this);
}

void PhysicsWheel::GetWorldPose(Vec3& position, Quat& rotation) const {
    // Without a WorldWheel the object's own pose stands in.
    if (!wheel) {
        position = Object().Position();
        rotation = Object().Rotation();
        return;
    }
    position = wheel->WorldPosition();
    rotation = wheel->WorldRotation();
}

bool PhysicsWheel::GetGroundHit(WheelContact& out) const {
    // Overwritten even when the result is false, so no stale contact survives in `out`.
    out = wheel ? wheel->Contact() : WheelContact{};
    return wheel && wheel->IsGrounded();
}

// Torques and steering are inputs, not settings, so they are not copied here.
void PhysicsWheel::CopySettings(WheelSettings& s) const {
    s.radius = radius;
    s.mass = mass;
    s.suspensionDistance = suspensionDistance;
    s.spring = spring;
    s.damper = damper;
    s.targetPosition = targetPosition;
    s.wheelDampingRate = wheelDampingRate;
    s.forwardFriction = forwardFriction;
    s.sidewaysFriction = sidewaysFriction;
    s.antiLock = antiLock;
}

}  // namespace racer
