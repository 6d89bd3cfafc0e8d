#pragma once
// Collider components: a box, sphere, capsule or triangle-mesh shape on an object. A collider
// on an object that has a RigidBody (itself or an ancestor) moves with that body; otherwise it
// is static. Enabling and disabling the component (or its object) switches the shape on and off.
//
// Limitations: the shape's pose and scale relative to its body (or, when static, its world pose)
// are taken when the collider is enabled; moving the object of a static collider afterwards
// needs the collider switched off and on again.
//
// Trigger colliders show as wireframes in debug drawing (the triggers layer).
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Math.h"

namespace racer {

class WorldCollider;
class PhysicsSystem;
class RigidBody;
struct ColliderSettings;

class Collider : public Component, public DebugDrawn {
public:
    bool isTrigger = false;  ///< overlaps reported as triggers, no collision response
    Vec3 center{0.0f};       ///< shape centre in the object's local space

    Collider() = default;
    Collider(const Collider& o) : Component(o), DebugDrawn(), isTrigger(o.isTrigger), center(o.center) {}
    ~Collider() override;

    std::uint32_t DebugDrawLayerOf() const override { return kDebugDrawTriggers; }
    /// Triggers only: the shape's outline where the object is now.
    void DrawDebug(DebugDraw& draw) override;

    void OnBecameActive() override;
    void OnBecameInactive() override;

    /// The rigid body this collider moves with, or null when static (not owned).
    RigidBody* AttachedRigidBody() const { return attached; }
    /// The shape in the physics world, or null before the collider was first enabled.
    WorldCollider* Handle() const { return handle; }

protected:
    /// Fills the shape part of `s` for an object of this world scale.
    virtual void FillShape(ColliderSettings& s, const Vec3& scale) const = 0;
    /// Draws the shape's outline in world space.
    virtual void DrawOutline(DebugDraw& draw) const = 0;
    friend class PhysicsSystem;
    PhysicsSystem* system = nullptr;
    WorldCollider* handle = nullptr;
    RigidBody* attached = nullptr;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1.0f};  ///< full edge lengths in local units (scaled by the object)
    BoxCollider() = default;
    BoxCollider(const BoxCollider& o) : Collider(o), size(o.size) {}
protected:
    void FillShape(ColliderSettings& s, const Vec3& scale) const override;
    void DrawOutline(DebugDraw& draw) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  ///< local units (scaled by the object's largest scale)
    SphereCollider() = default;
    SphereCollider(const SphereCollider& o) : Collider(o), radius(o.radius) {}
protected:
    void FillShape(ColliderSettings& s, const Vec3& scale) const override;
    void DrawOutline(DebugDraw& draw) const override;
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;  ///< local units
    float height = 2.0f;  ///< total height including the caps, local units
    int direction = 1;    ///< axis: 0 x, 1 y, 2 z
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider& o) : Collider(o), radius(o.radius), height(o.height), direction(o.direction) {}
protected:
    void FillShape(ColliderSettings& s, const Vec3& scale) const override;
    void DrawOutline(DebugDraw& draw) const override;
};

/// A static triangle mesh (roads, terrain, barriers); on a body it collides with nothing.
class MeshCollider final : public Collider {
public:
    std::vector<Vec3> vertices;  ///< local space (scaled by the object)
    std::vector<int> indices;    ///< three per triangle
    MeshCollider() = default;
    MeshCollider(const MeshCollider& o) : Collider(o), vertices(o.vertices), indices(o.indices) {}
protected:
    void FillShape(ColliderSettings& s, const Vec3& scale) const override;
    void DrawOutline(DebugDraw& draw) const override;
};

}  // namespace racer
