#pragma once
// One Bullet dynamics world: bodies, colliders, wheels, contacts and ray casts, stepped once per
// fixed step, single-threaded and deterministic (the same inputs give bit-identical results).
//
// Step(dt), in this order:
//   1. wheels: suspension rays (pass 1), then tyre forces and spin (pass 2), added to the bodies;
//   2. trigger overlaps, tested on the poses at the start of the step;
//   3. one Bullet step of dt (no internal substeps; gravity (0, -9.81, 0));
//   4. the ray-cast trees follow the bodies to their new poses; drag:
//      velocity *= max(0, 1 - drag * dt), angular velocity likewise with angular drag;
//   5. contacts: begin / persist / end per collider pair, into Events().
//
// Contacts. A solid pair is two solid colliders with contact points within kContactSlop; a
// trigger pair is a trigger overlapping any collider (or within kContactSlop of it; see
// ShapeOverlap.h) where at least one side is on a body and the two are not on the same body. A
// solid on a body counts only while the body is simulated; a trigger on a body counts whether
// or not. Bullet finds solid contacts on the poses at the start of the step, and triggers are
// tested on the same poses, so the events of a step describe the configuration that step's
// solver saw. Triggers never enter Bullet: each step every collider on a body looks up the
// trigger volumes whose boxes its box overlaps in the world's trees (and a trigger on a body
// looks up everything else), then an exact shape test decides. Each pair gets one event per
// step: Begin the first step it touches, Persist each later step, End the first step it no
// longer does. A collider that is disabled or destroyed drops its pairs silently: no End is
// reported for them, and enabling it again reports a new Begin. Trigger overlaps are sampled
// once per step, so a crossing is seen only if (volume depth + body length along the path) >
// speed * dt; at 0.02 s steps and 70 m/s that is 1.4 m: keep trigger volumes at least 1.5 m
// deep. Only bodies and enabled static solids are in Bullet's world (SimulationObjectCount).
//
// Ray casts. A ray hits solid and (if queriesHitTriggers) trigger colliders whose layer bit is
// in the mask; disabled colliders are never hit, nor the solid colliders of a body taken out of
// the simulation. A box, sphere or capsule that contains the ray's origin is not hit (so a
// sensor ray starting inside a trigger volume sees past it); triangle meshes are hit from either
// side, the normal facing the ray's origin. Colliders on bodies are tested where the bodies are
// now (after the last Step or teleport). Rays walk the world's own trees of collider boxes
// (static solids, static meshes, static triggers, colliders on bodies), not Bullet's broadphase,
// and allocate nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/SetupCrew.h"
#include "platform/physics/WorldBody.h"
#include "platform/physics/WorldCollider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RayRibbon.h"
#include "platform/physics/WorldWheel.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btCollisionObject;
class btTransform;

namespace racer {

class Logger;
struct ShapeRayResult;
class ColliderTree;
class DynamicsWorld;
class SetupJobs;
template <typename Item>
class SetupFeed;
struct OverlapShape;

class PhysicsWorld {
public:
    static constexpr float kContactSlop = 0.01f;  ///< m: solid points this far apart still touch
    static constexpr float kMaxRayDistance = 1.0e5f;  ///< m: longer rays are cut to this
    /// m: two hits of a ray cast with gathered targets this close leave the answer to the walk.
    static constexpr float kTargetsTieDistance = 1.0e-3f;
    /// Contact manifolds and pair algorithms Bullet keeps in its pools; more come from the heap.
    static constexpr int kContactPoolSize = 512;

    /// Bad content (refused settings) is reported through `log`, one line each. `crew`: the
    /// threads its set-up work runs on (the engine's, which must outlive the world); without
    /// one the world has a crew of its own.
    explicit PhysicsWorld(Logger& log, SetupCrew* crew = nullptr);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Advances the world by dt seconds (normally 0.02); see the order above.
    void Step(float dt);

    // Set-up (allocates; do it when a scene starts, not every step).
    WorldBody* CreateBody(const BodySettings& settings);
    /// Destroys the body with its attached colliders and wheels.
    void DestroyBody(WorldBody* body);
    /// Takes a body out of the simulation (it keeps its state) or puts it back.
    void SetBodySimulated(WorldBody& body, bool on);
    WorldCollider* CreateCollider(const ColliderSettings& settings);
    void DestroyCollider(WorldCollider* collider);
    WorldWheel* CreateWheel(WorldBody& body, const WheelSettings& settings);
    void DestroyWheel(WorldWheel* wheel);

