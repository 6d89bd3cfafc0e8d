/*
 * Wraps a Bullet rigid body so that callers work with the object's own position while Bullet works
 * at the centre of mass. Every pose crosses that offset on the way in and out. Solid colliders
 * become children of one compound shape, and their volumes also set the inertia, so a change of
 * mass, centre of mass or kinematic state has to refresh the derived data. Forces are ignored
 * while the body is not simulated, but poses and velocities can still be set.
 */
#include "platform/physics/WorldBody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/WorldCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

WorldBody::WorldBody(PhysicsWorld& w, const BodySettings& s)
    : user(s.user),
      world(&w),
      centerOfMass(s.centerOfMass),
      mass(s.mass),
      drag(std::max(0.0f, s.drag)),
      angularDrag(std::max(0.0f, s.angularDrag)),
      useGravity(s.useGravity),
      kinematic(s.isKinematic) {
    // Bullet reads a mass of zero as an immovable body, and a NaN would spread into every
    // velocity, so neither gets through.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        w.Log().Info("physics: body mass must be positive; using 1 kg");
        mass = 1.0f;
    }
    compound = std::make_unique<btCompoundShape>(false, 4);
    // The inertia of (1, 1, 1) is a placeholder until UpdateMassProperties runs at the end. With
    // no motion state, the body's own transform is the pose.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), btVector3(1, 1, 1));
    info.m_linearDamping = 0;  // drag is applied by the world with the game-engine meaning
    info.m_angularDamping = 0;
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(this);
    body->setUserIndex(bt::kBodyObject);
    body->setActivationState(DISABLE_DEACTIVATION);
    const glm::quat rotation = glm::normalize(s.rotation);
    // Bullet's origin is the centre of mass. An unrotated object at height 1 with its centre of
    // mass at -0.3 puts the body at 0.7, and Position() subtracts the offset to return 1.
    body->setCenterOfMassTransform(ToBt(s.position + rotation * centerOfMass, rotation));
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Without this flag, adding the body to a Bullet world would overwrite its gravity with the
    // world's, undoing useGravity = false.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(useGravity ? ToBt(w.Gravity()) : btVector3(0, 0, 0));
    UpdateMassProperties();
}

WorldBody::~WorldBody() = default;

glm::vec3 WorldBody::Position() const {
    const btTransform& t = body->getWorldTransform();
    return ToGlm(t.getOrigin()) - ToGlm(t.getRotation()) * centerOfMass;
}

glm::quat WorldBody::Rotation() const { return ToGlm(body->getWorldTransform().getRotation()); }

glm::vec3 WorldBody::ObjectToComOffsetWorld() const { return Rotation() * centerOfMass; }

void WorldBody::SetPose(const glm::vec3& position, const glm::quat& rotation) {
    const glm::quat r = glm::normalize(rotation);
    body->setCenterOfMassTransform(ToBt(position + r * centerOfMass, r));
    // For a kinematic body Bullet keeps the previous pose as the interpolation pose, so it is set
    // explicitly to make this a jump and not a movement.
    body->setInterpolationWorldTransform(body->getWorldTransform());
    if (simulated && body->getBroadphaseHandle()) world->RefreshBodyBounds(*body);
    world->SyncLeaves(*this);
}

glm::vec3 WorldBody::Velocity() const { return ToGlm(body->getLinearVelocity()); }
void WorldBody::SetVelocity(const glm::vec3& v) { body->setLinearVelocity(ToBt(v)); }
glm::vec3 WorldBody::AngularVelocity() const { return ToGlm(body->getAngularVelocity()); }
void WorldBody::SetAngularVelocity(const glm::vec3& w) { body->setAngularVelocity(ToBt(w)); }

glm::vec3 WorldBody::PointVelocity(const glm::vec3& worldPoint) const {
    // The offset is in world axes from the centre of mass, and the result is v + w x offset.
    // Spinning at 2 rad/s about y, a point 1 m along x gains -2 m/s along z.
    return ToGlm(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

glm::vec3 WorldBody::WorldCenterOfMass() const { return ToGlm(body->getCenterOfMassPosition()); }

void WorldBody::SetMass(float kg) {
    if (!std::isfinite(kg) || kg <= 0.0f) {
        world->Log().Info("physics: body mass must be positive; kept " + std::to_string(mass) + " kg");
        return;
    }
    mass = kg;
    UpdateMassProperties();
}

void WorldBody::SetCenterOfMass(const glm::vec3& local) {
    // Read the pose before centerOfMass changes, since Position() depends on it. The object then
    // stays where it is while the body's frame moves, which shifts the children and the inertia
    // too.
    const glm::vec3 p = Position();
    const glm::quat r = Rotation();
    centerOfMass = local;
    body->setCenterOfMassTransform(ToBt(p + r * centerOfMass, r));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    RebuildShape();
    UpdateMassProperties();
}

void WorldBody::SetUseGravity(bool on) {
    useGravity = on;
    body->setGravity(on ? ToBt(world->Gravity()) : btVector3(0, 0, 0));
}

void WorldBody::SetKinematic(bool on) {
    if (on == kinematic) return;
    kinematic = on;
    // Bullet sorts bodies into static/kinematic/dynamic when they are added.
    if (simulated) world->Dynamics().removeRigidBody(body.get());
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (on) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    // Must come before the body is added again: a zero mass also sets Bullet's static flag, which
    // addRigidBody uses for sorting.
    UpdateMassProperties();
    if (simulated) world->Dynamics().addRigidBody(body.get());
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setGravity(useGravity ? ToBt(world->Gravity()) : btVector3(0, 0, 0));
}

// Force and Acceleration add up until the next step, while the other two change velocity at once.
// Acceleration 2 on 1200 kg applies 2400 N.
void WorldBody::AddForce(const glm::vec3& f, ForceMode mode) {
    if (!simulated) return;  // out of the world (hidden): nothing to push
    switch (mode) {
        case ForceMode::Force: body->applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: body->applyCentralForce(ToBt(f * mass)); break;
        case ForceMode::Impulse: body->applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + ToBt(f)); break;
    }
}

void WorldBody::AddRelativeForce(const glm::vec3& localForce, ForceMode mode) { AddForce(Rotation() * localForce, mode); }

void WorldBody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
    if (!simulated) return;  // out of the world (hidden): nothing to push
    const btVector3 rel = ToBt(worldPoint) - body->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: body->applyForce(ToBt(f), rel); break;
        case ForceMode::Acceleration: body->applyForce(ToBt(f * mass), rel); break;
        case ForceMode::Impulse: body->applyImpulse(ToBt(f), rel); break;
        // Scaled by mass, the impulse changes the centre of mass velocity by exactly f, and the
        // lever arm adds spin that does depend on inertia.
        case ForceMode::VelocityChange: body->applyImpulse(ToBt(f * mass), rel); break;
    }
}

