#pragma once
// The frame loop and the services components reach through their scene: time, log, saved
// state, input axes, scene management and the engine-wide settings the front end applies.
//
// Threads: the engine, its scenes and their components belong to the main thread. Other threads
// reach it only through MainThread().Post (network completions, ad network events) and the
// log; background scene loads build their scene on a worker of their own (see SceneProvider).
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameSettings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Routine.h"
#include "platform/core/SetupCrew.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/InputAxes.h"

namespace racer {

class Store;
class HttpClient;
class WebOpener;
class AdMobClient;
class AudienceNetworkClient;

/// Makes scenes by build index; the scene layer implements it over data/build.json.
///
/// Prepare and Build run on a worker thread for a background load (and on the main thread for a
/// load at once), so they may read files and fill the new scene but touch nothing of the running
/// engine or of the active scene: the new scene is not active while it is built, and no hook of
/// its components runs until it becomes active on the main thread (first initialisation,
/// becoming active and start all run there, at the switch and in the scene's first frame).
class SceneProvider {
public:
    virtual ~SceneProvider() = default;
    virtual int SceneCount() const = 0;
    /// Build index of a scene name, -1 if none.
    virtual int IndexOf(std::string_view name) const = 0;
    virtual std::string NameOf(int index) const = 0;
    /// Reading and parsing files. Returns an opaque prepared form, or null if the scene cannot
    /// be prepared (already logged).
    virtual std::shared_ptr<void> Prepare(int index) = 0;
    /// Builds the (not yet active) scene from what Prepare returned; null on failure (logged).
    virtual std::unique_ptr<Scene> Build(Engine& engine, int index, std::shared_ptr<void> prepared) = 0;
};

/// A background scene load a routine can wait for. Done once the new scene is active (or the
/// load failed or gave way to another).
class SceneLoadOperation final : public PendingOperation {
public:
    bool IsDone() const override { return done; }
    bool Failed() const { return failed; }
    int BuildIndex() const { return index; }

private:
    friend class Engine;
    int index = -1;
    bool done = false;
    bool failed = false;
    long requestedFrame = 0;
    std::future<std::unique_ptr<Scene>> building;  // the worker's scene, until taken
    bool prepared = false;                         // taken: `scene` holds the result
    std::unique_ptr<Scene> scene;
};

/// Something polled once a frame on the main thread, at the start of the frame (the HTTP
/// client's transfers). Register with Engine::AddFrameService; remove before it is destroyed.
class FrameService {
public:
    virtual ~FrameService() = default;
    virtual void PollFrame() = 0;
};

/// Engine-wide switches that game code sets and the front end applies.
struct EngineSettings {
    bool audioPaused = false;  ///< the whole audio output paused
    int qualityLevel = 2;      ///< 0 low, 1 medium, 2 high
    /// DebugDrawLayer bits drawn now (the window's F3 and --debug-draw); 0: none, and always 0 headless.
    std::uint32_t debugDraw = 0;
    /// The layers F3 switches on (--debug-draw chooses them; all by default).
    std::uint32_t debugDrawChoice = kDebugDrawAll;
};

class Engine {
public:
    Engine(Logger& log, Store& store, Clock& clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Logger& Log() { return log; }
    Store& SavedState() { return store; }
    /// The threads the scenes' set-up work runs on (SetupCrew.h).
    SetupCrew& Crew() { return crew; }
    InputAxes& Input() { return input; }
    const class Time& Time() const { return time; }
    /// Wall clock (the system clock) when the engine's first fixed step ended, for benchmarks
    /// that set a run's start-up against its whole; the epoch before it ended.
    std::chrono::system_clock::time_point FirstFixedStepEnd() const { return firstFixedStepEnd; }
    class Time& MutableTime() { return time; }
    EngineSettings& Settings() { return settings; }
    /// The deployment settings (data/settings.json, --setting); the front end fills them before
    /// the first scene is built.
    const class GameSettings& GameSettings() const { return gameSettings; }
    class GameSettings& MutableGameSettings() { return gameSettings; }
    /// The run's HTTP client and web-address opener, lent by the front end (or a test; the client
    /// through HttpClient::AttachTo, which also has it polled every frame); null when none was
    /// lent (no network: a request that cannot be made takes its failure way).
    HttpClient* Http() const { return http; }
    void SetHttp(HttpClient* client) { http = client; }
    WebOpener* Browser() const { return browser; }
    void SetBrowser(WebOpener* opener) { browser = opener; }
    /// The two ad networks' clients (platform/ads), lent like the HTTP client; null when none was
    /// lent (engine tests): an ad component then makes no request.
    AdMobClient* AdMob() const { return adMob; }
    AudienceNetworkClient* AudienceNetwork() const { return audienceNetwork; }
    void SetAdNetworks(AdMobClient* adMobClient, AudienceNetworkClient* audienceNetworkClient) {
        adMob = adMobClient;
        audienceNetwork = audienceNetworkClient;
    }

    // Scene management.
    /// The provider must outlive the engine; changing it first waits for builds still using the old one.
    void SetSceneProvider(SceneProvider* provider);
    /// Makes this scene the active one now (tests and the start of a run).
    void SetActiveScene(std::unique_ptr<Scene> scene);
    Scene* ActiveScene() const { return active.get(); }
    int ActiveSceneIndex() const { return active ? active->BuildIndex() : -1; }
    std::string ActiveSceneName() const { return active ? active->Name() : std::string(); }
    /// Loads a scene by build index or name once the current frame has finished: the rest of the
    /// frame still runs in the old scene. An unknown index or name is one log line.
    void LoadScene(int index);
    void LoadScene(std::string_view sceneName);
    /// Loads in the background: the scene is read and built on a worker thread while the old scene
    /// runs on, and switched in on the main thread at the end of a frame once it is ready, at the
    /// earliest at the end of the frame after the one that asked. Asking again while a load is
    /// under way returns the load under way.
    std::shared_ptr<SceneLoadOperation> LoadSceneInBackground(int index);
    std::shared_ptr<SceneLoadOperation> LoadSceneInBackground(std::string_view sceneName);
    /// Whether the main thread waits for a background load's preparation at the end of the frame
    /// that asked for it (default on). On, the switch falls on the same frame however fast the
    /// threads are, as deterministic runs on the simulated clock need; the window turns it off so
    /// that a slow build never stalls a frame.
    void SetWaitForBackgroundLoads(bool wait) { waitForBackgroundLoads = wait; }

    /// Called on the main thread whenever a scene has become the active one (also the first),
    /// after its first-initialisation pass and before its first frame; the old scene has ended.
    /// Returns an id for RemoveSceneChangedListener.
    int AddSceneChangedListener(std::function<void(Scene& scene)> listener);
    void RemoveSceneChangedListener(int id);

    /// Ends the application after this frame.
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    /// Other threads hand work to the main thread here; see RunFrame for when it runs.
    MainThreadQueue& MainThread() { return mainThread; }
    /// Polled every frame from now on, in the order added; adding one twice adds it once.
    /// Safe to call from a service's own PollFrame (a removed service is not polled again).
    void AddFrameService(FrameService& service);
    void RemoveFrameService(FrameService& service);

    /// Called after the late-frame hooks, where the window draws; empty when headless.
    void SetFrameRenderer(std::function<void(Scene&)> renderer) { frameRenderer = std::move(renderer); }
    /// Whether anything shows the frames: true until the front end says otherwise (a headless
    /// run does, at once). While false, components may skip work that only a picture shows
    /// (camera smoothing, tyre smoke and skid marks, HUD formatting), never work the game state
    /// or a reader of it depends on; drawing-only state may be stale when it turns true again.
    bool Draws() const { return draws; }
    void SetDraws(bool value) { draws = value; }

    /// Runs one frame of the given real duration:
    ///   1. the clocks advance (frame count, real and game time);
    ///   2. the frame services poll, then the main-thread queue runs what other threads posted
    ///      (so a completion seen by a poll or posted before the frame is visible to every hook
    ///      of this frame);
    ///   3. the fixed steps that catch up with the game time;
    ///   4. the frame hooks and routines, late frame hooks, drawing, end-of-frame routines;
    ///   5. a scene load asked for during the frame takes effect.
    void RunFrame(float realSeconds);
    /// Runs one frame timed by the engine's clock.
    void RunFrame() { RunFrame(clock.NextFrameSeconds()); }
    void RunFrames(int count) {
        for (int i = 0; i < count && !quitRequested; ++i) RunFrame();
    }
    /// Runs frames until this much real (simulated) time has passed or the application quits.
    void RunFor(float realSeconds);

    /// Most fixed steps one frame may run to catch up; the rest of the backlog is dropped.
    static constexpr int kMaxFixedStepsPerFrame = 8;
    /// Largest game time one frame may advance (longer frames are clamped).
    static constexpr float kMaxFrameGameSeconds = 1.0f / 3.0f;

private:
    void ApplyPendingLoad();
    void PollBackgroundLoad(bool wait);
    void AbandonBackgroundLoad();
    void SwitchTo(std::unique_ptr<Scene> scene);

    Logger& log;
    Store& store;
    Clock& clock;
    // Declared before the scenes: their worlds' set-up work is done by the time it goes.
    SetupCrew crew;
    class Time time;
    std::chrono::system_clock::time_point firstFixedStepEnd{};
    InputAxes input;
    EngineSettings settings;
    class GameSettings gameSettings;
    HttpClient* http = nullptr;
    WebOpener* browser = nullptr;
    AdMobClient* adMob = nullptr;
    AudienceNetworkClient* audienceNetwork = nullptr;
    SceneProvider* scenes = nullptr;
    std::unique_ptr<Scene> active;
    std::vector<std::unique_ptr<Scene>> retired;  // freed after the frame that replaced them
    int pendingLoad = -1;
    std::shared_ptr<SceneLoadOperation> backgroundLoad;
    // Builds of loads that gave way to another, finishing on their workers; dropped when done.
    std::vector<std::future<std::unique_ptr<Scene>>> abandonedBuilds;
    bool waitForBackgroundLoads = true;
    struct SceneListener {
        int id;
        std::function<void(Scene&)> call;
    };
    std::vector<SceneListener> sceneListeners;
    int nextListenerId = 1;
    std::function<void(Scene&)> frameRenderer;
    bool draws = true;
    MainThreadQueue mainThread;
    std::vector<FrameService*> services;  // null where one was removed during a poll
    bool pollingServices = false;
    double fixedAccumulator = 0.0;
    // The time-scale sets counted when the active scene was switched in; -1 once it has run a frame.
    long scaleSetsAtSwitch = -1;
    bool quitRequested = false;
};

}  // namespace racer
