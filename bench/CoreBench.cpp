// Engine core costs: hook calls per step, routine resumes, and loading a race-sized scene file.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"

namespace racer {
namespace {

struct Busy final : Component {
    float acc = 0.0f;
    float limit = 1.0f;
    void OnFrame() override { acc += 1.0f; }
    void OnFixedStep() override { acc += 0.5f; }
};

struct Env {
    Logger log;
    MemoryStore store;
    SimulatedClock clock{0.02f};  // one fixed step per frame
    Engine engine{log, store, clock};
    Env() { log.SetEchoToStderr(false); }
};

// 1,000 objects with 3 components each, all with frame and fixed-step hooks: two hook calls
// per component per frame.
void BM_HookCalls(benchmark::State& state) {
    Env env;
    auto scene = std::make_unique<Scene>(env.engine, "Bench", 0);
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = scene->CreateObject("O" + std::to_string(i));
        for (int c = 0; c < 3; ++c) o.AddComponent<Busy>();
    }
    env.engine.SetActiveScene(std::move(scene));
    env.engine.RunFrame();
    for (auto _ : state) env.engine.RunFrame();
    const double calls = 1000.0 * 3 * 2;
    state.counters["ns_per_hook_call"] =
        benchmark::Counter(calls * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HookCalls)->Unit(benchmark::kMicrosecond);

struct Looper final : Component {
    void OnStart() override {
        for (int i = 0; i < 1000; ++i) StartRoutine(Loop());
    }
    Routine Loop() {
        for (;;) co_await NextFrame();
    }
};

// 1,000 routines each waiting one frame: one resume each per frame.
void BM_RoutineResume(benchmark::State& state) {
    Env env;
    auto scene = std::make_unique<Scene>(env.engine, "Bench", 0);
    scene->CreateObject("R").AddComponent<Looper>();
    env.engine.SetActiveScene(std::move(scene));
    env.engine.RunFrame();
    for (auto _ : state) env.engine.RunFrame();
    state.counters["ns_per_resume"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

// About 2,000 objects with a component each, nested three deep, as a race scene is.
std::string RaceSizedScene() {
    std::string s = R"({"objects": [)";
    for (int r = 0; r < 20; ++r) {
        if (r) s += ",";
        s += R"({"name": "Group)" + std::to_string(r) + R"(", "children": [)";
        for (int i = 0; i < 100; ++i) {
            if (i) s += ",";
            s += R"({"name": "N)" + std::to_string(i) + R"(", "tag": "CheckPoint", "position": [1, 2, 3],
                    "rotation": [0, 45, 0], "components": [{"type": "Busy", "limit": 2.5}]})";
        }
        s += "]}";
    }
    return s + "]}";
}

void BM_LoadRaceSizedScene(benchmark::State& state) {
    Env env;
    ComponentRegistry registry;
    registry.Register<Busy>("Busy").Field("limit", &Busy::limit);
    SceneLoader loader(registry, env.log, ".");
    const std::string text = RaceSizedScene();
    for (auto _ : state) {
        auto parsed = loader.ParseText(text, "bench.json");
        auto scene = loader.Build(env.engine, "Bench", 0, parsed);
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(BM_LoadRaceSizedScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
