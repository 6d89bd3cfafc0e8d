#include "app/RunObservers.h"

#include <cstdio>

#include "app/ScriptRunner.h"
#include "platform/core/Engine.h"

namespace racer {

struct RunObservers::RaceWatch {};

RunObservers::RunObservers(const Options& options, Engine& engine, Logger& log)
    : options(options), engine(engine), log(log) {
    if (!options.script.empty()) {
        auto loaded = ScriptRunner::Load(options.script, log);
        if (!loaded) {
            exitCode = 2;
            finished = true;
            return;
        }
        script = std::make_unique<ScriptRunner>(std::move(*loaded));
        script->Attach(log);
    }
}

RunObservers::~RunObservers() {
    if (script) log.SetListener(nullptr);
}

void RunObservers::SceneStarted() { scene = engine.ActiveScene(); }

void RunObservers::AfterFrame() {
    if (script) script->Step(engine);
}

void RunObservers::RunEnded(double wallSeconds) {
    log.Info("racer: headless run ended after " + std::to_string(engine.Time().RealTime()) +
             " simulated seconds (" + std::to_string(wallSeconds) + " s wall) in scene " + engine.ActiveSceneName());
}

}  // namespace racer
