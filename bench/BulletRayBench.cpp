// Why the physics world casts its own rays instead of asking Bullet: the same circuit built twice,
// once in the physics world and once as a plain Bullet collision world (btCollisionWorld with a
// dbvt broadphase, the road as a btBvhTriangleMeshShape, barriers and cars as boxes), and the
// same rays cast in both: the opponents' seven-ray sensor fans (3 m and 0.75 m) and the four
// 0.8 m suspension rays of every car. Both must find the same number of hits; the figure is the
// time per ray. Bullet's rayTest walks its broadphase tree with a callback per overlapping
// proxy and then the mesh's own quantised tree; ours walks a four-wide copy of one tree, or a
// grid for short rays (see platform/physics/ColliderTree.h).
// Run: bench_BulletRayBench [--benchmark_filter=Sensor]
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadius = 300.0f;    // m, centre line of the ring
constexpr float kHalfWidth = 8.0f;   // m
constexpr int kSegments = 800;       // along the ring
constexpr int kStrips = 4;           // across
constexpr int kBarriers = 200;       // per side

glm::vec3 OnRing(float angle, float radius, float y = 0.0f) {
    return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

struct Ray {
    glm::vec3 origin, direction;
    float length;
};

// The circuit as plain data, so both worlds are built from the very same numbers.
struct Ring {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    struct Box {
        glm::vec3 position, halfSize;
        glm::quat rotation;
    };
    std::vector<Box> boxes;  // barriers, then cars
    std::vector<Ray> sensorRays, suspensionRays;

    explicit Ring(int cars) {
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2.0f * kPi * i / kSegments;
            for (int k = 0; k <= kStrips; ++k)
                vertices.push_back(OnRing(a, kRadius - kHalfWidth + 2.0f * kHalfWidth * k / kStrips));
        }
        const int row = kStrips + 1;
        for (int i = 0; i < kSegments; ++i) {
            const int n = (i + 1) % kSegments;
            for (int k = 0; k < kStrips; ++k) {
                const std::uint32_t a = i * row + k, b = i * row + k + 1, c = n * row + k, d = n * row + k + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        }
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < kBarriers; ++i) {
                const float a = 2.0f * kPi * (i + 0.5f) / kBarriers;
                const float r = side ? kRadius + kHalfWidth + 0.5f : kRadius - kHalfWidth - 0.5f;
                boxes.push_back({OnRing(a, r, 0.5f), {0.25f, 0.5f, kPi * r / kBarriers},
                                 glm::angleAxis(a, glm::vec3(0, 1, 0))});
            }
        }
        const float yaw[7] = {0.0f, 30.0f, 150.0f, 0.0f, -30.0f, -150.0f, 0.0f};
        for (int i = 0; i < cars; ++i) {
            const float angle = 2.0f * kPi * i / cars;
            const float lane = (i % 3 - 1) * 4.0f;
            const glm::quat r = glm::angleAxis(angle + kPi / 2.0f, glm::vec3(0, 1, 0));
            const glm::vec3 centre = OnRing(angle, kRadius + lane, 0.42f);
            boxes.push_back({centre + glm::vec3(0.0f, 0.45f, 0.0f), {0.9f, 0.3f, 2.0f}, r});
            // The fan starts 2.5 m ahead of the centre, just outside the car's own box.
            const glm::vec3 nose = centre + r * glm::vec3(0.0f, 0.2f, 2.5f);
            for (int k = 0; k < 7; ++k) {
                const glm::vec3 dir = r * (glm::angleAxis(glm::radians(yaw[k]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1));
                sensorRays.push_back({nose + r * glm::vec3(k < 3 ? 0.2f : -0.2f, 0, 0), dir, k % 3 == 2 ? 0.75f : 3.0f});
            }
            const glm::vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
            for (const glm::vec3& m : mounts) suspensionRays.push_back({centre + r * m, {0.0f, -1.0f, 0.0f}, 0.8f});
        }
    }
};

struct OurWorld {
    Logger log;
    std::unique_ptr<PhysicsWorld> world;

    explicit OurWorld(const Ring& ring) {
        log.SetEchoToStderr(false);
        world = std::make_unique<PhysicsWorld>(log);
        ColliderSettings road;
        road.shape = ColliderShape::Mesh;
        road.vertices = ring.vertices;
        road.indices = ring.indices;
        world->CreateCollider(road);
        for (const Ring::Box& b : ring.boxes) {
            ColliderSettings c;
            c.shape = ColliderShape::Box;
            c.size = 2.0f * b.halfSize;
            c.position = b.position;
            c.rotation = b.rotation;
            world->CreateCollider(c);
        }
        world->Step(0.02f);  // the first step builds the ray structures
    }

    int Cast(const std::vector<Ray>& rays) const {
        int hits = 0;
        RaycastHit hit;
        for (const Ray& r : rays) hits += world->Raycast(r.origin, r.direction, r.length, ~0u, hit);
        return hits;
    }
};

struct BulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::int32_t> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BulletWorld(const Ring& ring) {
        for (const glm::vec3& v : ring.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
        indices.assign(ring.indices.begin(), ring.indices.end());
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), static_cast<int>(3 * sizeof(std::int32_t)),
            static_cast<int>(ring.vertices.size()), vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
        Add(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true), btTransform::getIdentity());
        for (const Ring::Box& b : ring.boxes) {
            const btTransform pose(btQuaternion(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w),
                                   btVector3(b.position.x, b.position.y, b.position.z));
            Add(std::make_unique<btBoxShape>(btVector3(b.halfSize.x, b.halfSize.y, b.halfSize.z)), pose);
        }
        world.updateAabbs();
    }
    ~BulletWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    void Add(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(pose);
        world.addCollisionObject(object.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
    }

    int Cast(const std::vector<Ray>& rays) {
        int hits = 0;
        for (const Ray& r : rays) {
            const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
            const glm::vec3 end = r.origin + r.direction * r.length;
            const btVector3 to(end.x, end.y, end.z);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit();
        }
        return hits;
    }
};

enum Rays : int { kSensor = 0, kSuspension = 1 };

template <typename World>
void Measure(benchmark::State& state) {
    const Ring ring(static_cast<int>(state.range(0)));
    World world(ring);
    const std::vector<Ray>& rays = state.range(1) == kSensor ? ring.sensorRays : ring.suspensionRays;
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = world.Cast(rays));
    // Both worlds report their hits: the comparison is only fair when they agree.
    state.counters["hits"] = hits;
    // Seconds per ray, printed with an SI prefix (n = nanoseconds).
    state.counters["per_ray"] = benchmark::Counter(
        static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SensorRaysOurs(benchmark::State& s) { Measure<OurWorld>(s); }
void BM_SensorRaysBullet(benchmark::State& s) { Measure<BulletWorld>(s); }
void BM_SuspensionRaysOurs(benchmark::State& s) { Measure<OurWorld>(s); }
void BM_SuspensionRaysBullet(benchmark::State& s) { Measure<BulletWorld>(s); }
BENCHMARK(BM_SensorRaysOurs)->Args({6, kSensor})->Args({50, kSensor})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SensorRaysBullet)->Args({6, kSensor})->Args({50, kSensor})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuspensionRaysOurs)->Args({6, kSuspension})->Args({50, kSuspension})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuspensionRaysBullet)->Args({6, kSuspension})->Args({50, kSuspension})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
