// CPU cost of a frame of the race scene in the window: the shipped race (first circuit, five
// opponents, the player's car on the autopilot) drawn at 1280 x 720 with SDL's offscreen driver
// and Mesa's software GL, at each quality level. One iteration is one frame on the 60 Hz
// simulated clock, after the countdown, while all six cars drive.
//
// Counters, milliseconds per frame:
//   game_ms      the game's own CPU work: logic and physics (the engine's frame) plus building
//                the draw lists (3D items and widget layout); the target is under 2 ms
//   logic_ms     the engine's frame without drawing: components, fixed steps, physics
//   drawlist_ms  the scene drawer's Collect: camera, items, trees, smoke and skid marks
//   gl_ms        handing the lists to GL and the software rasteriser finishing the frame
//                (glFinish), 3D and widgets; this is Mesa's work, not the game's
// The second run of each level (finish 0) draws as the game does, swapping without glFinish,
// and gives rss_kb_per_frame: how much the process's peak memory grew per frame (about 0 when
// the frames in flight are bounded; the timings of that run are not comparable).
// Run: bench_WindowBench (it chooses the offscreen driver unless SDL_VIDEODRIVER is set)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/WidgetDrawer.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "vehicles/Autopilot.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"

namespace racer {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_RaceFrameInWindow(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    const bool finish = state.range(1) != 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Logger log;
    log.SetEchoToStderr(false);
    Window window;
    if (!window.Open("bench", 1280, 720, log)) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        Renderer renderer;
        Overlay2D overlay;
        if (!renderer.Init(log) || !overlay.Init(log)) {
            state.SkipWithError("renderer did not start");
            return;
        }
        MemoryStore store;
        store.SetInt(kControlsSelected, 0);
        store.SetInt(kLevelChosen, 1);
        store.SetInt(kQualitySettings, quality);
        SimulatedClock clock(1.0f / 60.0f);
        Engine engine(log, store, clock);
        ComponentRegistry registry;
        RegisterAllComponents(registry);
        SceneLoader loader(registry, log, RACER_DATA_DIR);
        BuildOrder order(loader, log);
        order.Load(std::string(RACER_DATA_DIR) + "/build.json");
        engine.SetSceneProvider(&order);
        SceneDrawer drawer(renderer, log);
        WidgetDrawer widgets(overlay);

        Clock::duration collect{}, gl{}, render{};
        engine.SetFrameRenderer([&](Scene& scene) {
            const auto t0 = Clock::now();
            const glm::ivec2 size = window.DrawableSize();
            drawer.Collect(scene, size);
            const auto t1 = Clock::now();
            drawer.Submit();
            widgets.Draw(scene, size);
            if (finish) glFinish();
            const auto t2 = Clock::now();
            collect += t1 - t0;
            gl += t2 - t1;
            render += t2 - t0;
        });
        engine.LoadScene(kRaceSceneIndex);
        engine.RunFrame();
        Scene* race = engine.ActiveScene();
        if (!race || race->Name() != kRaceSceneName) {
            state.SkipWithError("the race scene did not load");
            return;
        }
        race->CreateObject("Autopilot").AddComponent<Autopilot>();
        auto* car = race->FindWithTag("Player")->GetComponent<CarController>();
        for (int i = 0; i < 1200 && !(car && car->controlsEnabled); ++i) engine.RunFrame();
        engine.RunFrames(120);  // moving, smoke and skid marks under way

        collect = gl = render = {};
        Clock::duration frames{};
        const long rssBefore = PeakRssKb();
        for (auto _ : state) {
            const auto t0 = Clock::now();
            engine.RunFrame();
            frames += Clock::now() - t0;
            window.SwapBuffers();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["rss_kb_per_frame"] = static_cast<double>(PeakRssKb() - rssBefore) / n;
        const double logic = (Ms(frames) - Ms(render)) / n;
        state.counters["logic_ms"] = logic;
        state.counters["drawlist_ms"] = Ms(collect) / n;
        state.counters["gl_ms"] = Ms(gl) / n;
        // The widgets' layout is part of gl_ms above (it is interleaved with their drawing);
        // it is small next to the 3D list (a few dozen widgets).
        state.counters["game_ms"] = logic + Ms(collect) / n;
        state.counters["items"] = static_cast<double>(drawer.Items().size());
        engine.SetFrameRenderer(nullptr);
    }
    window.Close();
}

BENCHMARK(BM_RaceFrameInWindow)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"quality", "finish"})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