    /// Where the last Step's time went (microseconds of wall-clock time), for benchmarks; only
    /// while `timeSteps` is set (five clock reads a step, a percent of a six-car step).
    struct StepTimings {
        double wheels = 0;      ///< suspension rays, tyre forces and spin
        double triggers = 0;    ///< trigger overlap tests
        double simulation = 0;  ///< the Bullet step (collision detection, solver, integration)
        double contacts = 0;    ///< drag, ray-cast trees following the bodies, contact bookkeeping
    };
    const StepTimings& LastStepTimings() const { return timings; }

    /// The contact events of the last Step, ordered by pair; reused from step to step.
    const std::vector<WorldContact>& Events() const { return events; }

    /// Closest hit along a ray; false if none. `direction` need not be unit length. The
    /// colliders of `passThrough` (a car looking out from inside its own shape) are not hit:
    /// the ray goes on to whatever lies beyond them.
    /// `hint`: kept by a caller that casts from about the same place step after step, so that
    /// ribbons (RayRibbon.h) can answer for their meshes; the hit is the same with or without.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 std::uint32_t layerMask, RaycastHit& out, const WorldBody* passThrough = nullptr,
                 RayHint* hint = nullptr) const;
    /// Gathers the colliders that a ray with this layer mask and pass-through body, lying wholly
    /// inside the box [low, high], might hit: those whose bounds meet the box.
    void GatherRayTargets(const glm::vec3& low, const glm::vec3& high, std::uint32_t layerMask,
                          const WorldBody* passThrough, RayTargets& out) const;
    /// Raycast for a ray lying inside the box `targets` were gathered for (with the same mask and
    /// pass-through body), with the very same answer: from the gathered colliders when their list
    /// is usable and no two of them are hit within kTargetsTieDistance of each other (the walk's
    /// order, or rounding in its reach, would decide which is reported), else by the usual cast.
    bool Raycast(const RayTargets& targets, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 std::uint32_t layerMask, RaycastHit& out, const WorldBody* passThrough = nullptr,
                 RayHint* hint = nullptr) const;
    /// Whether ray casts report trigger colliders (default true).
    bool queriesHitTriggers = true;
    /// Whether Step fills LastStepTimings (default false).
    bool timeSteps = false;

    /// Whether a big mesh's Bullet tree and grid, and the Bullet objects and ray-cast leaves of
    /// many static colliders, are made on worker threads while set-up goes on, before the first
    /// step (default true); off, they are made at once. Either way the same ones are made.
    bool setupThreads = true;
    /// Waits for the set-up work on worker threads and hands over what it made. The step, the
    /// first reader of a mesh's grid and the destruction of a collider or the world call it;
    /// it costs nothing once the work is done.
    void FinishSetup();

    glm::vec3 Gravity() const { return gravity; }
    void SetGravity(const glm::vec3& g);

    /// Registers static meshes laid along one strip (set-up; see RayRibbon.h). A collider that is
    /// not a static mesh, or already on a ribbon, is left out with a log line. The world owns the
    /// ribbon; it goes with RemoveRibbon or the world.
    const RayRibbon* AddRibbon(const RibbonSettings& settings);
    void RemoveRibbon(const RayRibbon* ribbon);
    /// The ground query of the wheels, public for tests and benchmarks: the static solids only.
    bool RaycastGround(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& out,
                       RayHint* hint) const;

