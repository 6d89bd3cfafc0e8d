#pragma once
// The one frame loop of the program. The window and a headless run share it; they differ only
// in what a front end supplies: the clock, drawing, input and sound, and how the run ends.
#include <chrono>
#include <optional>

#include "app/Options.h"
#include "platform/core/GameSettings.h"
#include "platform/net/HttpTransport.h"

namespace racer {

class BuildOrder;
class Clock;
class Engine;
class Logger;
class RunObservers;
class Scene;
class Store;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    /// The clock that times the frames.
    virtual Clock& FrameClock() = 0;
    /// Whether the main thread waits for background loads (deterministic runs; see Engine).
    virtual bool WaitsForBackgroundLoads() const = 0;
    /// Frames to run before stopping (none: no limit) and simulated seconds (infinity: none).
    virtual std::optional<long> FrameLimit() const = 0;
    virtual float TimeLimit() const = 0;
    /// The engine is set up and the first scene is about to become active: hook drawing, sound
    /// and scene changes up. Called once, before the first frame.
    virtual void Attach(Engine& engine) = 0;
    /// A scene became active (the first one too), after the run observers heard of it.
    virtual void SceneChanged(Scene& scene) = 0;
    /// False once the player has closed the window.
    virtual bool KeepRunning() const = 0;
    /// Input for the frame about to run.
    virtual void BeforeFrame(Engine& engine) = 0;
    /// After each frame (frames counts the frames run so far): present, sound, pacing.
    virtual void AfterFrame(Engine& engine, long frames) = 0;
    /// The loop has ended; returns the exit code.
    virtual int Finish(Engine& engine, RunObservers& observers, long frames, double wallSeconds) = 0;
    /// How the run's HTTP client makes its transport: the program's network module (loaded at
    /// the first request, app/ProgramModules.h) unless a front end says otherwise.
    virtual HttpTransportMaker HttpTransports() const;
};

/// Sets the engine up on the front end with the settings, an HTTP client made from them and a
/// web-address opener (the browser only in a window run that is neither scripted nor recording;
/// otherwise the address is logged), makes `firstScene` active and runs frames until the game
/// quits, the run has done what it was started for, or a limit is reached. Returns the exit code.
int RunGame(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene, FrontEnd& front,
            const GameSettings& settings = GameSettings());

/// Runs the game in a window; returns the exit code. Without a display it says so in one line.
int RunWindowed(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene,
                const GameSettings& settings);

/// A headless frame's pacing: while the engine's HTTP client has a request out, sleeps until the
/// frame that began at `frameStart` has lasted its simulated length (Time().RealDelta());
/// otherwise returns at once.
void PaceHeadlessFrame(const Engine& engine, std::chrono::steady_clock::time_point frameStart);

/// The game without a window: simulated clock, no drawing, scripted or autopilot input. While an
/// HTTP request is out, a frame lasts at least its simulated length of wall time, so the
/// request's wall-clock limits and the game's waits keep the proportions they have in a window;
/// otherwise frames run as fast as the machine allows.
int RunHeadless(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene,
                const GameSettings& settings);

}  // namespace racer
