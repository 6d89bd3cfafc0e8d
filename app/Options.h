#pragma once
// The racer command line.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace racer {

struct StateAssignment {
    std::string key;
    std::string type;   ///< "int", "float" or "string"
    std::string value;  ///< as written; checked when parsed
};

/// One --setting KEY=VALUE, checked against the known keys when parsed.
struct SettingAssignment {
    std::string key;
    std::string value;
};

struct Options {
    bool help = false;
    bool headless = false;
    bool autopilot = false;
    bool dumpState = false;
    bool quiet = false;               ///< no log on the terminal (the log file keeps every line)
    std::optional<float> maxSeconds;  ///< simulated seconds for a headless run
    std::optional<long> frames;       ///< frames to run, then stop
    std::optional<int> opponents;     ///< opponents on every circuit's grid (0-49); unset: the scene's
    std::optional<long> stateHashSteps;  ///< print a hash of the cars' state every N fixed steps
    std::string stateDir;             ///< empty: the per-user data folder
    std::string dataDir;              ///< empty: the data folder found beside the program
    std::string scene;                ///< name or build index; empty: index 0
    std::string screenshot;           ///< PNG written after the last frame
    std::string script;               ///< scripted input file
    std::vector<StateAssignment> setState;
    int windowWidth = 1280;           ///< window size in screen coordinates
    int windowHeight = 720;
    std::array<int, 4> safeArea{};    ///< pixels in from the left, top, right and bottom sides
    std::uint32_t debugDraw = 0;      ///< DebugDrawLayer bits shown from the start (window runs)
    std::vector<SettingAssignment> settings;  ///< --setting, in command-line order
};

/// Parses argv; on a bad argument returns nothing and sets `error` to one line.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
/// The --help text.
std::string UsageText();

}  // namespace racer
