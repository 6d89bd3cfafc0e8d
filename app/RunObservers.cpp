#include "app/RunObservers.h"

#include <cstdio>

#include "platform/core/Engine.h"

namespace racer {

struct RunObservers::RaceWatch {};

RunObservers::RunObservers(const Options& options, Engine& engine, Logger& log)
    : options(options), engine(engine), log(log) {}

RunObservers::~RunObservers() = default;

void RunObservers::SceneStarted() { scene = engine.ActiveScene(); }

void RunObservers::AfterFrame() {}

void RunObservers::RunEnded(double wallSeconds) {
    log.Info("racer: headless run ended after " + std::to_string(engine.Time().RealTime()) +
             " simulated seconds (" + std::to_string(wallSeconds) + " s wall) in scene " + engine.ActiveSceneName());
}

}  // namespace racer