void WorldBody::AddTorque(const glm::vec3& t, ForceMode mode) {
    if (!simulated) return;  // out of the world (hidden): nothing to push
    switch (mode) {
        case ForceMode::Force: body->applyTorque(ToBt(t)); break;
        case ForceMode::Impulse: body->applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: scale by the inertia tensor so the angular change is exactly t.
            const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
            // Despite its name this is in world axes; AddRelativeTorque has already rotated its
            // argument.
            const btVector3 local = ToBt(t);
            btVector3 scaled = invI.inverse() * local;
            // A kinematic body has a zero inverse inertia, whose inverse is not finite, so both
            // mass-independent modes leave it alone.
            if (!std::isfinite(scaled.x()) || !std::isfinite(scaled.y()) || !std::isfinite(scaled.z())) return;
            if (mode == ForceMode::Acceleration) body->applyTorque(scaled);
            else body->setAngularVelocity(body->getAngularVelocity() + local);
            break;
        }
    }
}

void WorldBody::AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode) {
    AddTorque(Rotation() * localTorque, mode);
}

void WorldBody::RebuildShape() {
    while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    childColliders.clear();
    // Children sit in the centre-of-mass frame, which is the Bullet body's own frame.
    const btTransform toCom(btQuaternion::getIdentity(), ToBt(-centerOfMass));
    for (WorldCollider* c : colliders) {
        // Colliders left out keep -1. With a trigger second of three, the indices are 0, -1, 1, so
        // a compound child index also finds its collider in childColliders.
        c->childIndex = -1;
        if (c->trigger || !c->enabled || !c->usable) continue;
        compound->addChildShape(toCom * ToBt(c->localPosition, c->localRotation), c->collisionShape.get());
        c->childIndex = static_cast<int>(childColliders.size());
        childColliders.push_back(c);
    }
    // Removing children by index leaves the old bounds and adding only grows them, so they are
    // worked out afresh.
    compound->recalculateLocalAabb();
    if (world->dynamics && simulated && body->getBroadphaseHandle()) world->RefreshBodyBounds(*body);
    world->SyncLeaves(*this);
}

void WorldBody::UpdateMassProperties() {
    // Inertia from the solid colliders (enabled or not, so switching colliders off while
    // blinking does not change how the car turns), mass shared by volume; parallel axis to the
    // centre of mass; principal axes taken along the body's axes.
    float totalVolume = 0.0f;
    for (const WorldCollider* c : colliders)
        if (!c->trigger && c->usable) totalVolume += c->volume;
    glm::vec3 inertia(0.0f);
    if (totalVolume > 0.0f) {
        for (const WorldCollider* c : colliders) {
            if (c->trigger || !c->usable) continue;
            // Volumes 3 and 1 in a 1200 kg body get 900 and 300 kg.
            const float m = mass * c->volume / totalVolume;
            glm::vec3 own;
            if (c->shape == ColliderShape::Box) {
                const glm::vec3 e = c->halfExtents * 2.0f;
                own = m / 12.0f * glm::vec3(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y);
            } else if (c->shape == ColliderShape::Sphere) {
                own = glm::vec3(0.4f * m * c->radius * c->radius);
            } else {
                // Capsule as a cylinder of its full length.
                const float r = c->radius, h = 2.0f * (c->halfSegment + r);
                const float axial = 0.5f * m * r * r, across = m * (3.0f * r * r + h * h) / 12.0f;
                own = glm::vec3(across);
                own[c->direction] = axial;
            }
            // Rotate the diagonal tensor into body axes and keep its diagonal.
            const glm::mat3 R = glm::mat3_cast(c->localRotation);
            glm::vec3 diag(0.0f);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) diag[i] += R[k][i] * R[k][i] * own[k];
            const glm::vec3 d = c->localPosition - centerOfMass;
            // Parallel axis term: 900 kg sitting 1 m along x adds nothing about x and 900 about y
            // and z.
            diag += m * glm::vec3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
            inertia += diag;
        }
    } else {
        inertia = glm::vec3(0.4f * mass * 0.25f);  // a 0.5 m sphere
    }
    // Bullet takes a zero inertia component as infinite resistance to turning, so tiny shapes get
    // a floor that scales with mass.
    inertia = glm::max(inertia, glm::vec3(1e-4f * mass));
    // Zero makes the body immovable to forces, while the mass member keeps its value for when
    // kinematic is switched off.
    if (kinematic) body->setMassProps(0, btVector3(0, 0, 0));
    else body->setMassProps(mass, ToBt(inertia));
    // Refreshes the world-space inverse inertia that AddTorque reads.
    body->updateInertiaTensor();
}

}  // namespace racer
