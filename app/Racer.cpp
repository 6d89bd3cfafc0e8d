#include "app/Racer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "app/DataFolder.h"
#include "app/Options.h"
#include "app/Registration.h"
#include "app/RunObservers.h"
#include "app/SaveFolder.h"
#include "app/StateCommands.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"

namespace racer {

namespace {

// A headless run without a limit still ends: the start-up chain waits on nothing forever.
constexpr float kDefaultHeadlessSeconds = 600.0f;

int StartScene(const Options& o, BuildOrder& order, Logger& log) {
    if (o.scene.empty()) return 0;
    char* end = nullptr;
    const long index = std::strtol(o.scene.c_str(), &end, 10);
    if (*end == '\0') {
        if (index < 0 || index >= order.SceneCount()) {
            log.Info("racer: no scene with build index " + o.scene);
            return -1;
        }
        return static_cast<int>(index);
    }
    const int byName = order.IndexOf(o.scene);
    if (byName < 0) log.Info("racer: no scene named \"" + o.scene + "\"");
    return byName;
}

}  // namespace

int RunRacer(int argc, char** argv) {
    std::string error;
    const auto parsed = ParseOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "racer: %s\n", error.c_str());
        return 2;
    }
    const Options& o = *parsed;
    if (o.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }

    Logger log;
    if (o.quiet) log.SetEchoToStderr(false);
    SaveFolder saved;
    if (const int stop = OpenSaveFolder(o, log, saved); stop >= 0) return stop;
    Store* const store = saved.store.get();

    if (!ApplyStateAssignments(o.setState, *store, log)) return 1;
    if (o.dumpState) {
        DumpState(*store, stdout);
        return 0;
    }
    const bool onlySetState = !o.setState.empty() && !o.headless && !o.autopilot && o.scene.empty() &&
                              !o.frames && !o.maxSeconds && o.screenshot.empty() && o.script.empty();
    if (onlySetState) return 0;

    const std::string dataDir = FindDataFolder(o.dataDir);
    ComponentRegistry registry;
    RegisterAllComponents(registry);
    SceneLoader loader(registry, log, dataDir);
    BuildOrder order(loader, log);
    if (!order.Load(dataDir + "/build.json")) {
        std::fprintf(stderr, "racer: cannot read the build order in %s\n", dataDir.c_str());
        return 1;
    }
    const int first = StartScene(o, order, log);
    if (first < 0) return 2;

    if (!o.headless) return RunWindowed(o, order, log, *store, first);

    // The clips take tens of milliseconds to synthesise: made while the first scene is built.
    auto clips = std::async(std::launch::async, [] { return std::make_shared<const ClipLibrary>(); });
    SimulatedClock clock;
    Engine engine(log, *store, clock);
    engine.SetSceneProvider(&order);
    auto prepared = order.Prepare(first);
    auto scene = prepared ? order.Build(engine, first, prepared) : nullptr;
    if (!scene) {
        log.Info("racer: the first scene failed to load");
        return 1;
    }
    // Headless runs open no device; the output still gives sources their clips' real lengths.
    AudioOutput audio(clips.get());
    RunObservers observers(o, engine, log);
    engine.SetActiveScene(std::move(scene));
    observers.SceneStarted();

    const float limit = o.maxSeconds.value_or(o.frames ? 1e30f : kDefaultHeadlessSeconds);
    const auto wallStart = std::chrono::steady_clock::now();
    long frames = 0;
    int lastScene = engine.ActiveSceneIndex();
    while (!engine.QuitRequested() && !observers.Finished()) {
        if (o.frames && frames >= *o.frames) break;
        if (engine.Time().RealTime() >= limit) break;
        engine.RunFrame();
        audio.Update(engine);
        ++frames;
        if (engine.ActiveSceneIndex() != lastScene || engine.ActiveScene() != observers.Scene()) {
            lastScene = engine.ActiveSceneIndex();
            observers.SceneStarted();
        }
        observers.AfterFrame();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    observers.RunEnded(wall);
    return observers.ExitCode();
}

}  // namespace racer
