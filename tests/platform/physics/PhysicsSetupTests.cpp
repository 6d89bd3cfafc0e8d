// Set-up of mesh colliders: the bounds given to Bullet and to the ray-cast leaves are the very
// bits each would have worked out itself, Bullet's tree built apart from its shape is the tree
// the shape builds, and a world whose big meshes and barrier leaves are made on set-up threads
// behaves bit for bit as one that makes them at once, however soon it is read, changed, stepped
// or torn down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/BulletMath.h"
#include "platform/physics/MeshBounds.h"
#include "platform/core/SetupCrew.h"
#include "platform/physics/TriangleGrid.h"
#include "tests/platform/physics/PhysicsTestScenes.h"

namespace racer::test {
namespace {

bool SameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), sizeof(btScalar)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(btScalar)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(btScalar)) == 0;
}

std::string Show(const btVector3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%a, %a, %a)", v.x(), v.y(), v.z());
    return text;
}

struct RawMesh {
    std::vector<float> xyz;
    std::vector<int> indices;
    int VertexCount() const { return static_cast<int>(xyz.size() / 3); }
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

/// A bumpy sheet of n x n quads over [-size, size]², raised by `lift`.
RawMesh Sheet(int n, float size, float lift = 0.0f) {
    RawMesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = -size + 2.0f * size * static_cast<float>(i) / static_cast<float>(n);
            const float z = -size + 2.0f * size * static_cast<float>(j) / static_cast<float>(n);
            m.xyz.insert(m.xyz.end(), {x, lift + 0.4f * std::sin(0.7f * x) * std::cos(0.5f * z), z});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

std::unique_ptr<btTriangleIndexVertexArray> Interface(RawMesh& m) {
    return std::make_unique<btTriangleIndexVertexArray>(m.TriangleCount(), m.indices.data(), 3 * int(sizeof(int)),
                                                        m.VertexCount(), m.xyz.data(), 3 * int(sizeof(float)));
}

TEST(MeshBoundsTest, GivenBoundsAreTheBitsBulletAndTheGridWorkOutThemselves) {
    const float nz = -0.0f;
    struct Case {
        const char* name;
        RawMesh mesh;
    };
    std::vector<Case> cases = {
        {"one triangle", {{0, 0, 0, 1, 2, 3, -4, 5, -6}, {0, 1, 2}}},
        // Zeros of both signs on every side: which one a bound keeps is the tie rule's.
        {"signed zeros, -0 first", {{nz, nz, nz, 0, 0, 0, 1, nz, -1, -1, 0, 1}, {0, 1, 2, 1, 0, 3}}},
        {"signed zeros, +0 first", {{0, 0, 0, nz, nz, nz, nz, 1, 0, 0, -1, nz}, {0, 1, 2, 1, 0, 3}}},
        {"all of it below zero", {{-3, -2, -1, -5, -2.5f, -1, -4, -7, -9}, {0, 1, 2}}},
        // A vertex no triangle uses counts for the grid, not for Bullet.
        {"unused far vertex", {{0, 0, 0, 1, 0, 0, 0, 0, 1, 500, -500, 500}, {0, 1, 2}}},
        {"degenerate and repeated", {{2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 2, 2, 1, 0}}},
        {"bumpy sheet", Sheet(12, 40.0f, -3.0f)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawMesh& m = c.mesh;
        btVector3 low, high;
        VertexBounds(m.xyz.data(), m.VertexCount(), low, high);
        const TriangleGrid grid(m.xyz.data(), m.VertexCount(), m.indices.data(), m.TriangleCount());
        EXPECT_TRUE(SameBits(low, grid.Low())) << Show(low) << " vs " << Show(grid.Low());
        EXPECT_TRUE(SameBits(high, grid.High())) << Show(high) << " vs " << Show(grid.High());

        BulletMeshBounds(m.xyz.data(), m.indices.data(), m.TriangleCount(), low, high);
        auto own = Interface(m);
        const btBvhTriangleMeshShape worked(own.get(), true, false);  // works its bounds out itself
        EXPECT_TRUE(SameBits(low, worked.getLocalAabbMin())) << Show(low) << " vs " << Show(worked.getLocalAabbMin());
        EXPECT_TRUE(SameBits(high, worked.getLocalAabbMax())) << Show(high) << " vs " << Show(worked.getLocalAabbMax());
        // And a shape given them keeps them as they are.
        auto given = Interface(m);
        given->setPremadeAabb(low, high);
        const btBvhTriangleMeshShape kept(given.get(), true, false);
        EXPECT_TRUE(SameBits(kept.getLocalAabbMin(), worked.getLocalAabbMin()));
        EXPECT_TRUE(SameBits(kept.getLocalAabbMax(), worked.getLocalAabbMax()));
        btVector3 a0, a1, b0, b1;
        const btTransform pose(btQuaternion(btVector3(0.3f, 1, 0.2f).normalized(), 0.8f), btVector3(10, -2, 7));
        kept.getAabb(pose, a0, a1);
        worked.getAabb(pose, b0, b1);
        EXPECT_TRUE(SameBits(a0, b0) && SameBits(a1, b1));
    }
}

TEST(MeshBoundsTest, ATreeBuiltApartFromItsShapeIsTheTreeTheShapeBuilds) {
    for (int n : {1, 7, 30}) {
        SCOPED_TRACE(n);
        RawMesh m = Sheet(n, 25.0f, 1.5f);
        auto own = Interface(m);
        btBvhTriangleMeshShape classic(own.get(), true);  // bounds and tree, Bullet's own way
        btVector3 low, high;
        BulletMeshBounds(m.xyz.data(), m.indices.data(), m.TriangleCount(), low, high);
        auto given = Interface(m);
        given->setPremadeAabb(low, high);
        btBvhTriangleMeshShape apart(given.get(), true, false);
        auto tree = std::make_unique<btOptimizedBvh>();
        tree->build(given.get(), true, apart.getLocalAabbMin(), apart.getLocalAabbMax());
        apart.setOptimizedBvh(tree.get());

        btOptimizedBvh& a = *apart.getOptimizedBvh();
        btOptimizedBvh& b = *classic.getOptimizedBvh();
        ASSERT_TRUE(a.isQuantized() && b.isQuantized());
        const QuantizedNodeArray& na = a.getQuantizedNodeArray();
        const QuantizedNodeArray& nb = b.getQuantizedNodeArray();
        ASSERT_EQ(na.size(), nb.size());
        EXPECT_EQ(std::memcmp(&na[0], &nb[0], sizeof(btQuantizedBvhNode) * na.size()), 0);
        const BvhSubtreeInfoArray& sa = a.getSubtreeInfoArray();
        const BvhSubtreeInfoArray& sb = b.getSubtreeInfoArray();
        ASSERT_EQ(sa.size(), sb.size());
        for (int i = 0; i < sa.size(); ++i) {
            EXPECT_EQ(sa[i].m_rootNodeIndex, sb[i].m_rootNodeIndex);
            EXPECT_EQ(sa[i].m_subtreeSize, sb[i].m_subtreeSize);
            EXPECT_EQ(std::memcmp(sa[i].m_quantizedAabbMin, sb[i].m_quantizedAabbMin, 6), 0);
            EXPECT_EQ(std::memcmp(sa[i].m_quantizedAabbMax, sb[i].m_quantizedAabbMax, 6), 0);
        }
        // The quantisation frame: its origin and one step of it on each axis.
        const unsigned short zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, far[3] = {65535, 65535, 65535};
        for (const unsigned short* q : {zero, one, far}) EXPECT_TRUE(SameBits(a.unQuantize(q), b.unQuantize(q)));
    }
}

// ---- the world ----

int ThreadsNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

/// A small scene on a big bumpy sheet (made on set-up threads when `threads`), a trigger sheet
/// over part of it and a few barrier boxes; balls dropped on it roll and bounce among them.
struct SheetWorld {
    Logger log;
    PhysicsWorld world{log};
    WorldCollider* ground = nullptr;
    WorldCollider* gate = nullptr;
    std::vector<WorldCollider*> barriers;
    std::vector<WorldCollider*> twins;
    std::vector<WorldBody*> balls;

    explicit SheetWorld(bool threads) {
        log.SetEchoToStderr(false);
        log.BeginCapture();
        world.setupThreads = threads;
        ground = Mesh(Sheet(24, 30.0f), false);  // 1,152 triangles
        gate = Mesh(Sheet(20, 8.0f, 0.6f), true);  // 800
        // A body made before the barriers and given its shape after them, as a race's cars:
        // its bounds reach Bullet through the object feed while the barriers still do.
        BodySettings lateSettings;
        lateSettings.mass = 3.0f;
        lateSettings.position = {1.0f, 3.0f, 2.0f};
        WorldBody* late = world.CreateBody(lateSettings);
        late->SetVelocity({0.0f, 0.0f, 5.0f});
        // A ring of barriers, as a circuit's: enough of them that their Bullet objects and
        // ray-cast leaves go to the feed threads when `threads`.
        for (int i = 0; i < 160; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 160.0f;
            ColliderSettings box;
            box.shape = ColliderShape::Box;
            box.size = {0.4f, 2.0f, 1.0f};
            box.position = {14.0f * std::cos(a), 1.0f, 14.0f * std::sin(a)};
            box.rotation = glm::angleAxis(-a, glm::vec3(0.0f, 1.0f, 0.0f));
            barriers.push_back(world.CreateCollider(box));
            // Every eighth barrier has a twin in the very same place: which of the two a ray
            // reports depends on the order its tree visits them, so on the tree's shape.
            if (i % 8 == 0) twins.push_back(world.CreateCollider(box));
        }
        ColliderSettings lateShape;
        lateShape.shape = ColliderShape::Box;
        lateShape.size = {0.8f, 0.5f, 1.2f};
        lateShape.body = late;
        world.CreateCollider(lateShape);
        lateShape.position = {0.0f, 0.4f, 0.0f};
        lateShape.size = {0.5f, 0.3f, 0.5f};
        world.CreateCollider(lateShape);
        balls.push_back(late);
        for (int i = 0; i < 4; ++i) {
            BodySettings b;
            b.mass = 3.0f;
            b.position = {-3.0f + 2.0f * static_cast<float>(i), 2.0f + 0.5f * static_cast<float>(i), -4.0f};
            WorldBody* body = world.CreateBody(b);
            body->SetVelocity({0.5f * static_cast<float>(i), 0.0f, 6.0f});
            ColliderSettings c;
            c.shape = ColliderShape::Sphere;
            c.radius = 0.45f;
            c.body = body;
            world.CreateCollider(c);
            balls.push_back(body);
        }
    }
    WorldCollider* Mesh(const RawMesh& m, bool trigger) {
        ColliderSettings s;
        s.shape = ColliderShape::Mesh;
        for (std::size_t i = 0; i < m.xyz.size(); i += 3) s.vertices.push_back({m.xyz[i], m.xyz[i + 1], m.xyz[i + 2]});
        for (int i : m.indices) s.indices.push_back(static_cast<std::uint32_t>(i));
        s.isTrigger = trigger;
        return world.CreateCollider(s);
    }
};

/// Everything a run shows, in bits: rays, then per step every ball's pose and the events.
std::vector<float> Watch(SheetWorld& w, bool rayFirst, int steps, int* gateEvents = nullptr) {
    std::vector<float> seen;
    auto put = [&seen](const glm::vec3& v) { seen.insert(seen.end(), {v.x, v.y, v.z}); };
    auto rays = [&] {
        for (int i = 0; i < 5; ++i) {
            RaycastHit hit;
            const glm::vec3 from(-20.0f + 9.0f * static_cast<float>(i), 5.0f, 3.0f - 2.0f * static_cast<float>(i));
            if (w.world.Raycast(from, {0.1f, -1.0f, 0.05f}, 20.0f, ~0u, hit)) {
                put(hit.point);
                put(hit.normal);
                seen.push_back(hit.collider == w.gate ? 1.0f : hit.collider == w.ground ? 2.0f : 3.0f);
            }
            if (w.world.RaycastGround(from, {0.0f, -1.0f, 0.0f}, 20.0f, hit, nullptr)) put(hit.point);
        }
        for (const WorldCollider* twin : w.twins) {
            RaycastHit hit;
            const glm::vec3 top = twin->WorldPosition() + glm::vec3(0.0f, 4.0f, 0.0f);
            if (w.world.Raycast(top, {0.0f, -1.0f, 0.0f}, 10.0f, ~0u, hit)) seen.push_back(static_cast<float>(hit.collider->Id()));
        }
    };
    if (rayFirst) rays();
    for (int s = 0; s < steps; ++s) {
        w.world.Step(kStep);
        for (const WorldBody* b : w.balls) {
            put(b->Position());
            put(b->Velocity());
        }
        for (const WorldContact& e : w.world.Events()) {
            if (gateEvents && (e.a == w.gate || e.b == w.gate)) ++*gateEvents;
            seen.insert(seen.end(), {static_cast<float>(e.phase), e.trigger ? 1.0f : 0.0f,
                                     static_cast<float>(e.a->Id()), static_cast<float>(e.b->Id())});
            put(e.point);
            put(e.normal);
        }
    }
    rays();
    return seen;
}

/// Barriers moved, switched off and taken away before the first step, while their leaves may
/// still be on their way into the tree.
void ChangeBarriers(SheetWorld& w) {
    w.barriers[3]->SetPose({0.0f, 1.0f, 12.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    w.barriers[150]->SetEnabled(false);
    w.world.DestroyCollider(w.barriers[100]);
    w.barriers[40]->SetEnabled(false);
    w.barriers[40]->SetEnabled(true);
}

TEST(PhysicsSetupTest, MeshesMadeOnSetupThreadsGiveTheRunOfMeshesMadeAtOnce) {
    for (int variant = 0; variant < 3; ++variant) {
        const bool rayFirst = variant == 1, changed = variant == 2;
        SCOPED_TRACE(rayFirst ? "a ray before the first step" : changed ? "barriers changed" : "the step first");
        SheetWorld atOnce(false);
        if (changed) ChangeBarriers(atOnce);
        const std::vector<float> expected = Watch(atOnce, rayFirst, 150);
        SheetWorld threaded(true);
        if (changed) ChangeBarriers(threaded);
        int gateEvents = 0;
        const std::vector<float> got = Watch(threaded, rayFirst, 150, &gateEvents);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0);
        EXPECT_GT(gateEvents, 0);  // the balls went through the trigger sheet
    }
}

TEST(PhysicsSetupTest, SetupThreadsGoWithTheirWorld) {
    const int before = ThreadsNow();
    ASSERT_GT(before, 0);
    {
        SheetWorld w(true);
        w.world.Step(kStep);
        // The crew's hands wait for more set-up work (a road shown later) as long as the world.
        EXPECT_LE(ThreadsNow(), before + SetupCrew::kMostHands);
    }
    EXPECT_EQ(ThreadsNow(), before);
}

TEST(PhysicsSetupTest, MeshesStillInTheMakingCanBeTornDownAtOnce) {
    // Each ends while the set-up work may still run; the sanitizer build checks what they touch.
    {
        SheetWorld w(true);  // the world goes at once
    }
    {
        SheetWorld w(true);  // the meshes go before anything read them, the rest steps on
        w.world.DestroyCollider(w.ground);
        w.world.DestroyCollider(w.gate);
        StepFor(w.world, 1.0f);
        for (const WorldBody* b : w.balls) EXPECT_LT(b->Position().y, -1.0f);  // nothing to stop them
    }
    {
        SheetWorld w(true);  // switched off and on again before the first step
        w.ground->SetEnabled(false);
        w.ground->SetEnabled(true);
        w.gate->SetEnabled(false);
        StepFor(w.world, 0.5f);
        for (const WorldBody* b : w.balls) EXPECT_GT(b->Position().y, -1.0f);  // the ground holds them
        RaycastHit hit;
        EXPECT_FALSE(w.world.Raycast({0, 5, 0}, {0, -1, 0}, 20.0f, ~0u, hit) && hit.collider == w.gate);
    }
}

}  // namespace
}  // namespace racer::test
