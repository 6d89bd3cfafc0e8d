// Cost of one fixed step of a scene full of opponents: the Hard circuit built in code (road
// mesh, barriers, circuit volumes, brake zones, terrain, node paths) and N opponent cars from
// data/cars/opponent.json spread evenly round it, every one driving (seven sensor rays, drive,
// brakes, steering, recovery checks, lap counting) on the engine's headless frame loop. One
// iteration is one frame of 0.02 s at time scale 1, i.e. exactly one fixed step plus the frame
// pass (routines, lap counters). Reported: microseconds per fixed step, whole and per car.
// Run: bench_OpponentsBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/store/MemoryStore.h"
#include "race/circuits/CircuitBuilder.h"
#include "race/circuits/CircuitLayout.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/cars/CarBuilder.h"
#include "vehicles/cars/CarSpec.h"

namespace racer {
namespace {

constexpr int kHardCircuit = 3;
constexpr float kStep = 0.02f;

struct OpponentField {
    Logger log;
    MemoryStore store;
    SimulatedClock clock{kStep};
    Engine engine{log, store, clock};
    std::vector<CarPropEngine*> drivers;
    int respawns = 0;  // "respawned! at" lines so far: a sign of cars in trouble
    bool ready = false;

    explicit OpponentField(int carCount) {
        log.SetEchoToStderr(false);
        log.SetListener([this](std::string_view line) {
            if (line.starts_with("respawned! at")) ++respawns;
        });
        const std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, kHardCircuit, log);
        const std::optional<CarSpec> car = LoadOpponentCar(RACER_DATA_DIR, log);
        if (!layout || !car) return;

        auto scene = std::make_unique<Scene>(engine, "OpponentsBench", 0);
        SceneObject& road = scene->CreateObject("Road3");
        BuiltCircuit circuit;
        std::string error;
        if (!BuildCircuit(road, *layout, CircuitBuildOptions{}, circuit, error)) return;

        // Evenly spaced round the lap, in two lanes, each facing along the road.
        for (int i = 0; i < carCount; ++i) {
            const float distance = layout->length * static_cast<float>(i) / static_cast<float>(carCount);
            const CentreSample at = layout->SampleAt(distance);
            const float lane = (i % 2 == 0 ? -0.2f : 0.2f) * at.width;
            SceneObject& object = scene->CreateObject("Opponent" + std::to_string(i + 1));
            object.SetLocalPosition(at.position + at.right * lane);
            object.SetLocalRotation(LookRotation(at.forward));
            CarBuildOptions options;
            options.role = CarRole::Enemy;
            options.path = circuit.opponentPath;
            BuiltCar built;
            if (!BuildCar(object, *car, options, built, error)) return;
            object.AddComponent<AIPositionController>();
            CarPropEngine* driver = object.GetComponent<CarPropEngine>();
            driver->controlsEnabled = true;
            // Start each car on the node ahead of it, as if it had driven there.
            int next = 0;
            while (next < static_cast<int>(layout->nodeDistances.size()) && layout->nodeDistances[next] <= distance) ++next;
            driver->currentNode = next % static_cast<int>(layout->nodeDistances.size());
            drivers.push_back(driver);
        }
        engine.SetActiveScene(std::move(scene));
        // Past the start's blinking, with every car under way.
        for (int i = 0; i < 250; ++i) engine.RunFrame(kStep);
        ready = true;
    }
};

void BM_OpponentsFixedStep(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    OpponentField field(cars);
    if (!field.ready) {
        state.SkipWithError("could not build the Hard circuit or the opponent car from the data folder");
        return;
    }
    const long stepsBefore = field.engine.Time().FixedStepCount();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) field.engine.RunFrame(kStep);
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
    const double steps = static_cast<double>(field.engine.Time().FixedStepCount() - stepsBefore);
    if (steps <= 0.0) return;
    state.counters["us_per_step"] = micros / steps;
    state.counters["us_per_car_step"] = micros / (steps * cars);
    state.counters["respawns"] = field.respawns;
}

BENCHMARK(BM_OpponentsFixedStep)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
