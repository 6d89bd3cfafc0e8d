#include "platform/physics/WorldCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/MeshBounds.h"
#include "platform/physics/WorldBody.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SetupJobs.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

namespace {

bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }

constexpr float kPi = 3.14159265358979f;

// A mesh of this many triangles has its Bullet tree and its grid made on a set-up thread (a few
// microseconds a triangle); a smaller one costs less to build at once than a thread to start.
constexpr int kThreadedMeshTriangles = 256;

// Bullet leaves out triangles beyond this (its "everything" box), so bounds given for a mesh
// reaching that far might not be Bullet's own: such a mesh works its bounds out itself.
constexpr btScalar kGivenBoundsReach = btScalar(1e17);

}  // namespace

WorldCollider::WorldCollider(PhysicsWorld& w, std::uint32_t colliderId, const ColliderSettings& s)
    : world(&w),
      id(colliderId),
      shape(s.shape),
      trigger(s.isTrigger),
      enabled(s.enabled),
      layer(s.layer & 31),
      body(s.body),
      localPosition(s.position),
      localRotation(glm::normalize(s.rotation)) {
    user = s.user;
    std::string problem;
    switch (shape) {
        case ColliderShape::Box:
            if (!Positive(s.size.x) || !Positive(s.size.y) || !Positive(s.size.z)) {
                problem = "box size must be positive";
                break;
            }
            halfExtents = s.size * 0.5f;
            volume = s.size.x * s.size.y * s.size.z;
            collisionShape = std::make_unique<btBoxShape>(ToBt(halfExtents));
            break;
        case ColliderShape::Sphere:
            if (!Positive(s.radius)) {
                problem = "sphere radius must be positive";
                break;
            }
            radius = s.radius;
            volume = 4.0f / 3.0f * kPi * radius * radius * radius;
            collisionShape = std::make_unique<btSphereShape>(radius);
            break;
        case ColliderShape::Capsule: {
            if (!Positive(s.radius) || !std::isfinite(s.height) || s.direction < 0 || s.direction > 2) {
                problem = "capsule needs a positive radius, a height and a direction 0..2";
                break;
            }
            radius = s.radius;
            direction = s.direction;
            // A height below the diameter is a sphere, as the usual engines treat it.
            const float segment = std::max(0.0f, s.height - 2.0f * radius);
            halfSegment = segment * 0.5f;
            volume = kPi * radius * radius * (segment + 4.0f / 3.0f * radius);
            if (direction == 0) collisionShape = std::make_unique<btCapsuleShapeX>(radius, segment);
            else if (direction == 1) collisionShape = std::make_unique<btCapsuleShape>(radius, segment);
            else collisionShape = std::make_unique<btCapsuleShapeZ>(radius, segment);
            break;
        }
        case ColliderShape::Mesh: {
            if (body) {
                problem = "a triangle mesh can only be static";
                break;
            }
            if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0) {
                problem = "mesh needs vertices and whole triangles";
                break;
            }
            meshVertices.reserve(s.vertices.size() * 3);
            for (const glm::vec3& v : s.vertices) {
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                    problem = "mesh vertex is not finite";
                    break;
                }
                meshVertices.push_back(v.x);
                meshVertices.push_back(v.y);
                meshVertices.push_back(v.z);
            }
            if (!problem.empty()) break;
            meshIndices.reserve(s.indices.size());
            for (std::uint32_t i : s.indices) {
                if (i >= s.vertices.size()) {
                    problem = "mesh index out of range";
                    break;
                }
                meshIndices.push_back(static_cast<int>(i));
            }
            if (!problem.empty()) break;
            PrepareMesh(static_cast<int>(s.vertices.size()));
            break;
        }
    }
    if (!problem.empty()) {
        w.Log().Info("physics: collider refused (" + problem + "); it collides with nothing");
        usable = false;
        meshVertices.clear();
        meshIndices.clear();
        return;
    }
    if (!body) {
        basis = glm::mat3_cast(localRotation);
        origin = localPosition;
    }
    // Triggers never enter Bullet: the world tests their overlaps itself (ShapeOverlap.h).
    // Solids on a body are children of the body's compound shape.
    if (!body && !trigger) {
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(collisionShape.get());
        object->setUserPointer(this);
        object->setUserIndex(bt::kColliderObject);
        object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Static objects never move by themselves: their bounds are not refreshed each step.
        object->setActivationState(ISLAND_SLEEPING);
        object->setWorldTransform(ToBt(WorldPosition(), WorldRotation()));
    }
    // Last, so that nothing after it can fail and leave a job working on a collider that
    // was never made.
    if (shape == ColliderShape::Mesh) StartMeshJobs(w);
}

