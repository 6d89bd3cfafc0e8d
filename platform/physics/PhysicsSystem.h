#pragma once
// The scene's physics: one PhysicsWorld, stepped once per fixed step after the components' own
// fixed steps. Each step it
//   1. moves bodies whose objects game code moved (teleports) and hands the wheels their inputs;
//   2. steps the world;
//   3. puts each body's object at the body's pose;
//   4. tells both sides of every contact event: the collider's object and, when different, the
//      object of the rigid body it moves with (trigger begin/persist/end, collision
//      begin/persist/end, each with the other collider and its object).
// Components find it with Scene().System<PhysicsSystem>().
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer {

class Collider;
class RigidBody;
class PhysicsWheel;

/// What a scene ray cast found.
struct SceneRaycastHit {
    Collider* collider = nullptr;    ///< the collider component hit (not owned)
    SceneObject* object = nullptr;    ///< its object (not owned)
    Vec3 point{0.0f};                ///< world hit point
    Vec3 normal{0.0f};               ///< world surface normal facing the ray's origin
    float distance = 0.0f;           ///< m from the origin
    std::string_view Tag() const;    ///< the object's tag ("" if none)
};

class PhysicsSystem final : public SceneSystem {
public:
    explicit PhysicsSystem(Scene& scene);
    ~PhysicsSystem() override;

    void FixedStep(float dt) override;

    /// Closest collider along a ray whose object's layer is in the mask (see PhysicsWorld); the
    /// colliders on `passThrough`'s body are looked through. `hint`: see PhysicsWorld::Raycast.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                 SceneRaycastHit& out, const RigidBody* passThrough = nullptr, RayHint* hint = nullptr) const;
    /// The colliders a ray with this mask and pass-through body, lying wholly inside the box
    /// [low, high], might hit, for the Raycast below (PhysicsWorld::GatherRayTargets).
    void GatherRayTargets(const Vec3& low, const Vec3& high, std::uint32_t layerMask, const RigidBody* passThrough,
                          RayTargets& out) const;
    /// Raycast for a ray lying inside the box `targets` were gathered for, with the same mask and
    /// pass-through body: the same answer, found from the gathered colliders where it can be.
    bool Raycast(const RayTargets& targets, const Vec3& origin, const Vec3& direction, float maxDistance,
                 std::uint32_t layerMask, SceneRaycastHit& out, const RigidBody* passThrough = nullptr,
                 RayHint* hint = nullptr) const;

    PhysicsWorld& World() { return world; }

    // Used by the physics components.
    WorldBody* EnsureBody(RigidBody& rb);
    void SetBodySimulated(RigidBody& rb, bool on);
    void RemoveBody(RigidBody& rb);
    void EnableCollider(Collider& c);
    void DisableCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void EnableWheel(PhysicsWheel& w);
    void DisableWheel(PhysicsWheel& w);
    void RemoveWheel(PhysicsWheel& w);

private:
    /// A world hit as the scene sees it; false for a collider with no component.
    static bool Report(const RaycastHit& hit, SceneRaycastHit& out);
    RigidBody* FindBodyFor(const SceneObject& object) const;
    void Dispatch(const WorldContact& e);

    Scene* scene;
    PhysicsWorld world;
    std::vector<RigidBody*> bodies;
    std::vector<PhysicsWheel*> wheels;
    std::vector<WorldContact> dispatching;           // this step's events, copied before hooks run
    std::vector<WorldCollider*> pendingDestroy;    // colliders removed while hooks ran
    std::vector<WorldBody*> pendingDestroyBodies;  // bodies removed while hooks ran
    bool inDispatch = false;
    bool reserveAfterDispatch = false;             // a hook made a body: grow the room after it
};

}  // namespace racer
