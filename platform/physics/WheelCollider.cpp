/*
 * Ties a wheel component to the physics system, which it registers with on enabling and leaves on
 * destruction. Settings live here and are copied out through CopySettings, while pose and contact
 * are read back from the simulated wheel when there is one.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"

namespace racer {

// Takes the settings and current inputs but not the source's system or wheel, so two components
// never share one simulated wheel.
WheelCollider::WheelCollider(const WheelCollider& o)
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
      motorTorque(o.motorTorque),
      brakeTorque(o.brakeTorque),
      steerAngle(o.steerAngle) {}

WheelCollider::~WheelCollider() {
    if (system) system->RemoveWheel(*this);
}

void WheelCollider::OnEnable() {
    // Looked up once and kept through disabling, so the destructor can still remove a disabled
    // wheel.
    if (!system) system = &Scene().System<PhysicsSystem>();
    system->EnableWheel(*this);
}

void WheelCollider::OnDisable() {
    if (system) system->DisableWheel(*this);
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    if (!wheel) {
        position = Object().Position();
        rotation = Object().Rotation();
        return;
    }
    position = wheel->WorldPosition();
    rotation = wheel->WorldRotation();
}

bool WheelCollider::GetGroundHit(WheelContact& out) const {
    // Without a wheel the caller gets a default contact and false, not stale data.
    out = wheel ? wheel->Contact() : WheelContact{};
    return wheel && wheel->IsGrounded();
}

void WheelCollider::CopySettings(WheelSettings& s) const {
    s.radius = radius;
    s.mass = mass;
    s.suspensionDistance = suspensionDistance;
    s.spring = spring;
    s.damper = damper;
    s.targetPosition = targetPosition;
    s.wheelDampingRate = wheelDampingRate;
    s.forwardFriction = forwardFriction;
    s.sidewaysFriction = sidewaysFriction;
}

}  // namespace racer
