#pragma once
// A rigid body of the physics world. Its pose is its object's pose (not the centre of mass's);
// drag and angular drag have the game-engine meaning: each step the velocity is multiplied by
// max(0, 1 - drag * dt). Bodies never sleep, so a car at rest still answers to forces and wheels.
// Made and destroyed by PhysicsWorld; the world owns it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;

namespace racer {

class PhysicsWorld;
class WorldCollider;
class WorldWheel;

struct BodySettings {
    float mass = 1.0f;                        ///< kg, > 0
    glm::vec3 position{0.0f};                 ///< world position of the body's object
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation of the body's object
    glm::vec3 centerOfMass{0.0f};             ///< body-local centre of mass (m)
    float drag = 0.0f;                        ///< 1/s, >= 0
    float angularDrag = 0.05f;                ///< 1/s, >= 0
    bool useGravity = true;
    bool isKinematic = false;                 ///< moved only by SetPose; pushes dynamic bodies
    void* user = nullptr;                     ///< opaque, for the binding (the rigid body component)
};

class WorldBody {
public:
    ~WorldBody();
    WorldBody(const WorldBody&) = delete;
    WorldBody& operator=(const WorldBody&) = delete;

    // Pose of the body's object.
    glm::vec3 Position() const;
    glm::quat Rotation() const;
    /// Teleports: the body is put at this object pose at once; velocities are kept.
    void SetPose(const glm::vec3& position, const glm::quat& rotation);
    void SetPosition(const glm::vec3& position) { SetPose(position, Rotation()); }
    void SetRotation(const glm::quat& rotation) { SetPose(Position(), rotation); }

    /// World velocity of the centre of mass (m/s).
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);
    /// World angular velocity (rad/s).
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    /// World velocity of the body's material point at a world position (m/s).
    glm::vec3 PointVelocity(const glm::vec3& worldPoint) const;

    float Mass() const { return mass; }
    /// kg; values <= 0 or not finite are refused with one log line.
    void SetMass(float kg);
    /// Body-local centre of mass (m); the object's pose does not move when it changes.
    glm::vec3 CenterOfMass() const { return centerOfMass; }
    void SetCenterOfMass(const glm::vec3& local);
    glm::vec3 WorldCenterOfMass() const;

    float Drag() const { return drag; }
    void SetDrag(float perSecond) { drag = perSecond > 0.0f ? perSecond : 0.0f; }
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float perSecond) { angularDrag = perSecond > 0.0f ? perSecond : 0.0f; }
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool on);
    bool IsKinematic() const { return kinematic; }
    /// False while taken out of the simulation (see PhysicsWorld::SetBodySimulated).
    bool IsSimulated() const { return simulated; }
    void SetKinematic(bool on);

    /// World-axis force; Force and Acceleration act over the next step, the others at once.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    /// Body-axis force through the centre of mass.
    void AddRelativeForce(const glm::vec3& localForce, ForceMode mode = ForceMode::Force);
    /// World-axis force at a world point (adds the torque about the centre of mass).
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    /// World-axis torque (N·m in Force mode).
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& localTorque, ForceMode mode = ForceMode::Force);

    /// Colliders attached to this body (not owned).
    const std::vector<WorldCollider*>& Colliders() const { return colliders; }
    PhysicsWorld& World() const { return *world; }

    void* user = nullptr;  ///< opaque, for the binding

private:
    friend class PhysicsWorld;
    friend class WorldWheel;
    friend class WorldCollider;
    WorldBody(PhysicsWorld& world, const BodySettings& s);
    void RebuildShape();      // compound children from the enabled solid colliders
    void UpdateMassProperties();
    glm::vec3 ObjectToComOffsetWorld() const;

    PhysicsWorld* world;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<WorldCollider*> colliders;      // all attached, solid and trigger
    std::vector<WorldCollider*> childColliders;  // compound child index -> collider
    std::vector<WorldWheel*> wheels;
    glm::vec3 centerOfMass{0.0f};
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    bool simulated = true;
    int groundedWheels = 0;  // per step, set by the wheel pass
    glm::vec3 predictedVelocity{0.0f};
    glm::vec3 predictedAngularVelocity{0.0f};
    // The sine and cosine of the last steer angle one of its wheels worked out (by its bits, so
    // -0 and 0 stay apart): a car's front wheels steer alike, and the second one takes them here.
    std::uint32_t steerBits = 0;  // of 0.0f
    double steerSin = 0.0, steerCos = 1.0;
};

}  // namespace racer
