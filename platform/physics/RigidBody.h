#pragma once
// The rigid body component: gives its object a body in the scene's physics world. The object
// follows the body after each fixed step; when game code moves the object, the body follows
// (a teleport, velocities kept). Scene fields are the settings; the setters also reach the body.
// It is drawn between its last two step poses (platform/core/DrawnPose.h).
#include "platform/core/Component.h"
#include "platform/core/DrawnPose.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace racer {

class WorldBody;
class PhysicsSystem;

class RigidBody final : public Component, public DrawnPoseSource {
public:
    float mass = 1.0f;             ///< kg, > 0
    float drag = 0.0f;             ///< 1/s: velocity *= max(0, 1 - drag * dt) each step
    float angularDrag = 0.05f;     ///< 1/s, likewise for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    Vec3 centerOfMass{0.0f};       ///< body-local centre of mass (m)

    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    void OnFirstInit() override;
    void OnBecameActive() override;
    void OnBecameInactive() override;

    Vec3 Velocity() const;                ///< m/s, world, of the centre of mass
    void SetVelocity(const Vec3& v);
    Vec3 AngularVelocity() const;         ///< rad/s, world
    void SetAngularVelocity(const Vec3& w);
    float Drag() const { return drag; }
    void SetDrag(float perSecond);
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float perSecond);
    Vec3 CenterOfMass() const { return centerOfMass; }
    void SetCenterOfMass(const Vec3& local);
    void SetUseGravity(bool on);
    void SetMass(float kg);

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    /// The body in the physics world (created on first use; owned by the world), or null if
    /// the object has not been active yet.
    WorldBody* Body() const { return body; }

    /// Between the pose the last step started from and the one it left, when the object is still
    /// where that step left it; a body that game code moved since, or that no step has moved
    /// yet, is drawn where it is.
    bool DrawnPose(float fraction, Vec3& position, Quat& rotation) const override;

private:
    friend class PhysicsSystem;
    PhysicsSystem* system = nullptr;
    WorldBody* body = nullptr;
    Vec3 syncedPosition{0.0f};  // the object pose last written from the body
    Quat syncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 stepFromPosition{0.0f};  // the object pose the last step started from
    Quat stepFromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool stepped = false;         // the two poses above and the synced ones are a step apart
    bool simulated = false;
};

}  // namespace racer
