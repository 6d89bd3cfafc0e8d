// Cost of one fixed physics step on a circuit built in code: a ring road of a few thousand
// triangles, barrier boxes on both sides, ~200 trigger volumes over the road, the circuit's
// trigger mesh (two sheets over the road that every car body cuts through, as a race's
// "Circuit" volume), and N cars on four wheels driving round it. Reported per fixed step: the
// world step and its parts (wheels with their suspension rays, trigger overlaps, the Bullet
// step, drag and contact bookkeeping); the seven sensor rays per car that the opponents cast,
// on their own; and BM_RaceStep, the two together as a race runs them (the figure the targets
// are about). BM_SensorRays casts the same rays every iteration, which flatters it a little;
// BM_RaceStep's rays follow the moving cars.
// Run: bench_PhysicsBench [--benchmark_filter=RaceStep] [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDt = 0.02f;
constexpr float kRadius = 300.0f;    // m, centre line of the ring
constexpr float kHalfWidth = 8.0f;   // m
constexpr int kSegments = 800;       // along the ring
constexpr int kStrips = 4;           // across: keeps triangles near square (about 2.4 x 4 m)
constexpr int kBarriers = 200;       // per side
constexpr int kVolumes = 200;        // trigger boxes over the road

glm::vec3 OnRing(float angle, float radius, float y = 0.0f) {
    return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

struct Circuit {
    Logger log;
    std::unique_ptr<PhysicsWorld> world;
    struct Car {
        WorldBody* body;
        WorldWheel* wheels[4];
    };
    std::vector<Car> cars;

    explicit Circuit(int carCount) {
        log.SetEchoToStderr(false);
        world = std::make_unique<PhysicsWorld>(log);
        world->timeSteps = true;
        ColliderSettings road;
        road.shape = ColliderShape::Mesh;
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2.0f * kPi * i / kSegments;
            for (int k = 0; k <= kStrips; ++k)
                road.vertices.push_back(OnRing(a, kRadius - kHalfWidth + 2.0f * kHalfWidth * k / kStrips));
        }
        const int row = kStrips + 1;
        for (int i = 0; i < kSegments; ++i) {
            const int n = (i + 1) % kSegments;
            for (int k = 0; k < kStrips; ++k) {
                const std::uint32_t a = i * row + k, b = i * row + k + 1, c = n * row + k, d = n * row + k + 1;
                road.indices.insert(road.indices.end(), {a, c, b, b, c, d});
            }
        }
        world->CreateCollider(road);
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < kBarriers; ++i) {
                const float a = 2.0f * kPi * (i + 0.5f) / kBarriers;
                const float r = side ? kRadius + kHalfWidth + 0.5f : kRadius - kHalfWidth - 0.5f;
                ColliderSettings b;
                b.shape = ColliderShape::Box;
                b.size = {0.5f, 1.0f, 2.0f * kPi * r / kBarriers};
                b.position = OnRing(a, r, 0.5f);
                b.rotation = glm::angleAxis(a, glm::vec3(0, 1, 0));
                b.layer = 4;
                world->CreateCollider(b);
            }
        }
        // The circuit volume: two sheets over the road and a little beyond its edges, 0.5 m and
        // 0.9 m up (a car's body box, from about 0.15 m to 0.75 m, cuts the lower one).
        ColliderSettings sheets;
        sheets.shape = ColliderShape::Mesh;
        sheets.isTrigger = true;
        for (const float y : {0.5f, 0.9f}) {
            const auto base = static_cast<std::uint32_t>(sheets.vertices.size());
            for (int i = 0; i < kSegments; ++i) {
                const float a = 2.0f * kPi * i / kSegments;
                sheets.vertices.push_back(OnRing(a, kRadius - kHalfWidth - 1.0f, y));
                sheets.vertices.push_back(OnRing(a, kRadius + kHalfWidth + 1.0f, y));
            }
            for (int i = 0; i < kSegments; ++i) {
                const std::uint32_t a = base + 2 * i, b = base + 2 * ((i + 1) % kSegments);
                sheets.indices.insert(sheets.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        }
        world->CreateCollider(sheets);
        for (int i = 0; i < kVolumes; ++i) {
            const float a = 2.0f * kPi * (i + 0.5f) / kVolumes;
            ColliderSettings v;
            v.shape = ColliderShape::Box;
            v.isTrigger = true;
            v.size = {2.0f * kHalfWidth, 4.0f, 2.0f * kPi * kRadius / kVolumes};
            v.position = OnRing(a, kRadius, 1.5f);
            v.rotation = glm::angleAxis(a, glm::vec3(0, 1, 0));
            world->CreateCollider(v);
        }
        for (int i = 0; i < carCount; ++i) AddCar(2.0f * kPi * i / carCount, (i % 3 - 1) * 4.0f);
        for (int i = 0; i < 50; ++i) Drive();  // settle and get rolling
    }

    void AddCar(float angle, float lane) {
        // Cars drive anticlockwise seen from above: along +Z at angle 0 means heading +X... so
        // face along the ring's tangent.
        const glm::quat heading = glm::angleAxis(angle + kPi / 2.0f, glm::vec3(0, 1, 0));
        BodySettings b;
        b.mass = 1200.0f;
        b.position = OnRing(angle, kRadius + lane, 0.42f);
        b.rotation = heading;
        b.centerOfMass = {0.0f, 0.1f, 0.0f};
        Car car;
        car.body = world->CreateBody(b);
        ColliderSettings c;
        c.shape = ColliderShape::Box;
        c.size = {1.8f, 0.6f, 4.0f};
        c.position = {0.0f, 0.45f, 0.0f};
        c.body = car.body;
        world->CreateCollider(c);
        const glm::vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int k = 0; k < 4; ++k) {
            WheelSettings w;
            w.position = mounts[k];
            w.radius = 0.35f;
            car.wheels[k] = world->CreateWheel(*car.body, w);
        }
        cars.push_back(car);
    }

    // What the cars' own fixed steps do: throttle and a gentle turn that follows the ring.
    void Drive() {
        for (Car& c : cars) {
            const float speed = glm::length(c.body->Velocity());
            for (WorldWheel* w : c.wheels) w->motorTorque = speed < 25.0f ? 300.0f : 0.0f;
            c.wheels[0]->SetSteerAngle(-0.5f);
            c.wheels[1]->SetSteerAngle(-0.5f);
        }
        world->Step(kDt);
    }

    // The opponents' sensor fan: seven 3 m rays from the nose.
    int SensorRays() const {
        int hits = 0;
        RaycastHit hit;
        for (const Car& c : cars) {
            const glm::quat r = c.body->Rotation();
            const glm::vec3 nose = c.body->Position() + r * glm::vec3(0.0f, 0.2f, 2.5f);
            const float yaw[7] = {0.0f, 30.0f, 150.0f, 0.0f, -30.0f, -150.0f, 0.0f};
            for (int k = 0; k < 7; ++k) {
                const glm::vec3 dir = r * (glm::angleAxis(glm::radians(yaw[k]), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1));
                hits += world->Raycast(nose + r * glm::vec3(k < 3 ? 0.2f : -0.2f, 0, 0), dir, k % 3 == 2 ? 0.75f : 3.0f,
                                       ~0u, hit);
            }
        }
        return hits;
    }
};

