// PhysicsWorld: construction, bodies, colliders and wheels, and the ray-cast leaves that follow
// them. The step, trigger pairs, contacts and ray casts have files of their own
// (PhysicsWorldStep.cpp, PhysicsWorldTriggers.cpp, PhysicsWorldContacts.cpp, PhysicsWorldRays.cpp).
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/SetupFeed.h"
#include "platform/physics/SetupJobs.h"
#include "platform/physics/ShapeRaycast.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

namespace {

WorldBody* BodyOf(const btCollisionObject* o) {
    if (o->getUserIndex() == bt::kBodyObject) return static_cast<WorldBody*>(o->getUserPointer());
    return static_cast<WorldCollider*>(o->getUserPointer())->Body();
}

// Leaves of colliders on bodies are grown ahead of the body's motion by this many seconds of its
// velocity, plus a margin, so that most steps only check that the box is still inside.
constexpr btScalar kLeafLookahead = 0.05f;  // s: two and a half fixed steps
constexpr btScalar kLeafMargin = 0.05f;     // m

// Steps after the last static solid came or went before Bullet's broadphase tree of static
// proxies is rebuilt: they move into it on the second step after they were added.
constexpr int kBroadphaseSettleSteps = 3;
constexpr btScalar kBroadphasePrediction = 0.5f;  // of a moving proxy's box size (Bullet's default: 0)

// A static box this large (m, half an edge) is ground, not an obstacle: it goes with the meshes,
// whose tree every ray looks at anyway, not among the barriers that short rays look for.
constexpr float kHugeHalfExtent = 50.0f;

// Static solids that enter Bullet's world at once before the rest go to the object feed.
constexpr int kObjectFeedAfter = 64;

}  // namespace

// What the object feed does, in order: a static object into Bullet's world, or a body's new
// bounds into its proxy.
struct PhysicsWorld::FedObject {
    btCollisionObject* object;
    bool boundsOnly;     // false: add the static object; true: give the body's proxy these bounds
    btVector3 min, max;  // boundsOnly: the bounds, worked out when handed over
};

// Pairs Bullet should look at: never two parts of the same body, never two static colliders.
// (Only bodies and static solids are in Bullet: triggers are tested by the world itself.)
class PhysicsWorld::OverlapFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return BodyOf(o0) != BodyOf(o1);
    }
};

PhysicsWorld::PhysicsWorld(Logger& logger, SetupCrew* given)
    : log(logger),
      ownCrew(given ? nullptr : std::make_unique<SetupCrew>()),
      crew(given ? *given : *ownCrew),
      setupJobs(std::make_unique<SetupJobs>(crew)) {
    // Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, 4.4 MB
    // made and touched before the first step: a sixth of a headless race's start-up. Fifty cars
    // among the barriers use a few hundred of each; past the pools Bullet takes from the heap,
    // which changes where an object lives, never what it computes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // A moving proxy's box is stretched ahead along its motion by half its own size, so that a
    // car at speed leaves it (and Bullet looks for new pairs) every few steps, not every step.
    broadphase->setVelocityPrediction(kBroadphasePrediction);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    filter = std::make_unique<OverlapFilter>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // Bullet's world without its per-step walks over the static objects (DynamicsWorld.h): their
    // bounds are refreshed where they are moved (StaticColliderMoved).
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    dynamics->setGravity(ToBt(gravity));
    staticSolids = std::make_unique<ColliderTree>(true);
    staticMeshes = std::make_unique<ColliderTree>();
    staticTriggers = std::make_unique<ColliderTree>(true);
    moving = std::make_unique<ColliderTree>();
    ReserveContacts();
}

void PhysicsWorld::ReserveContacts() {
    // Room for a busy step's pairs (each car in a few volumes and against the road, the ground
    // and some barriers), so that contact bookkeeping does not grow during a race.
    const std::size_t room = 256 + 16 * bodies.size();
    touching.reserve(room);
    found.reserve(room);
    merged.reserve(room);
    events.reserve(room);
}

int PhysicsWorld::SimulationObjectCount() const { return Dynamics().getNumCollisionObjects(); }

