#include "app/RunLoop.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/ProgramModules.h"
#include "app/RunObservers.h"
#include "platform/ads/HttpAdNetworks.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebOpener.h"
#include "platform/scene/SceneLoader.h"

namespace racer {

HttpTransportMaker FrontEnd::HttpTransports() const { return MakeModuleHttpTransport; }

int RunGame(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene, FrontEnd& front,
            const GameSettings& settings) {
    // A headless, scripted or recording run is a check of the game rather than play: it logs a
    // web address instead of starting the browser on it. Made before the engine: it outlives
    // every scene that may still use it.
    std::unique_ptr<WebOpener> browser;
    if (options.headless || !options.script.empty() || !options.screenshot.empty())
        browser = std::make_unique<LoggingOpener>(log);
    else
        browser = std::make_unique<SystemBrowserOpener>(log);
    Engine engine(log, store, front.FrameClock());
    // The set-up threads start now, while the first scene is read and built, so that its
    // circuit's meshes and barriers find them waiting.
    engine.Crew().Warm();
    engine.MutableGameSettings() = settings;
    // Made after the engine: the client goes first and takes itself out of the engine, whose
    // scenes then find no client rather than a dead one.
    HttpClient http(HttpSettings::From(settings), log, front.HttpTransports());
    http.AttachTo(engine);
    engine.SetBrowser(browser.get());
    // Both ad networks on the settings' servers; a headless run closes an advertisement itself.
    RunAdNetworks ads(engine, settings, options.headless);
    engine.SetSceneProvider(&order);
    engine.SetWaitForBackgroundLoads(front.WaitsForBackgroundLoads());
    auto prepared = order.Prepare(firstScene);
    auto scene = prepared ? order.Build(engine, firstScene, prepared) : nullptr;
    if (!scene) {
        log.Info("racer: the first scene failed to load");
        return 1;
    }
    RunObservers observers(options, engine, log);
    front.Attach(engine);
    engine.AddSceneChangedListener([&](Scene& s) {
        observers.SceneStarted();
        front.SceneChanged(s);
    });
    engine.SetActiveScene(std::move(scene));

    const std::optional<long> frameLimit = front.FrameLimit();
    const float timeLimit = front.TimeLimit();
    const auto wallStart = std::chrono::steady_clock::now();
    long frames = 0;
    // A frame's log lines go out together at its end (a crash still writes them).
    log.Hold(true);
    while (!engine.QuitRequested() && !observers.Finished() && front.KeepRunning()) {
        if (frameLimit && frames >= *frameLimit) break;
        if (engine.Time().RealTime() >= timeLimit) break;
        front.BeforeFrame(engine);
        engine.RunFrame();
        ++frames;
        front.AfterFrame(engine, frames);
        observers.AfterFrame();
        log.Flush();
    }
    log.Hold(false);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return front.Finish(engine, observers, frames, wall);
}

void PaceHeadlessFrame(const Engine& engine, std::chrono::steady_clock::time_point frameStart) {
    if (engine.Http() && engine.Http()->InFlight())
        std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(engine.Time().RealDelta()));
}

namespace {

// A headless run without a limit still ends: the start-up chain waits on nothing forever.
constexpr float kDefaultHeadlessSeconds = 600.0f;

// Whether a headless run makes sound that anyone hears or keeps (none does yet: it opens no
// device and records no audio). Without it, the clips need only their lengths, which the
// sources keep time by; synthesising their samples would cost tens of milliseconds of CPU.
bool HeadlessRunNeedsSamples(const Options&) { return false; }

class HeadlessFrontEnd final : public FrontEnd {
public:
    explicit HeadlessFrontEnd(const Options& o) : options(o) {
        if (HeadlessRunNeedsSamples(o))
            // Synthesis takes tens of milliseconds: done while the first scene is built.
            clips = std::async(std::launch::async, [] { return std::make_shared<const ClipLibrary>(); });
        else
            clips = std::async(std::launch::deferred,
                               [] { return std::make_shared<const ClipLibrary>(ClipContent::LengthsOnly); });
    }

    Clock& FrameClock() override { return clock; }
    bool WaitsForBackgroundLoads() const override { return true; }
    std::optional<long> FrameLimit() const override { return options.frames; }
    float TimeLimit() const override {
        return options.maxSeconds.value_or(options.frames ? 1e30f : kDefaultHeadlessSeconds);
    }
    void Attach(Engine& engine) override {
        engine.SetDraws(false);  // no picture: cameras, effects and the HUD's texts may idle
        library = clips.get();
    }
    void SceneChanged(Scene&) override {}
    bool KeepRunning() const override { return true; }
    void BeforeFrame(Engine&) override { frameStart = std::chrono::steady_clock::now(); }
    void AfterFrame(Engine& engine, long) override {
        // No device to play on; the scenes still get the clips, whose lengths their sources
        // keep time by (what the window's sound output does besides playing).
        if (Scene* scene = engine.ActiveScene()) AttachClipLibrary(*scene, library);
        PaceHeadlessFrame(engine, frameStart);
    }
    int Finish(Engine&, RunObservers& observers, long, double wallSeconds) override {
        observers.RunEnded(wallSeconds);
        return observers.ExitCode();
    }

private:
    const Options& options;
    SimulatedClock clock;
    std::future<std::shared_ptr<const ClipLibrary>> clips;
    std::shared_ptr<const ClipLibrary> library;
    std::chrono::steady_clock::time_point frameStart;
};

}  // namespace

int RunHeadless(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene,
                const GameSettings& settings) {
    HeadlessFrontEnd front(options);
    return RunGame(options, order, log, store, firstScene, front, settings);
}

}  // namespace racer
