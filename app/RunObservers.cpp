#include "app/RunObservers.h"

#include <chrono>
#include <cstdio>

#include "app/ScriptRunner.h"
#include "platform/core/Engine.h"
#include "race/CheckPosition.h"
#include "race/EarningsController.h"
#include "race/OnScreenDisplay.h"
#include "race/RaceController.h"
#include "platform/ui/Widgets.h"
#include "vehicles/Autopilot.h"

namespace racer {

// Watches a race scene for its end-of-race panel and prints the summary tests parse.
struct RunObservers::RaceWatch {
    RaceController* race = nullptr;
    OnScreenDisplay* hud = nullptr;
    EarningsController* earnings = nullptr;

    bool PanelOpen() const {
        if (!race || !race->raceCompleted) return false;
        if (hud && hud->endRaceGroup) return hud->endRaceGroup->Object().ActiveInHierarchy();
        return true;
    }
    void Print(const Engine& engine, double wallSeconds) const {
        const CheckPosition* tracker = race->checkPosition;
        std::printf("circuit: %d\n", race->currentLevel);
        std::printf("car_index: %d\n", race->activeCar);
        std::printf("position: %d\n", tracker ? tracker->position : 1);
        std::printf("cars: %d\n", tracker ? tracker->totalCarsInRace : 1);
        std::printf("race_time_s: %.3f\n", static_cast<double>(race->raceTime));
        std::printf("best_lap_s: %.3f\n", static_cast<double>(race->bestLapTime));
        std::printf("credits_before: %d\n", earnings ? earnings->creditsTotal : 0);
        std::printf("bonus: %d\n", earnings ? earnings->bonusCreditsEarned : 0);
        std::printf("credits_after: %d\n", earnings ? earnings->levelCompletedCoinsTotal : 0);
        std::printf("sim_seconds: %.3f\n", static_cast<double>(engine.Time().RealTime()));
        std::printf("wall_seconds: %.3f\n", wallSeconds);
        std::fflush(stdout);
    }
};

RunObservers::RunObservers(const Options& options, Engine& engine, Logger& log)
    : options(options), engine(engine), log(log), started(std::chrono::steady_clock::now()) {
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

void RunObservers::SceneStarted() {
    scene = engine.ActiveScene();
    race.reset();
    if (!scene) return;
    if (options.headless) {
        if (auto* controller = scene->Find<RaceController>()) {
            race = std::make_unique<RaceWatch>();
            race->race = controller;
            race->hud = scene->Find<OnScreenDisplay>();
            race->earnings = scene->Find<EarningsController>();
        }
    }
    // The autopilot drives any scene that has a player's path; it waits for the car itself.
    if (options.autopilot && scene->FindWithTag("PlayerPath"))
        engine.ActiveScene()->CreateObject("Autopilot").AddComponent<Autopilot>();
}

void RunObservers::AfterFrame() {
    if (script) script->Step(engine);
    if (race && !finished && race->PanelOpen()) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        race->Print(engine, wall);
        // A scripted run goes on after the panel (to press its buttons); a plain one is done.
        if (!script) finished = true;
        race.reset();
    }
}

void RunObservers::RunEnded(double wallSeconds) {
    log.Info("racer: headless run ended after " + std::to_string(engine.Time().RealTime()) + " simulated seconds, " +
             std::to_string(engine.Time().FixedStepCount()) + " fixed steps (" + std::to_string(wallSeconds) +
             " s wall) in scene " + engine.ActiveSceneName());
}

}  // namespace racer
