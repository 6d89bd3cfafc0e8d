#pragma once
// The frame loop and the services components reach through their scene: time, log, saved
// state, input axes, scene management and the engine-wide settings the front end applies.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/InputAxes.h"

namespace racer {

class Store;

/// Makes scenes by build index; the scene layer implements it over data/build.json.
class SceneProvider {
public:
    virtual ~SceneProvider() = default;
    virtual int SceneCount() const = 0;
    /// Build index of a scene name, -1 if none.
    virtual int IndexOf(std::string_view name) const = 0;
    virtual std::string NameOf(int index) const = 0;
    /// Reading and parsing files; safe on another thread. Returns an opaque
    /// prepared form, or null if the scene cannot be prepared (already logged).
    virtual std::shared_ptr<void> Prepare(int index) = 0;
    /// Builds the scene on the main thread from what Prepare returned; null on failure (logged).
    virtual std::unique_ptr<Scene> Build(Engine& engine, int index, std::shared_ptr<void> prepared) = 0;
};

/// A background scene load a routine can wait for.
class SceneLoadOperation final : public PendingOperation {
public:
    bool IsDone() const override { return done; }
    int BuildIndex() const { return index; }

private:
    friend class Engine;
    int index = -1;
    bool done = false;
    bool prepared = false;
    bool failed = false;
    long requestedFrame = 0;
    std::shared_ptr<void> result;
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
    InputAxes& Input() { return input; }
    const class Time& Time() const { return time; }
    class Time& MutableTime() { return time; }
    EngineSettings& Settings() { return settings; }

    // Scene management.
    void SetSceneProvider(SceneProvider* provider) { scenes = provider; }
    /// Makes this scene the active one now (tests and the start of a run).
    void SetActiveScene(std::unique_ptr<Scene> scene);
    Scene* ActiveScene() const { return active.get(); }
    int ActiveSceneIndex() const { return active ? active->BuildIndex() : -1; }
    std::string ActiveSceneName() const { return active ? active->Name() : std::string(); }
    /// Loads a scene by build index or name once the current frame has finished: the rest of the
    /// frame still runs in the old scene. An unknown index or name is one log line.
    void LoadScene(int index);
    void LoadScene(std::string_view sceneName);
    /// Loads in the background: the old scene runs on until the new one is ready, at least one
    /// frame later. Asking again while a load is under way returns the load under way.
    std::shared_ptr<SceneLoadOperation> LoadSceneInBackground(int index);
    std::shared_ptr<SceneLoadOperation> LoadSceneInBackground(std::string_view sceneName);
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
    void PollBackgroundLoad();
    void SwitchTo(std::unique_ptr<Scene> scene);

    Logger& log;
    Store& store;
    Clock& clock;
    class Time time;
    InputAxes input;
    EngineSettings settings;
    SceneProvider* scenes = nullptr;
    std::unique_ptr<Scene> active;
    std::vector<std::unique_ptr<Scene>> retired;  // freed after the frame that replaced them
    int pendingLoad = -1;
    std::shared_ptr<SceneLoadOperation> backgroundLoad;
    std::function<void(Scene&)> frameRenderer;
    MainThreadQueue mainThread;
    std::vector<FrameService*> services;  // null where one was removed during a poll
    bool pollingServices = false;
    double fixedAccumulator = 0.0;
    bool quitRequested = false;
};

}  // namespace racer