PhysicsWorld::~PhysicsWorld() {
    FinishSetup();
    wheels.clear();
    for (auto& c : colliders)
        if (c) RemoveColliderObject(*c);
    for (auto& b : bodies)
        if (b->simulated) dynamics->removeRigidBody(b->body.get());
    colliders.clear();
    bodies.clear();
    dynamics.reset();
}

void PhysicsWorld::FinishSetup() {
    SettleObjects();
    staticSolids->Settle();
    staticMeshes->Settle();
    staticTriggers->Settle();
    if (setupJobs->Pending()) setupJobs->Finish();
}

void PhysicsWorld::SettleObjects() const {
    if (!objectFeed) return;
    std::unique_ptr<SetupFeed<FedObject>> finishing = std::move(objectFeed);
    finishing->Finish();
}

void PhysicsWorld::AddStaticObject(btCollisionObject& object) {
    // The first few go in at once: a small scene is not worth a thread.
    if (!objectFeed && !stepped && setupThreads && ++staticObjectsAdded > kObjectFeedAfter && crew.Helps()) {
        objectFeed = std::make_unique<SetupFeed<FedObject>>(crew, [world = dynamics.get()](FedObject& item) {
            if (item.boundsOnly)
                world->getBroadphase()->setAabb(item.object->getBroadphaseHandle(), item.min, item.max,
                                                world->getDispatcher());
            else
                world->addCollisionObject(item.object);
        });
        if (!objectFeed->Started()) objectFeed.reset();
    }
    if (objectFeed) objectFeed->Push({&object, false, {}, {}});
    else dynamics->addCollisionObject(&object);
}

void PhysicsWorld::RefreshBodyBounds(btCollisionObject& o) {
    if (!objectFeed) {
        dynamics->updateSingleAabb(&o);
        return;
    }
    // Bullet's updateSingleAabb up to its call of the broadphase, step for step: the bounds of
    // the shape where the body is and, for a moving body with continuous detection on, where
    // it was, grown by the contact threshold. The broadphase's part waits in the feed's order.
    btVector3 min, max;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), min, max);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    min -= threshold;
    max += threshold;
    if (dynamics->getDispatchInfo().m_useContinuous && o.getInternalType() == btCollisionObject::CO_RIGID_BODY &&
        !o.isStaticOrKinematicObject()) {
        btVector3 min2, max2;
        o.getCollisionShape()->getAabb(o.getInterpolationWorldTransform(), min2, max2);
        min2 -= threshold;
        max2 += threshold;
        min.setMin(min2);
        max.setMax(max2);
    }
    if (!(o.isStaticObject() || (max - min).length2() < btScalar(1e12))) {
        // Bullet's own answer to a body gone far too big (it switches the body off): in order.
        Dynamics().updateSingleAabb(&o);
        return;
    }
    objectFeed->Push({&o, true, min, max});
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    gravity = g;
    Dynamics().setGravity(ToBt(g));
    for (auto& b : bodies) b->SetUseGravity(b->UseGravity());
}

// ---- set-up ----

WorldBody* PhysicsWorld::CreateBody(const BodySettings& settings) {
    bodies.push_back(std::unique_ptr<WorldBody>(new WorldBody(*this, settings)));
    WorldBody* b = bodies.back().get();
    Dynamics().addRigidBody(b->body.get());
    // addRigidBody sets world gravity and may change activation: restore ours.
    b->body->setActivationState(DISABLE_DEACTIVATION);
    b->SetUseGravity(b->UseGravity());
    ReserveContacts();
    return b;
}

void PhysicsWorld::DestroyBody(WorldBody* b) {
    if (!b) return;
    while (!b->wheels.empty()) DestroyWheel(b->wheels.back());
    while (!b->colliders.empty()) DestroyCollider(b->colliders.back());
    if (b->simulated) Dynamics().removeRigidBody(b->body.get());
    auto it = std::find_if(bodies.begin(), bodies.end(), [b](const auto& p) { return p.get() == b; });
    if (it != bodies.end()) bodies.erase(it);
}

