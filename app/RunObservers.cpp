#include "app/RunObservers.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "app/ScriptRunner.h"
#include "app/StateHash.h"
#include "platform/core/Engine.h"
#include "race/CheckPosition.h"
#include "race/EarningsController.h"
#include "race/OnScreenDisplay.h"
#include "race/RaceController.h"
#include "platform/ui/Widgets.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/Autopilot.h"

namespace racer {

// Watches a race scene for its end-of-race panel and prints the summary tests parse.
struct RunObservers::RaceWatch {
    RaceController* race = nullptr;
    OnScreenDisplay* hud = nullptr;
    EarningsController* earnings = nullptr;
    struct Opponent {
        const AIPositionController* laps;
        float finishTime;  // race clock when it finished its last lap; < 0 while racing
    };
    std::vector<Opponent> opponents;

    // Opponents' finishing times are not part of the race; they are logged for tuning.
    void Track() {
        if (!race->startClock && !race->raceCompleted) return;
        for (Opponent& o : opponents)
            if (o.finishTime < 0.0f && o.laps->currentAILap > race->laps) o.finishTime = race->raceTime;
    }
    void LogOpponents(Logger& log) const {
        for (const Opponent& o : opponents) {
            const std::string name = o.laps->Object().Name();
            if (o.finishTime >= 0.0f)
                log.Info("race: " + name + " finished in " + std::to_string(o.finishTime) + " s");
            else
                log.Info("race: " + name + " was on lap " + std::to_string(o.laps->currentAILap) +
                         " when the player finished");
        }
    }
    bool PanelOpen() const {
        if (!race || !race->raceCompleted) return false;
        if (hud && hud->endRaceGroup) return hud->endRaceGroup->Object().ActiveInHierarchy();
        return true;
    }
    // `stopped` says why: "race finished" for a finished race, else what ended the run or the scene.
    void Print(const Engine& engine, double wallSeconds, bool finished, const char* stopped) const {
        const CheckPosition* tracker = race->checkPosition;
        std::printf("circuit: %d\n", race->currentLevel);
        std::printf("car_index: %d\n", race->activeCar);
        std::printf("position: %d\n", tracker ? tracker->position : 1);
        std::printf("cars: %d\n", tracker ? tracker->totalCarsInRace : 1);
        std::printf("race_time_s: %.3f\n", static_cast<double>(race->raceTime));
        std::printf("best_lap_s: %.3f\n", static_cast<double>(race->bestLapTime));
        std::printf("credits_before: %d\n", earnings ? earnings->creditsTotal : 0);
        std::printf("bonus: %d\n", earnings ? earnings->bonusCreditsEarned : 0);
        // Nothing is paid before the end: an unfinished race leaves the credits as they were.
        const int after = !earnings ? 0 : finished ? earnings->levelCompletedCoinsTotal : earnings->creditsTotal;
        std::printf("credits_after: %d\n", after);
        std::printf("sim_seconds: %.3f\n", static_cast<double>(engine.Time().RealTime()));
        // Scaled game time: the race runs at a time scale above 1, so more than the above.
        std::printf("game_seconds: %.3f\n", static_cast<double>(engine.Time().GameTime()));
        std::printf("wall_seconds: %.3f\n", wallSeconds);
        std::printf("finished: %s\n", finished ? "yes" : "no");
        std::printf("stopped: %s\n", stopped);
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
    if (race) {
        // The race scene was left before its end (its pause panel's buttons, a script).
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        race->Print(engine, wall, false, "left the race");
    }
    scene = engine.ActiveScene();
    race.reset();
    if (exitCode != 0) return;  // refused before it ran (an unreadable script)
    hashProbe = nullptr;
    if (!scene) return;
    if (options.stateHashSteps) {
        hashProbe = &engine.ActiveScene()->CreateObject("StateHash").AddComponent<StateHashProbe>();
        hashProbe->everySteps = *options.stateHashSteps;
        hashProbe->out = stdout;
    }
    if (options.headless) {
        if (auto* controller = scene->Find<RaceController>()) {
            race = std::make_unique<RaceWatch>();
            race->race = controller;
            race->hud = scene->Find<OnScreenDisplay>();
            race->earnings = scene->Find<EarningsController>();
            std::vector<AIPositionController*> all;
            scene->FindAll(all);
            for (const AIPositionController* a : all) race->opponents.push_back({a, -1.0f});
        }
    }
    // The autopilot drives any scene that has a player's path; it waits for the car itself.
    if (options.autopilot && scene->FindWithTag("PlayerPath"))
        engine.ActiveScene()->CreateObject("Autopilot").AddComponent<Autopilot>();
}

void RunObservers::AfterFrame() {
    ++frames;
    if (!steppedOnce && engine.Time().FixedStepCount() > 0) {
        // For benchmarks: what share of a run goes before play starts (wall clock, seconds
        // since the epoch, so a script can set it against its own start). Taken when the first
        // fixed step ended, not now: the frame may have run more steps and its own hooks since.
        steppedOnce = true;
        const double epoch = std::chrono::duration<double>(engine.FirstFixedStepEnd().time_since_epoch()).count();
        char text[64];
        std::snprintf(text, sizeof text, "%.6f", epoch);
        log.Info(std::string("racer: first fixed step done at wall clock ") + text);
    }
    if (script) script->Step(engine);
    if (race) race->Track();
    if (race && !finished && race->PanelOpen()) {
        race->LogOpponents(log);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        race->Print(engine, wall, true, "race finished");
        // A scripted run goes on after the panel (to press its buttons); a plain one is done.
        if (!script) finished = true;
        race.reset();
    }
}

void RunObservers::RunEnded(double wallSeconds) {
    if (hashProbe && engine.ActiveScene() == scene) hashProbe->PrintFinal();
    const char* stopped = "time limit";
    if (script && script->Quitted()) stopped = "script";
    else if (engine.QuitRequested()) stopped = "quit";
    else if (options.frames && frames >= *options.frames) stopped = "frame limit";
    const bool atLimit = !engine.QuitRequested();
    if (race && exitCode == 0) race->Print(engine, wallSeconds, false, stopped);
    race.reset();
    if (atLimit && script && script->WaitingForEvent() && exitCode == 0) {
        // The run's limit came first: what the script waited for never happened.
        log.Info("script: " + script->Pending() + " was never met before the run's " + stopped);
        exitCode = kExitScriptNeverMet;
    }
    log.Info("racer: headless run ended after " + std::to_string(engine.Time().RealTime()) + " simulated seconds, " +
             std::to_string(engine.Time().FixedStepCount()) + " fixed steps (" + std::to_string(wallSeconds) +
             " s wall) in scene " + engine.ActiveSceneName());
}

}  // namespace racer
