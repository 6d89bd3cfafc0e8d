// Wheel and sensor rays on the shipped circuits' own ground and barriers, cast the general way
// (each mesh's grid) and with a kept hint (the circuit's ribbon answers for its road and
// run-off: race/circuits/CircuitRibbon.h). Both ways must find the same hits; the figure is
// the time per ray. The rays are those of a car driven round the loop at about 250 km/h
// (1.4 m a step): four suspension rays and six sensor rays a step, each kept hint following it.
// Run: bench_CircuitRayBench [--benchmark_filter=Wheel]
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/circuits/CircuitLayout.h"
#include "race/circuits/CircuitRibbon.h"
#include "tests/support/CircuitWorld.h"

namespace racer {
namespace {

struct Ray {
    Vec3 origin, direction;
    float length;
    int slot;  // which kept hint it uses
};

struct Circuit {
    std::unique_ptr<test::CircuitWorld> ground;
    std::vector<Ray> wheelRays, sensorRays;

    explicit Circuit(int number) {
        Logger log;
        log.SetEchoToStderr(false);
        std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, number, log);
        if (!layout) return;
        ground = std::make_unique<test::CircuitWorld>(*layout);
        // Weaving a little across the road, now and then onto the run-off.
        for (float along = 0.0f; along < layout->length; along += 1.4f) {
            const CentreSample s = layout->SampleAt(along);
            const float lateral = std::sin(along * 0.013f) * (s.width * 0.5f + 1.0f);
            const Vec3 centre = s.position + s.right * lateral;
            for (int k = 0; k < 4; ++k)
                wheelRays.push_back({centre + s.right * ((k % 2) ? 0.8f : -0.8f) + s.forward * ((k / 2) ? 1.3f : -1.3f) +
                                         Vec3(0.0f, 0.35f, 0.0f),
                                     Vec3(0.0f, -1.0f, 0.0f), 0.65f, k});
            const Vec3 nose = centre + s.forward * 2.3f + Vec3(0.0f, 0.45f, 0.0f);
            for (int side = 0; side < 2; ++side)
                for (const float yaw : {0.0f, 0.35f, 1.1f}) {
                    const float turn = side ? -yaw : yaw;
                    sensorRays.push_back({nose + s.right * (side ? -0.7f : 0.7f),
                                          s.forward * std::cos(turn) + s.right * std::sin(turn), yaw > 1.0f ? 2.0f : 4.5f,
                                          4 + side});
                }
        }
    }
};

enum Kind { kWheel = 0, kSensor = 1 };

void Cast(benchmark::State& state, bool hinted) {
    static std::unique_ptr<Circuit> circuits[4];
    const int number = static_cast<int>(state.range(0));
    if (!circuits[number]) circuits[number] = std::make_unique<Circuit>(number);
    const Circuit& c = *circuits[number];
    if (!c.ground) {
        state.SkipWithError("the circuit did not load");
        return;
    }
    const std::vector<Ray>& rays = state.range(1) == kSensor ? c.sensorRays : c.wheelRays;
    RayHint hints[6];
    long hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays) {
            RaycastHit hit;
            RayHint* hint = hinted ? &hints[r.slot] : nullptr;
            const bool found = state.range(1) == kSensor
                                   ? c.ground->world.Raycast(r.origin, r.direction, r.length, ~0u, hit, nullptr, hint)
                                   : c.ground->world.RaycastGround(r.origin, r.direction, r.length, hit, hint);
            hits += found;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["per_ray"] = benchmark::Counter(static_cast<double>(rays.size()) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Grid(benchmark::State& state) { Cast(state, false); }
void BM_Ribbon(benchmark::State& state) { Cast(state, true); }

}  // namespace

BENCHMARK(BM_Grid)->ArgsProduct({{1, 2, 3}, {kWheel, kSensor}})->ArgNames({"circuit", "sensor"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ribbon)->ArgsProduct({{1, 2, 3}, {kWheel, kSensor}})->ArgNames({"circuit", "sensor"})->Unit(benchmark::kMicrosecond);

}  // namespace racer

BENCHMARK_MAIN();