void PhysicsWorld::SetBodySimulated(WorldBody& b, bool on) {
    if (b.simulated == on) return;
    b.simulated = on;
    // Forces pushed while it was out of the world must not land all at once when it comes back.
    b.body->clearForces();
    if (on) {
        Dynamics().addRigidBody(b.body.get());
        b.body->setActivationState(DISABLE_DEACTIVATION);
        b.SetUseGravity(b.UseGravity());
    } else {
        Dynamics().removeRigidBody(b.body.get());
    }
    SyncLeaves(b);
}

WorldCollider* PhysicsWorld::CreateCollider(const ColliderSettings& settings) {
    const auto id = static_cast<std::uint32_t>(colliders.size());
    // Its slot first: once made, a collider may have set-up jobs working for it and must not
    // be dropped by a failing push.
    colliders.emplace_back();
    colliders.back().reset(new WorldCollider(*this, id, settings));
    WorldCollider* c = colliders.back().get();
    if (c->body) {
        c->body->colliders.push_back(c);
        if (!c->trigger) {
            c->body->RebuildShape();
            c->body->UpdateMassProperties();
        }
    }
    if (c->enabled) AddColliderObject(*c);
    return c;
}

void PhysicsWorld::DestroyCollider(WorldCollider* c) {
    if (!c) return;
    if (c->ribbon) {
        RayRibbon* ribbon = c->ribbon;
        ribbon->Forget(c);
        // The last of its meshes gone, the ribbon goes too.
        const auto& left = ribbon->Colliders();
        if (std::all_of(left.begin(), left.end(), [](const WorldCollider* m) { return m == nullptr; }))
            RemoveRibbon(ribbon);
    }
    DropPairsOf(*c);
    RemoveColliderObject(*c);
    if (WorldBody* b = c->body) {
        b->colliders.erase(std::find(b->colliders.begin(), b->colliders.end(), c));
        if (!c->trigger) {
            b->RebuildShape();
            b->UpdateMassProperties();
        }
    }
    colliders[c->id].reset();
}

WorldWheel* PhysicsWorld::CreateWheel(WorldBody& body, const WheelSettings& settings) {
    wheels.push_back(std::unique_ptr<WorldWheel>(new WorldWheel(*this, body, settings)));
    body.wheels.push_back(wheels.back().get());
    return wheels.back().get();
}

void PhysicsWorld::DestroyWheel(WorldWheel* w) {
    if (!w) return;
    auto& own = w->body->wheels;
    own.erase(std::find(own.begin(), own.end(), w));
    auto it = std::find_if(wheels.begin(), wheels.end(), [w](const auto& p) { return p.get() == w; });
    if (it != wheels.end()) wheels.erase(it);
}

void PhysicsWorld::AddColliderObject(WorldCollider& c) {
    if (!c.usable || c.inWorld) return;
    if (c.object) {
        // Before it is handed over: the feed's worker may be adding it while we go on.
        c.object->setActivationState(ISLAND_SLEEPING);  // a static solid: see WorldCollider
        AddStaticObject(*c.object);
        broadphaseSettling = kBroadphaseSettleSteps;
    }
    c.inWorld = true;
    SyncLeaf(c);
}

void PhysicsWorld::RemoveColliderObject(WorldCollider& c) {
    DropLeaf(c);
    if (!c.inWorld) return;
    if (c.object) {
        Dynamics().removeCollisionObject(c.object.get());
        broadphaseSettling = kBroadphaseSettleSteps;
    }
    c.inWorld = false;
}

void PhysicsWorld::ColliderEnabledChanged(WorldCollider& c) {
    if (!c.enabled) DropPairsOf(c);
    if (c.enabled) AddColliderObject(c);
    else RemoveColliderObject(c);
    if (c.body && !c.trigger) c.body->RebuildShape();
}

void PhysicsWorld::StaticColliderMoved(WorldCollider& c) {
    // A ribbon's windows are world regions: a mesh moved off the world frame leaves its ribbon.
    if (c.ribbon && !IsWorldPose(ShapeTransform(c))) {
        c.ribbon->Forget(&c);
        c.ribbon = nullptr;
        c.ribbonMesh = -1;
    }
    if (!c.inWorld) return;
    if (c.object) Dynamics().updateSingleAabb(c.object.get());
    SyncLeaf(c);
}