void BM_FixedStep(benchmark::State& state) {
    Circuit circuit(static_cast<int>(state.range(0)));
    double wheels = 0, triggers = 0, simulation = 0, contacts = 0;
    for (auto _ : state) {
        circuit.Drive();
        const auto& t = circuit.world->LastStepTimings();
        wheels += t.wheels;
        triggers += t.triggers;
        simulation += t.simulation;
        contacts += t.contacts;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wheels_us"] = wheels / n;
    state.counters["triggers_us"] = triggers / n;
    state.counters["bullet_us"] = simulation / n;
    state.counters["contacts_us"] = contacts / n;
    state.counters["events"] = static_cast<double>(circuit.world->Events().size());
}
BENCHMARK(BM_FixedStep)->Arg(6)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The whole fixed step of a race: every car's sensor fan (cast from the opponents' own fixed
// steps, before the world steps), then the world step with its suspension rays, trigger
// overlaps, Bullet, drag and contacts. The targets hold for this one: under 50 us for 6 cars
// and under 1 ms for 100.
void BM_RaceStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Circuit circuit(static_cast<int>(state.range(0)));
    double rays = 0, wheels = 0, triggers = 0, simulation = 0, contacts = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hits += circuit.SensorRays();
        const auto t1 = Clock::now();
        circuit.Drive();
        rays += std::chrono::duration<double, std::micro>(t1 - t0).count();
        const auto& t = circuit.world->LastStepTimings();
        wheels += t.wheels;
        triggers += t.triggers;
        simulation += t.simulation;
        contacts += t.contacts;
    }
    benchmark::DoNotOptimize(hits);
    const double n = static_cast<double>(state.iterations());
    state.counters["rays_us"] = rays / n;
    state.counters["wheels_us"] = wheels / n;
    state.counters["triggers_us"] = triggers / n;
    state.counters["bullet_us"] = simulation / n;
    state.counters["contacts_us"] = contacts / n;
    state.counters["hits"] = hits / n;
}
BENCHMARK(BM_RaceStep)->Arg(6)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SensorRays(benchmark::State& state) {
    Circuit circuit(static_cast<int>(state.range(0)));
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits += circuit.SensorRays());
    state.counters["rays"] = 7.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_SensorRays)->Arg(6)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