    std::size_t BodyCount() const { return bodies.size(); }
    /// Objects in the Bullet world now: simulated bodies and enabled static solids (triggers and
    /// switched-off colliders are never there).
    int SimulationObjectCount() const;
    Logger& Log() const { return log; }

private:
    friend class WorldBody;
    friend class WorldCollider;
    friend class WorldWheel;
    struct Pair {
        std::uint64_t key;
        WorldCollider* a;
        WorldCollider* b;
        bool trigger;
        int witness;  // trigger pair with a mesh: the triangle that showed the overlap, else -1
        glm::vec3 point, normal, relativeVelocity;
    };
    class OverlapFilter;
    /// Sort key of a pair, from the ids of its two colliders (lower id first).
    static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; }

    void AddColliderObject(WorldCollider& c);
    void RemoveColliderObject(WorldCollider& c);
    void ColliderEnabledChanged(WorldCollider& c);
    void StaticColliderMoved(WorldCollider& c);
    void DropPairsOf(const WorldCollider& c);
    /// Trigger pairs on the poses now, into `found` (which it clears).
    void FindTriggerPairs();
    /// Adds this step's solid pairs from Bullet's manifolds to `found`, then turns last step's
    /// and this step's pairs into events.
    void UpdateContacts();
    OverlapShape ShapeOf(const WorldCollider& c) const;
    void ReserveContacts();
    WorldCollider* ResolveCollider(const btCollisionObject* object, int childIndex) const;
    struct RayState;
    void TestRay(RayState& q, WorldCollider* c) const;
    /// Whether the ray, looking no further than `limit`, hits the collider, and where.
    bool HitOf(RayState& q, WorldCollider& c, float limit, ShapeRayResult& r) const;
    /// Where the collider's shape is now: its own pose when static, else its body's pose times
    /// its pose on the body (kept from the last sync of its leaf). Rays and trigger tests use it.
    btTransform ShapeTransform(const WorldCollider& c) const;
    /// The same, worked out afresh from the body's pose.
    btTransform ComputeShapeTransform(const WorldCollider& c) const;
    /// Puts the collider's ray-cast leaf in the tree it belongs in now (or none) with its box now.
    void SyncLeaf(WorldCollider& c);
    /// SyncLeaf for every collider of the body (after it moved or its colliders changed).
    void SyncLeaves(WorldBody& b);
    void DropLeaf(WorldCollider& c);

    Logger& log;
    // The threads of the set-up work below (SetupCrew.h); declared first, so it goes last.
    std::unique_ptr<SetupCrew> ownCrew;
    SetupCrew& crew;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool stepped = false;  // since the first step, static solids go into Bullet and the trees in place
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<OverlapFilter> filter;
    std::unique_ptr<DynamicsWorld> dynamics;
    // Set-up: static solids entering Bullet's world on a thread of their own, once a scene has
    // brought many (SetupFeed.h). Until the feed has settled, Bullet's world, broadphase and
    // dispatcher are its worker's: every use goes through Dynamics(), which settles it first.
    struct FedObject;  // what the object feed does, in PhysicsWorld.cpp
    mutable std::unique_ptr<SetupFeed<FedObject>> objectFeed;
    int staticObjectsAdded = 0;  // static solids added in place before the feed starts
    /// Bullet's world, the object feed settled.
    DynamicsWorld& Dynamics() const {
        if (objectFeed) SettleObjects();
        return *dynamics;
    }
    void SettleObjects() const;
    void AddStaticObject(btCollisionObject& object);
    /// Bullet's updateSingleAabb for a body in the world; while the object feed runs, the
    /// bounds are worked out now and handed to the feed, so a car's shape can be rebuilt
    /// without waiting for the barriers before it.
    void RefreshBodyBounds(btCollisionObject& body);
    // Ray-cast trees (ColliderTree.h), instead of Bullet's broadphase walk. Static trees hold
    // exact boxes; the moving one holds boxes grown ahead of each body's motion.
    std::unique_ptr<ColliderTree> staticSolids;    // boxes, spheres, capsules without a body
    std::unique_ptr<ColliderTree> staticMeshes;    // solid meshes and huge boxes (terrain): they would spoil the tree above
    std::unique_ptr<ColliderTree> staticTriggers;  // trigger volumes without a body
    std::unique_ptr<ColliderTree> moving;          // colliders on bodies, solid and trigger

    std::vector<std::unique_ptr<WorldBody>> bodies;
    std::vector<std::unique_ptr<WorldCollider>> colliders;  // indexed by id; null once destroyed
    std::vector<std::unique_ptr<WorldWheel>> wheels;
    std::vector<std::unique_ptr<RayRibbon>> ribbons;
    std::vector<Pair> touching;   // pairs that touched last step, sorted by key
    std::vector<Pair> found;      // scratch: pairs found this step
    std::vector<Pair> merged;     // scratch
    std::vector<WorldContact> events;
    StepTimings timings;
    std::unique_ptr<SetupJobs> setupJobs;  // set-up work on worker threads (SetupJobs.h)
    int broadphaseSettling = 0;  // steps until Bullet's static proxy tree is rebuilt; 0: none due
};

}  // namespace racer