void WorldCollider::PrepareMesh(int vertexCount) {
    const int triangles = static_cast<int>(meshIndices.size() / 3);
    // The grid's own bounds, worked out here: the collider's ray-cast leaf is boxed with them
    // before the grid may be there.
    btVector3 low, high;
    VertexBounds(meshVertices.data(), vertexCount, low, high);
    meshLow = ToGlm(low);
    meshHigh = ToGlm(high);
    volume = 0.0f;
    if (trigger) return;  // only ever tested through its grid: Bullet's shape would be made for nothing
    meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        triangles, meshIndices.data(), 3 * static_cast<int>(sizeof(int)), vertexCount, meshVertices.data(),
        3 * static_cast<int>(sizeof(float)));
    btVector3 shapeLow, shapeHigh;
    BulletMeshBounds(meshVertices.data(), meshIndices.data(), triangles, shapeLow, shapeHigh);
    auto near = [](const btVector3& v) {
        const btVector3 a = v.absolute();
        return std::max({a.x(), a.y(), a.z()}) < kGivenBoundsReach;
    };
    if (near(shapeLow) && near(shapeHigh)) meshInterface->setPremadeAabb(shapeLow, shapeHigh);
    // The shape without its tree: the same tree is built from the same mesh and bounds by a
    // set-up job (StartMeshJobs), and lent to the shape before anything collides with it.
    collisionShape = std::make_unique<btBvhTriangleMeshShape>(meshInterface.get(), true, false);
    meshTree = std::make_unique<btOptimizedBvh>();
}

void WorldCollider::StartMeshJobs(PhysicsWorld& w) {
    const int vertexCount = static_cast<int>(meshVertices.size() / 3);
    const int triangles = static_cast<int>(meshIndices.size() / 3);
    const bool threaded = w.setupThreads && triangles >= kThreadedMeshTriangles;
    auto made = std::make_shared<std::unique_ptr<TriangleGrid>>();
    grid.makingIn = &w;
    auto gridDone = [this, made] {
        grid.made = std::move(*made);
        grid.makingIn = nullptr;
    };
    if (trigger) {
        // The arrays go once the grid holds the triangles.
        w.setupJobs->Start(
            [made, vertices = std::move(meshVertices), indices = std::move(meshIndices), vertexCount, triangles] {
                *made = std::make_unique<TriangleGrid>(vertices.data(), vertexCount, indices.data(), triangles);
            },
            gridDone, threaded);
        meshVertices.clear();
        meshIndices.clear();
        return;
    }
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(collisionShape.get());
    btOptimizedBvh* tree = meshTree.get();
    btStridingMeshInterface* source = meshInterface.get();
    const btVector3 treeLow = mesh->getLocalAabbMin(), treeHigh = mesh->getLocalAabbMax();
    w.setupJobs->Start([tree, source, treeLow, treeHigh] { tree->build(source, true, treeLow, treeHigh); },
                       [tree, mesh] { mesh->setOptimizedBvh(tree); }, threaded);
    const float* vertices = meshVertices.data();
    const int* indices = meshIndices.data();
    w.setupJobs->Start(
        [made, vertices, vertexCount, indices, triangles] {
            *made = std::make_unique<TriangleGrid>(vertices, vertexCount, indices, triangles);
        },
        gridDone, threaded);
}

void ColliderGrid::Wait() const { makingIn->FinishSetup(); }

WorldCollider::~WorldCollider() {
    // The world finishes its set-up work before it destroys a collider; should a job still be
    // making this one's grid or tree, it is waited for before they go.
    if (grid.makingIn) grid.makingIn->FinishSetup();
}

void WorldCollider::SetLayer(int value) {
    layer = value & 31;
    if (tree) tree->LayersChanged();  // its tree keeps the union of its leaves' layers
}

void WorldCollider::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    world->ColliderEnabledChanged(*this);
}

void WorldCollider::SetPose(const glm::vec3& position, const glm::quat& rotation) {
    localPosition = position;
    localRotation = glm::normalize(rotation);
    if (!usable) return;
    if (!body) {
        basis = glm::mat3_cast(localRotation);
        origin = localPosition;
        if (object) object->setWorldTransform(ToBt(localPosition, localRotation));
        world->StaticColliderMoved(*this);
    } else if (trigger) {
        world->SyncLeaf(*this);
    } else {
        body->RebuildShape();
        body->UpdateMassProperties();
    }
}

glm::vec3 WorldCollider::WorldPosition() const {
    if (!body) return localPosition;
    return body->Position() + body->Rotation() * localPosition;
}

glm::quat WorldCollider::WorldRotation() const {
    if (!body) return localRotation;
    return body->Rotation() * localRotation;
}

}  // namespace racer