btTransform PhysicsWorld::ShapeTransform(const WorldCollider& c) const {
    if (c.object) return c.object->getWorldTransform();
    // A collider on a body is only looked at through its leaf, which was synced with the body.
    if (c.body && !c.leaf) return ComputeShapeTransform(c);
    const glm::mat3& m = c.basis;  // columns are the local axes
    return btTransform(btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]),
                       ToBt(c.origin));
}

btTransform PhysicsWorld::ComputeShapeTransform(const WorldCollider& c) const {
    if (c.object) return c.object->getWorldTransform();
    if (!c.body) return ToBt(c.localPosition, c.localRotation);
    const WorldBody& b = *c.body;
    // Bullet's body frame sits at the centre of mass; compound children are placed in it.
    if (c.childIndex >= 0) return b.body->getWorldTransform() * b.compound->getChildTransform(c.childIndex);
    return b.body->getWorldTransform() * ToBt(c.localPosition - b.centerOfMass, c.localRotation);
}

void PhysicsWorld::SyncLeaf(WorldCollider& c) {
    if (c.leafComing) c.tree->Settle();
    ColliderTree* want = nullptr;
    if (c.usable && c.enabled) {
        if (!c.body) {
            const glm::vec3& h = c.halfExtents;
            const bool huge = c.shape == ColliderShape::Box && std::max({h.x, h.y, h.z}) > kHugeHalfExtent;
            if (!c.inWorld) want = nullptr;
            else if (c.trigger) want = staticTriggers.get();
            else if (c.shape == ColliderShape::Mesh || huge) want = staticMeshes.get();
            else want = staticSolids.get();
        } else if (c.trigger) {
            if (c.inWorld) want = moving.get();
        } else if (c.body->simulated && c.childIndex >= 0) {
            // A solid on a body is tested as part of the body, so only while the body is simulated.
            want = moving.get();
        }
    }
    if (c.tree != want) DropLeaf(c);
    if (!want) return;
    btVector3 mn, mx;
    const btTransform t = c.body ? ComputeShapeTransform(c) : ShapeTransform(c);
    if (c.body) {
        const btMatrix3x3& m = t.getBasis();
        c.basis = glm::mat3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
        c.origin = ToGlm(t.getOrigin());
    }
    if (c.shape == ColliderShape::Mesh) {
        // The mesh's bounds turned with it, as Bullet's concave shapes do it.
        const btVector3 low = ToBt(c.meshLow), high = ToBt(c.meshHigh);
        const btVector3 centre = t((low + high) * btScalar(0.5));
        const btVector3 half = (high - low) * btScalar(0.5);
        const btMatrix3x3 basis = t.getBasis().absolute();
        const btVector3 reach(basis[0].dot(half), basis[1].dot(half), basis[2].dot(half));
        mn = centre - reach;
        mx = centre + reach;
    } else {
        c.collisionShape->getAabb(t, mn, mx);
    }
    if (!c.leaf) {
        // Before the first step a static collider's leaf may be inserted on a thread while
        // set-up goes on (the barriers of a circuit: ColliderTree::InsertSoon).
        if (!c.body && !stepped) want->InsertSoon(&c, mn, mx, setupThreads && crew.Helps() ? &crew : nullptr);
        else c.leaf = want->Insert(&c, mn, mx);
        c.tree = want;
    } else if (want == moving.get()) {
        moving->Follow(c.leaf, mn, mx, c.body->body->getLinearVelocity() * kLeafLookahead, kLeafMargin);
    } else {
        want->Place(c.leaf, mn, mx);
    }
}

void PhysicsWorld::SyncLeaves(WorldBody& b) {
    for (WorldCollider* c : b.colliders) SyncLeaf(*c);
}

void PhysicsWorld::DropLeaf(WorldCollider& c) {
    if (c.leafComing) c.tree->Settle();
    if (!c.leaf) return;
    c.tree->Remove(c.leaf);
    c.leaf = nullptr;
    c.tree = nullptr;
}

void PhysicsWorld::DropPairsOf(const WorldCollider& c) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&c](const Pair& p) { return p.a == &c || p.b == &c; }),
                   touching.end());
}

}  // namespace racer
