#pragma once
// A collision shape of the physics world: box, sphere, capsule or triangle mesh; static (no
// body) or attached to a body with a body-local pose; solid or trigger (overlaps reported, no
// collision response); enabled or not; on a physics layer 0..31 for ray masks.
// Made and destroyed by PhysicsWorld; the world owns it.
//
// Limitations: a triangle mesh can only be static (one attached to a body is refused with a log
// line and collides with nothing); shapes are not scaled (the caller bakes scale into sizes).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;
class btOptimizedBvh;
struct btDbvtNode;

namespace racer {

class PhysicsWorld;
class WorldBody;
class ColliderTree;
class TriangleGrid;
class RayRibbon;

/// A mesh collider's triangle grid, for rays and trigger tests. A big mesh's grid is made by a
/// set-up job of the world (SetupJobs.h) while the scene is still being set up: reading it
/// first waits for the world's set-up work, so a reader always meets the whole grid.
class ColliderGrid {
public:
    /// Whether there is a grid, made or in the making (this does not wait).
    explicit operator bool() const { return made || makingIn; }
    const TriangleGrid* get() const {
        if (makingIn) Wait();
        return made.get();
    }
    const TriangleGrid& operator*() const { return *get(); }
    const TriangleGrid* operator->() const { return get(); }

private:
    friend class WorldCollider;
    void Wait() const;
    std::unique_ptr<TriangleGrid> made;
    PhysicsWorld* makingIn = nullptr;  // the world whose set-up job is making it
};

enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule, Mesh };

struct ColliderSettings {
    ColliderShape shape = ColliderShape::Box;
    glm::vec3 size{1.0f};      ///< box: full edge lengths (m), each > 0
    float radius = 0.5f;       ///< sphere and capsule radius (m), > 0
    float height = 2.0f;       ///< capsule: total height including both caps (m)
    int direction = 1;         ///< capsule axis: 0 x, 1 y, 2 z (local)
    std::vector<glm::vec3> vertices;        ///< mesh vertices in the collider's local frame (copied)
    std::vector<std::uint32_t> indices;     ///< mesh triangles, three indices each (copied)
    WorldBody* body = nullptr;            ///< attach to this body; null = static
    glm::vec3 position{0.0f};               ///< body-local when attached, world when static
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< likewise
    bool isTrigger = false;
    int layer = 0;                          ///< 0..31
    bool enabled = true;
    void* user = nullptr;                   ///< opaque, for the binding (the collider component)
};

class WorldCollider {
public:
    ~WorldCollider();
    WorldCollider(const WorldCollider&) = delete;
    WorldCollider& operator=(const WorldCollider&) = delete;

    ColliderShape Shape() const { return shape; }
    bool IsTrigger() const { return trigger; }
    /// Body it is attached to, or null for a static collider (not owned).
    WorldBody* Body() const { return body; }
    /// Stable id within the world; contact pairs are ordered by it.
    std::uint32_t Id() const { return id; }

    int Layer() const { return layer; }
    void SetLayer(int value);

    bool IsEnabled() const { return enabled; }
    /// A disabled collider collides with nothing, is never hit by rays and reports nothing; its
    /// pairs are dropped without an end event (enabling it again gives a new begin).
    void SetEnabled(bool on);

    /// Pose relative to the body when attached, world pose when static.
    glm::vec3 LocalPosition() const { return localPosition; }
    glm::quat LocalRotation() const { return localRotation; }
    void SetPose(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 WorldPosition() const;
    glm::quat WorldRotation() const;

    void* user = nullptr;  ///< opaque, for the binding

private:
    friend class PhysicsWorld;
    friend class WorldBody;
    friend class ColliderTree;  // hands over the leaves its feed inserted
    WorldCollider(PhysicsWorld& world, std::uint32_t id, const ColliderSettings& s);
    /// A checked mesh's bounds and, when solid, its Bullet shape without the tree.
    void PrepareMesh(int vertexCount);
    /// Its Bullet tree (solid) and grid, by set-up jobs of the world.
    void StartMeshJobs(PhysicsWorld& world);

    PhysicsWorld* world;
    std::uint32_t id;
    ColliderShape shape;
    bool trigger;
    bool enabled;
    bool usable = true;  // false when the settings were refused (collides with nothing)
    int layer;
    WorldBody* body;
    glm::vec3 localPosition;
    glm::quat localRotation;
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere, capsule
    float halfSegment = 0.5f;     // capsule: half the length between the cap centres
    int direction = 1;            // capsule axis
    float volume = 1.0f;          // m³, shares the body's mass out among its solid colliders
    std::vector<float> meshVertices;  // solid mesh: the arrays Bullet's mesh shape reads
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btOptimizedBvh> meshTree;   // solid mesh: Bullet's tree of it, lent to its shape
    ColliderGrid grid;                          // mesh: its triangles for rays and trigger tests
    glm::vec3 meshLow{0.0f}, meshHigh{0.0f};    // mesh: bounds of its vertices, the very bits of its grid's
    std::unique_ptr<btCollisionShape> collisionShape;   // Bullet's shape; none for a trigger mesh
    std::unique_ptr<btCollisionObject> object;  // own Bullet object: static solids only (triggers stay out of Bullet)
    // The shape's world pose, for rays and trigger tests: when static, set with the pose; on a
    // body, as of the last sync of its leaf (after each step and teleport).
    glm::mat3 basis{1.0f};
    glm::vec3 origin{0.0f};
    ColliderTree* tree = nullptr;               // the ray-cast tree it is in, if any
    btDbvtNode* leaf = nullptr;                 // its leaf there
    bool leafComing = false;                    // its leaf is being inserted on the tree's feed (set-up)
    int childIndex = -1;                        // compound child when a solid on a body
    RayRibbon* ribbon = nullptr;                  // static mesh: the ribbon that may answer rays for it
    int ribbonMesh = -1;                        // its mesh there
    bool inWorld = false;
};

}  // namespace racer
