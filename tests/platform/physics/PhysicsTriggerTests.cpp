// Trigger overlaps as the world finds them itself (triggers never enter Bullet): crossings of
// box and mesh volumes at race speeds, switched-off and static volumes, which colliders are in
// Bullet's world at all, and every step's trigger pairs against the plain distance reference of
// ConvexReference.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/platform/physics/ConvexReference.h"
#include "tests/platform/physics/PhysicsTestScenes.h"

namespace racer::test {
namespace {

// Two flat sheets over a strip of ground, as a circuit's "Circuit" volume is made: quads 4 m
// long and `width` wide at each height, along z from `fromZ` to `toZ`.
ColliderSettings Sheets(float fromZ, float toZ, float width, std::initializer_list<float> heights) {
    ColliderSettings s;
    s.shape = ColliderShape::Mesh;
    s.isTrigger = true;
    for (float y : heights) {
        const auto base = static_cast<std::uint32_t>(s.vertices.size());
        const int quads = static_cast<int>(std::ceil((toZ - fromZ) / 4.0f));
        for (int i = 0; i <= quads; ++i) {
            const float z = std::min(toZ, fromZ + 4.0f * static_cast<float>(i));
            s.vertices.push_back({-width * 0.5f, y, z});
            s.vertices.push_back({width * 0.5f, y, z});
        }
        for (int i = 0; i < quads; ++i) {
            const std::uint32_t a = base + 2 * i, b = a + 2;
            s.indices.insert(s.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return s;
}

struct TriggerTest : ::testing::Test {
    Logger log;
    PhysicsWorld world{log};
    TriggerTest() {
        log.SetEchoToStderr(false);
        log.BeginCapture();
    }

    WorldCollider* Static(ColliderShape shape, glm::vec3 at, glm::vec3 size, bool trigger) {
        ColliderSettings c;
        c.shape = shape;
        c.size = size;
        c.radius = size.x * 0.5f;
        c.height = size.y;
        c.position = at;
        c.isTrigger = trigger;
        return world.CreateCollider(c);
    }
    // A car-sized box on a body without gravity, so that it keeps its speed through anything.
    WorldBody* Car(glm::vec3 at, WorldCollider** box = nullptr) {
        BodySettings b;
        b.position = at;
        b.useGravity = false;
        b.mass = 1200.0f;
        WorldBody* body = world.CreateBody(b);
        ColliderSettings c;
        c.shape = ColliderShape::Box;
        c.size = {1.8f, 0.6f, 4.0f};
        c.position = {0.0f, 0.45f, 0.0f};
        c.body = body;
        WorldCollider* made = world.CreateCollider(c);
        if (box) *box = made;
        return body;
    }
};

struct Crossing {
    int begins = 0, persists = 0, ends = 0, solids = 0, others = 0;
    bool endBeforeBegin = false;
};

Crossing Drive(PhysicsWorld& world, WorldBody* car, WorldCollider* volume, float speed, float metres) {
    Crossing seen;
    car->SetVelocity({0.0f, 0.0f, speed});
    const int steps = static_cast<int>(metres / (speed * kStep)) + 3;
    for (int i = 0; i < steps; ++i) {
        world.Step(kStep);
        for (const WorldContact& e : world.Events()) {
            if (!e.trigger) {
                ++seen.solids;
                continue;
            }
            if (e.a != volume && e.b != volume) {
                ++seen.others;
                continue;
            }
            if (e.phase == ContactPhase::Begin) ++seen.begins;
            if (e.phase == ContactPhase::Persist) ++seen.persists;
            if (e.phase == ContactPhase::End) {
                ++seen.ends;
                seen.endBeforeBegin |= seen.begins == 0;
            }
        }
    }
    return seen;
}

// A car box driven through a volume 2 m deep (a box, or a mesh of two sheets that the box cuts
// through as a car cuts through the circuit's): one begin and one end, whatever the speed up to
// 70 m/s (1.4 m a step, less than the volume's depth plus the car's length), and no collision
// response.
TEST_F(TriggerTest, CrossingAVolumeBeginsOnceAndEndsOnce) {
    struct Case {
        const char* volume;
        float speed;  // m/s
    };
    for (const Case c : {Case{"box", 10.0f}, Case{"box", 70.0f}, Case{"mesh", 10.0f}, Case{"mesh", 70.0f}}) {
        const bool mesh = std::string_view(c.volume) == "mesh";
        WorldCollider* volume = mesh ? world.CreateCollider(Sheets(-1.0f, 1.0f, 20.0f, {0.5f, 0.9f}))
                                       : Static(ColliderShape::Box, {0.0f, 1.0f, 0.0f}, {20.0f, 4.0f, 2.0f}, true);
        WorldBody* car = Car({0.0f, 0.0f, -40.0f});
        const Crossing seen = Drive(world, car, volume, c.speed, 80.0f);
        EXPECT_EQ(seen.begins, 1) << c.volume << " at " << c.speed;
        EXPECT_EQ(seen.ends, 1) << c.volume << " at " << c.speed;
        EXPECT_FALSE(seen.endBeforeBegin) << c.volume << " at " << c.speed;
        EXPECT_EQ(seen.solids, 0);   // a trigger gives no collision events
        EXPECT_EQ(seen.others, 0);
        EXPECT_NEAR(car->Velocity().z, c.speed, 1e-3f);  // nor any response
        // At 10 m/s the 6 m of overlap take 30 steps; at 70 m/s some four.
        EXPECT_GE(seen.persists, c.speed < 20.0f ? 25 : 2) << c.volume << " at " << c.speed;
        world.DestroyBody(car);
        world.DestroyCollider(volume);
    }
}

// A switched-off volume reports nothing, neither when a car drives through it nor when it is
// switched off with the car inside (its pair is dropped without an end); switched on again with
// the car inside, it begins anew.
TEST_F(TriggerTest, DisabledVolumeReportsNothing) {
    for (const bool mesh : {false, true}) {
        WorldCollider* volume = mesh ? world.CreateCollider(Sheets(-1.0f, 1.0f, 20.0f, {0.5f, 0.9f}))
                                       : Static(ColliderShape::Box, {0.0f, 1.0f, 0.0f}, {20.0f, 4.0f, 2.0f}, true);
        volume->SetEnabled(false);
        WorldBody* car = Car({0.0f, 0.0f, -20.0f});
        const Crossing through = Drive(world, car, volume, 30.0f, 40.0f);
        EXPECT_EQ(through.begins + through.persists + through.ends + through.others, 0) << (mesh ? "mesh" : "box");
        RaycastHit hit;
        EXPECT_FALSE(world.Raycast({0.0f, 0.7f, -5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, ~0u, hit) && hit.collider == volume);

        car->SetPose({0.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0));
        car->SetVelocity({0.0f, 0.0f, 0.0f});
        volume->SetEnabled(true);
        world.Step(kStep);
        ASSERT_EQ(world.Events().size(), 1u);
        EXPECT_EQ(world.Events()[0].phase, ContactPhase::Begin);
        world.Step(kStep);
        ASSERT_EQ(world.Events().size(), 1u);
        EXPECT_EQ(world.Events()[0].phase, ContactPhase::Persist);
        volume->SetEnabled(false);
        for (int i = 0; i < 3; ++i) {
            world.Step(kStep);
            EXPECT_TRUE(world.Events().empty()) << (mesh ? "mesh" : "box");
        }
        world.DestroyBody(car);
        world.DestroyCollider(volume);
    }
}

// Volumes without a body never pair with anything else without a body, whatever overlaps them:
// solids, other volumes, meshes.
TEST_F(TriggerTest, StaticPairsNeverReport) {
    world.CreateCollider(Sheets(-10.0f, 10.0f, 20.0f, {0.5f, 0.9f}));
    Static(ColliderShape::Box, {0, 1, 0}, {6, 3, 6}, true);
    Static(ColliderShape::Sphere, {1, 1, 1}, {3, 3, 3}, true);
    Static(ColliderShape::Capsule, {-1, 1, 0}, {1, 4, 1}, true);
    Static(ColliderShape::Box, {0, 0.7f, 0}, {2, 1, 2}, false);  // a solid through all of them
    Static(ColliderShape::Sphere, {2, 0.7f, -2}, {1, 1, 1}, false);
    ColliderSettings road = Sheets(-10.0f, 10.0f, 20.0f, {0.7f});
    road.isTrigger = false;  // a solid mesh through the trigger sheets' space
    world.CreateCollider(road);
    for (int i = 0; i < 5; ++i) {
        world.Step(kStep);
        EXPECT_TRUE(world.Events().empty()) << "step " << i;
    }
    // The same volumes do meet a body.
    WorldBody* car = Car({0.0f, 0.5f, 0.0f});
    world.Step(kStep);
    int begins = 0;
    for (const WorldContact& e : world.Events()) begins += e.trigger && e.phase == ContactPhase::Begin;
    EXPECT_EQ(begins, 4);  // the sheets, box, sphere and capsule volumes
    (void)car;
}

// Triggers are not in Bullet's world at all, and switched-off colliders leave it: its per-step
// walks only ever see bodies and the static solids that are on.
TEST_F(TriggerTest, OnlyBodiesAndSwitchedOnStaticSolidsAreInBullet) {
    EXPECT_EQ(world.SimulationObjectCount(), 0);
    std::vector<WorldCollider*> solids;
    for (int i = 0; i < 10; ++i) solids.push_back(Static(ColliderShape::Box, {3.0f * i, 0, 0}, {1, 1, 1}, false));
    for (int i = 0; i < 7; ++i) Static(ColliderShape::Box, {3.0f * i, 0, 5}, {1, 1, 1}, true);
    world.CreateCollider(Sheets(-10.0f, 10.0f, 20.0f, {0.5f, 0.9f}));
    EXPECT_EQ(world.SimulationObjectCount(), 10);
    WorldBody* car = Car({0, 5, 0});
    ColliderSettings carried;  // a trigger on the body: not in Bullet either
    carried.isTrigger = true;
    carried.body = car;
    world.CreateCollider(carried);
    EXPECT_EQ(world.SimulationObjectCount(), 11);
    for (int i = 0; i < 4; ++i) solids[i]->SetEnabled(false);
    EXPECT_EQ(world.SimulationObjectCount(), 7);
    world.SetBodySimulated(*car, false);
    EXPECT_EQ(world.SimulationObjectCount(), 6);
    world.Step(kStep);
    solids[0]->SetEnabled(true);
    world.SetBodySimulated(*car, true);
    EXPECT_EQ(world.SimulationObjectCount(), 8);
    world.DestroyCollider(solids[1]);  // destroying a switched-off one changes nothing there
    world.DestroyCollider(solids[5]);
    EXPECT_EQ(world.SimulationObjectCount(), 7);
}

// ---- every step's trigger pairs against a distance reference ----

constexpr float kSlop = PhysicsWorld::kContactSlop;
// Within these distances (m) a pair may go either way: separating axes with the slop may count
// a pair up to sqrt(3) slop apart at a corner.
constexpr float kSureIn = kSlop - 1e-4f;
constexpr float kSureOut = 1.7321f * kSlop + 1e-4f;

struct RefShape {
    WorldCollider* collider = nullptr;
    ColliderShape kind = ColliderShape::Box;
    glm::vec3 half{0.5f};                // box
    float radius = 0.0f, halfSegment = 0.0f;  // sphere, capsule (along local y)
    std::vector<btVector3> triangles;    // mesh, three corners each (static, world)

    // The shape where its collider is now, for ConvexReference.h (not for a mesh).
    Convex Now() const {
        const glm::vec3 p = collider->WorldPosition();
        const glm::quat q = collider->WorldRotation();
        const btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
        if (kind == ColliderShape::Box) return Convex::Box(pose, btVector3(half.x, half.y, half.z));
        const btVector3 along = pose.getBasis().getColumn(1) * halfSegment;
        return Convex::Round(pose.getOrigin() - along, pose.getOrigin() + along, radius);
    }
};

DistanceBounds Distance(const RefShape& a, const RefShape& b) {
    if (a.kind != ColliderShape::Mesh && b.kind != ColliderShape::Mesh) return Bound(a.Now(), b.Now());
    const RefShape& mesh = a.kind == ColliderShape::Mesh ? a : b;
    const Convex other = (a.kind == ColliderShape::Mesh ? b : a).Now();
    DistanceBounds best{1e9f, 1e9f};
    for (std::size_t i = 0; i < mesh.triangles.size(); i += 3) {
        const DistanceBounds d =
            Bound(other, Convex::Triangle(mesh.triangles[i], mesh.triangles[i + 1], mesh.triangles[i + 2]));
        best.lower = std::min(best.lower, d.lower);
        best.upper = std::min(best.upper, d.upper);
    }
    return best;
}

struct TriggerReference : TriggerTest {
    std::mt19937 rng{7321u};
    std::vector<RefShape> shapes;
    std::vector<WorldBody*> bodies;

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    glm::quat RandomRotation() {
        return glm::normalize(glm::quat(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
    }

    void Add(ColliderSettings s) {
        s.rotation = s.shape == ColliderShape::Mesh ? glm::quat(1, 0, 0, 0) : RandomRotation();
        RefShape r;
        r.collider = world.CreateCollider(s);
        r.kind = s.shape;
        r.half = s.size * 0.5f;
        r.radius = s.radius;
        if (s.shape == ColliderShape::Capsule) r.halfSegment = std::max(0.0f, s.height * 0.5f - s.radius);
        if (s.shape == ColliderShape::Mesh)
            for (std::uint32_t i : s.indices) {
                const glm::vec3 v = s.vertices[i] + s.position;
                r.triangles.emplace_back(v.x, v.y, v.z);
            }
        shapes.push_back(std::move(r));
    }
    ColliderSettings Shape(ColliderShape kind, glm::vec3 at, bool trigger, WorldBody* body = nullptr) {
        ColliderSettings s;
        s.shape = kind;
        s.position = at;
        s.isTrigger = trigger;
        s.body = body;
        s.size = {Uniform(0.4f, 4.0f), Uniform(0.4f, 3.0f), Uniform(0.4f, 4.0f)};
        s.radius = Uniform(0.3f, 1.2f);
        s.height = Uniform(0.5f, 3.5f);
        s.direction = 1;
        return s;
    }
    void BuildScene() {
        const ColliderShape kinds[3] = {ColliderShape::Box, ColliderShape::Sphere, ColliderShape::Capsule};
        // Static volumes of every shape (enough boxes that the volumes' own tree keeps a grid),
        // the circuit's sheets, static solids and a solid mesh.
        for (int i = 0; i < 70; ++i) Add(Shape(kinds[i % 3], {Uniform(-15, 15), Uniform(-1, 3), Uniform(-15, 15)}, true));
        ColliderSettings sheets = Sheets(-14.0f, 14.0f, 12.0f, {0.5f, 0.9f});
        sheets.position = {-4.0f, 0.0f, 0.0f};
        Add(sheets);
        for (int i = 0; i < 12; ++i) Add(Shape(kinds[i % 3], {Uniform(-15, 15), Uniform(-1, 3), Uniform(-15, 15)}, false));
        ColliderSettings road = Sheets(-14.0f, 14.0f, 12.0f, {0.2f});
        road.isTrigger = false;
        road.position = {6.0f, 0.0f, 0.0f};
        Add(road);
        // Bodies with solids of each shape, two carrying volumes of their own, one kinematic.
        for (int i = 0; i < 6; ++i) {
            BodySettings b;
            b.position = {Uniform(-10, 10), Uniform(0, 2), Uniform(-10, 10)};
            b.rotation = RandomRotation();
            b.useGravity = false;
            b.isKinematic = i == 5;
            b.angularDrag = 0.0f;
            WorldBody* body = world.CreateBody(b);
            bodies.push_back(body);
            Add(Shape(kinds[i % 3], {0, 0, 0}, false, body));
            if (i % 2 == 0) Add(Shape(ColliderShape::Box, {0.0f, 0.3f, 1.5f}, false, body));
            if (i == 1 || i == 4) Add(Shape(kinds[(i + 1) % 3], {0.0f, 0.5f, 2.0f}, true, body));
        }
    }
    void Stir() {
        for (WorldBody* b : bodies) {
            if (glm::length(b->Position()) > 16.0f) b->SetPosition({Uniform(-8, 8), Uniform(0, 2), Uniform(-8, 8)});
            b->SetVelocity({Uniform(-12, 12), Uniform(-3, 3), Uniform(-12, 12)});
            b->SetAngularVelocity({Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3)});
        }
        bodies[5]->SetPose({Uniform(-10, 10), Uniform(0, 2), Uniform(-10, 10)}, RandomRotation());
    }
};

// The poses the trigger pairs were found on are those at the start of the step: the reference
// measures them just before each step, the world's answer is that step's begins and persists.
TEST_F(TriggerReference, EveryStepsPairsAreTheShapesThatMeet) {
    BuildScene();
    int compared = 0, meeting = 0, ambiguous = 0, meshPairs = 0, carriedPairs = 0;
    for (int step = 0; step < 240; ++step) {
        if (step % 10 == 0) Stir();
        if (step % 15 == 7) {
            RefShape& s = shapes[std::uniform_int_distribution<std::size_t>(0, shapes.size() - 1)(rng)];
            s.collider->SetEnabled(!s.collider->IsEnabled());
        }
        world.SetBodySimulated(*bodies[3], step % 60 < 40);
        // Expected pairs on the poses now.
        std::set<std::pair<WorldCollider*, WorldCollider*>> expected;  // surely meeting
        std::set<std::pair<WorldCollider*, WorldCollider*>> unsure;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            for (std::size_t k = i + 1; k < shapes.size(); ++k) {
                WorldCollider* a = shapes[i].collider;
                WorldCollider* b = shapes[k].collider;
                if (!a->IsTrigger() && !b->IsTrigger()) continue;
                if (!a->Body() && !b->Body()) continue;
                if (a->Body() && a->Body() == b->Body()) continue;
                if (!a->IsEnabled() || !b->IsEnabled()) continue;
                auto counts = [](WorldCollider* c) { return c->IsTrigger() || !c->Body() || c->Body()->IsSimulated(); };
                if (!counts(a) || !counts(b)) continue;
                if (shapes[i].kind == ColliderShape::Mesh && shapes[k].kind == ColliderShape::Mesh) continue;
                const DistanceBounds d = Distance(shapes[i], shapes[k]);
                const auto key = a->Id() < b->Id() ? std::pair(a, b) : std::pair(b, a);
                if (d.upper <= kSureIn) expected.insert(key);
                else if (d.lower < kSureOut) unsure.insert(key);
            }
        }
        world.Step(kStep);
        std::set<std::pair<WorldCollider*, WorldCollider*>> reported;
        for (const WorldContact& e : world.Events()) {
            if (!e.trigger || e.phase == ContactPhase::End) continue;
            EXPECT_LT(e.a->Id(), e.b->Id());
            EXPECT_TRUE(reported.insert({e.a, e.b}).second) << "a pair reported twice in one step";
        }
        for (const auto& pair : expected) {
            ++compared;
            ++meeting;
            EXPECT_TRUE(reported.count(pair)) << "step " << step << ": colliders " << pair.first->Id() << " and "
                                              << pair.second->Id() << " meet but were not reported";
            meshPairs += pair.first->Shape() == ColliderShape::Mesh || pair.second->Shape() == ColliderShape::Mesh;
            carriedPairs += pair.first->IsTrigger() && pair.first->Body() != nullptr;
            carriedPairs += pair.second->IsTrigger() && pair.second->Body() != nullptr;
        }
        for (const auto& pair : reported) {
            if (expected.count(pair)) continue;
            if (unsure.count(pair)) {
                ++ambiguous;
                continue;
            }
            ++compared;
            ADD_FAILURE() << "step " << step << ": colliders " << pair.first->Id() << " and " << pair.second->Id()
                          << " were reported but are apart";
        }
    }
    // Enough of every kind of pair was checked.
    EXPECT_GT(meeting, 1200);
    EXPECT_GT(meshPairs, 600);
    EXPECT_GT(carriedPairs, 300);
    EXPECT_LT(ambiguous, compared / 20);
}

}  // namespace
}  // namespace racer::test
