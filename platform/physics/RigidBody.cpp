/*
 * Passes a component's settings, forces and lifecycle events on to a body in the physics world,
 * and works out the pose to draw between two steps. The component holds only pointers to the
 * physics system and the body, both null at first. Setters for settings store the value in the
 * scene field as well, so it is kept while there is no body; velocities and forces are dropped
 * then.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/WorldBody.h"
#include "platform/physics/PhysicsSystem.h"

namespace racer {

// Copies the settings only. The system, body and step poses start at their defaults, so two
// components never share one body.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      centerOfMass(o.centerOfMass) {}

RigidBody::~RigidBody() {
    if (system) system->RemoveBody(*this);
}

void RigidBody::OnFirstInit() {
    system = &Scene().System<PhysicsSystem>();
    system->EnsureBody(*this);
}

void RigidBody::OnBecameActive() {
    // Looks the system up here too, in case it has not been set yet.
    if (!system) system = &Scene().System<PhysicsSystem>();
    system->SetBodySimulated(*this, true);
}

void RigidBody::OnBecameInactive() {
    if (system) system->SetBodySimulated(*this, false);
}

// Blends the last step's start and end poses: at fraction 0.25, x going from 2 to 6 is drawn at 3.
// On false the outputs may already hold the object's current pose.
bool RigidBody::DrawnPose(float fraction, Vec3& position, Quat& rotation) const {
    if (!stepped || !simulated || isKinematic) return false;
    const SceneObject& o = Object();
    position = o.Position();
    rotation = o.Rotation();
    // Exact comparison works because an untouched object still holds the very values last synced.
    if (position != syncedPosition || rotation != syncedRotation) return false;  // moved by game code
    const float t = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    position = glm::mix(stepFromPosition, syncedPosition, t);
    rotation = glm::slerp(stepFromRotation, syncedRotation, t);
    return true;
}

Vec3 RigidBody::Velocity() const { return body ? body->Velocity() : Vec3(0.0f); }
void RigidBody::SetVelocity(const Vec3& v) { if (body) body->SetVelocity(v); }
Vec3 RigidBody::AngularVelocity() const { return body ? body->AngularVelocity() : Vec3(0.0f); }
void RigidBody::SetAngularVelocity(const Vec3& w) { if (body) body->SetAngularVelocity(w); }

void RigidBody::SetDrag(float perSecond) {
    drag = perSecond;
    if (body) body->SetDrag(perSecond);
}

void RigidBody::SetAngularDrag(float perSecond) {
    angularDrag = perSecond;
    if (body) body->SetAngularDrag(perSecond);
}

void RigidBody::SetCenterOfMass(const Vec3& local) {
    centerOfMass = local;
    if (body) body->SetCenterOfMass(local);
}

void RigidBody::SetUseGravity(bool on) {
    useGravity = on;
    if (body) body->SetUseGravity(on);
}

void RigidBody::SetMass(float kg) {
    // The body goes first and its mass is read back, so the field shows what the body actually
    // uses.
    if (body) body->SetMass(kg);
    if (body) mass = body->Mass();
    else mass = kg;
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) { if (body) body->AddForce(f, mode); }
void RigidBody::AddRelativeForce(const Vec3& f, ForceMode mode) { if (body) body->AddRelativeForce(f, mode); }
void RigidBody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    if (body) body->AddForceAtPosition(f, p, mode);
}
void RigidBody::AddTorque(const Vec3& t, ForceMode mode) { if (body) body->AddTorque(t, mode); }

}  // namespace racer
