#pragma once
// What a run does besides the scenes themselves: the autopilot, scripted input, and the
// summary a headless race prints when its end-of-race panel opens.
#include <chrono>
#include <memory>
#include <string>

#include "app/Options.h"

namespace racer {

class Engine;
class Logger;
class Scene;
class ScriptRunner;
class StateHashProbe;

class RunObservers {
public:
    RunObservers(const Options& options, Engine& engine, Logger& log);
    ~RunObservers();
    /// A scene became active (the engine's scene-changed notification): attach what the options ask for.
    void SceneStarted();
    /// After every frame.
    void AfterFrame();
    /// The run has done what it was started for (a headless race printed its summary).
    bool Finished() const { return finished; }
    void RunEnded(double wallSeconds);
    int ExitCode() const { return exitCode; }
    /// Exit code of a headless run whose script still waited for a log line or a scene at the end.
    static constexpr int kExitScriptNeverMet = 4;

private:
    const Options& options;
    Engine& engine;
    Logger& log;
    const class Scene* scene = nullptr;
    std::chrono::steady_clock::time_point started;  // wall clock at the start of the run
    bool finished = false;
    bool steppedOnce = false;  // the first fixed step has run (and its wall time is logged)
    int exitCode = 0;
    long frames = 0;  // frames run, to tell a frame limit from a time limit
    struct RaceWatch;
    std::unique_ptr<RaceWatch> race;
    std::unique_ptr<ScriptRunner> script;
    StateHashProbe* hashProbe = nullptr;  // in `scene`, for --state-hash
};

}  // namespace racer
