/*
 * Takes the command line through to a process exit code. The parsed options first open the save
 * folder and change or print its state, and a run that asks for no more than that ends before the
 * game's data is looked up. The rest fills the component registry, reads the build order, picks
 * the first scene and layers the settings, then hands it all to the window or headless runner,
 * whose result becomes the exit code. A refused argument or setting gives 2.
 */
#include "app/Racer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DataFolder.h"
#include "app/Options.h"
#include "app/ProgramModules.h"
#include "app/Registration.h"
#include "app/RunLoop.h"
#include "app/SaveFolder.h"
#include "app/StateCommands.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "race/circuits/CircuitLayout.h"

namespace racer {

namespace {

int StartScene(const Options& o, BuildOrder& order, Logger& log) {
    if (o.scene.empty()) return 0;
    char* end = nullptr;
    const long index = std::strtol(o.scene.c_str(), &end, 10);
    if (*end == '\0') {
        // strtol clamps a number too big for long, so this check also turns that away before the
        // cast to int. With three scenes, "2" passes and "3" is refused; "2b" leaves `end` on the
        // b and is looked up as a name.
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

// --opponents N past the standard grid: every circuit must hold N, or the run is refused
// before anything is built.
bool CircuitsHoldOpponents(const std::string& dataDir, int opponents, Logger& log) {
    if (opponents <= kOpponentGridSize) return true;
    // Stops at the first circuit that is too small: if circuit 2 holds fewer than asked, circuit 3
    // is not read.
    for (int c = 1; c <= 3; ++c) {
        const std::optional<CircuitLayout> layout = LoadCircuit(dataDir, c, log);
        if (layout && layout->MaxOpponents() < opponents) {
            std::fprintf(stderr, "racer: --opponents %d: circuit %d (%s) holds at most %d opponents\n", opponents, c,
                         layout->name.c_str(), layout->MaxOpponents());
            return false;
        }
    }
    return true;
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
    // A negative result means carry on; zero or above is the exit code, so 0 ends the run too.
    if (const int stop = OpenSaveFolder(o, log, saved); stop >= 0) return stop;
    Store* const store = saved.store.get();

    // Done before the dump, so --setState style changes and a dump in one command print the new
    // values.
    if (!ApplyStateAssignments(o.setState, *store, log)) return 1;
    if (o.dumpState) {
        DumpState(*store, stdout);
        return 0;
    }
    // State changes alone do not start the game, but adding, say, a frame limit makes
    // `onlySetState` false and the run goes on.
    const bool onlySetState = !o.setState.empty() && !o.headless && !o.autopilot && o.scene.empty() &&
                              !o.frames && !o.maxSeconds && o.screenshot.empty() && o.script.empty();
    if (onlySetState) return 0;

    const std::string dataDir = FindDataFolder(o.dataDir);
    if (o.opponents && !CircuitsHoldOpponents(dataDir, *o.opponents, log)) return 2;
    ComponentRegistry registry;
    RegisterAllComponents(registry, o.opponents);
    SceneLoader loader(registry, log, dataDir);
    BuildOrder order(loader, log);
    if (!order.Load(dataDir + "/build.json")) {
        std::fprintf(stderr, "racer: cannot read the build order in %s\n", dataDir.c_str());
        return 1;
    }
    const int first = StartScene(o, order, log);
    if (first < 0) return 2;

    GameSettings settings;
    if (!settings.LoadFile(dataDir + "/settings.json", error)) {
        std::fprintf(stderr, "racer: %s\n", error.c_str());
        return 2;
    }
    // Applied after the file, in command-line order, so that the command line has the last word
    // over settings.json.
    for (const SettingAssignment& a : o.settings)
        if (!settings.SetFromText(a.key, a.value, error)) {
            std::fprintf(stderr, "racer: --setting: %s\n", error.c_str());
            return 2;
        }

    if (!o.headless) {
        // The window's libraries are loaded for a window run only (app/ProgramModules.h).
        const WindowedRunner runWindowed = LoadWindowFrontEnd(error);
        if (!runWindowed) {
            log.Info("racer: cannot open a window: the window front end did not load (" + error + ")");
            return 1;
        }
        return runWindowed(o, order, log, *store, first, settings);
    }

    return RunHeadless(o, order, log, *store, first, settings);
}

}  // namespace racer
