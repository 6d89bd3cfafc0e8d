/*
 * Turns the command line into an Options value, or into one error message and no value.
 * ParseOptions walks the arguments once from left to right, fetching each option's value through
 * needValue and checking it with small parsers that accept a text only as a whole. Parsing has no
 * effect beyond the result: help, state values and settings are recorded for the caller to act on.
 * Rules that involve two options are tested after the loop, when the order of the arguments no
 * longer matters.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/DebugDraw.h"
#include "platform/core/GameSettings.h"

namespace racer {

std::string UsageText() {
    // The settings' part comes from GameSettings::HelpText, so the key list is kept there and not
    // here. The other lines are written by hand and have to follow ParseOptions: a changed limit,
    // such as the 49 opponents, must be changed in both places.
    return "usage: racer [options]\n"
           "  --headless            run without a window on the simulated clock\n"
           "  --max-seconds S       stop a headless run after S simulated seconds\n"
           "  --frames N            stop after N frames\n"
           "  --state-dir DIR       keep the saved state in DIR (default: the per-user data folder)\n"
           "  --set-state KEY=TYPE:VALUE\n"
           "                        store a value before the run; TYPE is int, float or string;\n"
           "                        repeatable; with nothing else to do the program writes and exits;\n"
           "                        exits with status 1, saying why, if a value cannot be stored\n"
           "  --dump-state          print every stored key with its type and value, then exit; only\n"
           "                        reads (works while a game runs and on a read-only folder)\n"
           "  --opponents N         race N opponents (0 to 49) instead of the scene's five; past\n"
           "                        five the grid extends backwards; exits with status 2, saying\n"
           "                        why, where a circuit cannot hold N\n"
           "  --scene NAME|INDEX    start from another scene of the build order\n"
           "  --autopilot           drive the player's car along its path (attract mode, benchmarks)\n"
           "  --screenshot FILE     in a window run, write a PNG of the last frame and exit (with\n"
           "                        --frames N; works without a display under SDL_VIDEODRIVER=offscreen)\n"
           "  --window WxH          open the window at this size (default 1280x720)\n"
           "  --safe-area L,T,R,B   keep controls and the HUD this many pixels in from the left,\n"
           "                        top, right and bottom sides (a phone's notch; default 0)\n"
           "  --script FILE         press buttons, set axes and wait, as the file says\n"
           "  --data-dir DIR        read scenes and data from DIR (default: ../share/racer/data\n"
           "                        from the program's folder, else data/ beside the program)\n"
           "  --state-hash N        print a hash of every car's position, rotation and velocities\n"
           "                        every N fixed steps and at the end (to compare two runs)\n"
           "  --quiet               keep the log off the terminal; it still goes to racer.log in the\n"
           "                        state folder (at most two files of 1 MB: racer.log, racer.log.1)\n"
           "  --debug-draw LIST     in a window run, start with debug drawing on: a comma list of\n"
           "                        paths, rays, triggers, or all; F3 switches it off and on\n"
           "  --setting KEY=VALUE   override one of the settings (DATA_DIR/settings.json) for this\n"
           "                        run; repeatable. The keys:\n" +
           GameSettings::HelpText() +
           "  --help                this text\n"
           "One racer runs per state folder: a second one on the same folder exits at once with\n"
           "status 3 and one line.\n"
           "Other exit statuses: 0 when the run did what it was asked (a headless race finished, or\n"
           "its --max-seconds or --frames limit came first); 1 when the data or saved state cannot\n"
           "be used; 2 for a bad command line or an unreadable script; 4 when the run's limit came\n"
           "while its script still waited at a waitlog or waitscene. A headless run that entered a\n"
           "race prints a summary of each race, ending in \"finished: yes|no\" and \"stopped:\" race\n"
           "finished, time limit, frame limit, quit (the game's), script (the script's quit) or\n"
           "left the race.\n";
}

namespace {
// Accepts a finite number that fills the whole text and leaves `out` untouched otherwise. "2.5"
// passes; "2.5s" fails because parsing stops at the s; "inf", "nan" and "1e99" fail the finite
// test, the last because strtof returns infinity on overflow.
bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // The empty text needs its own test: strtof then stops at the terminator, which looks like a
    // complete parse.
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}
// "paths,rays" -> the layers' bits; 0 on an unknown name.
std::uint32_t ParseDebugLayers(const std::string& list) {
    std::uint32_t layers = 0;
    std::size_t begin = 0;
    // The <= lets the loop see an empty name after a final comma. For "paths," begin becomes 6,
    // equal to the size, the name is empty and the list is refused; an empty list is refused in
    // the same way.
    while (begin <= list.size()) {
        // Without a further comma, find returns npos, the largest size_t, so min picks the end of
        // the list.
        const std::size_t end = std::min(list.find(',', begin), list.size());
        const std::string name = list.substr(begin, end - begin);
        if (name == "paths") layers |= kDebugDrawPaths;
        else if (name == "rays") layers |= kDebugDrawRays;
        else if (name == "triggers") layers |= kDebugDrawTriggers;
        else if (name == "all") layers |= kDebugDrawAll;
        else return 0;
        // Steps over the comma. After the last name this is size + 1, which ends the loop:
        // "paths,rays" has size 10, and begin goes 0, 6, 11.
        begin = end + 1;
    }
    return layers;
}
// Decimal digits with an optional minus sign. from_chars skips no spaces and takes no plus sign,
// so " 5" and "+5" fail, as does an empty text or a number too large for long.
bool ParseLong(const std::string& s, long& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The second condition refuses trailing characters: "12k" parses as 12 but stops before the k.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// Whole numbers in [low, high] separated by `separator`, exactly `count` of them.
template <std::size_t N>
bool ParseInts(const std::string& s, char separator, long low, long high, std::array<int, N>& out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The last part takes the rest of the text, which is how surplus parts are caught: with
        // four expected, "1,2,3,4,5" leaves "4,5" for the last one, and ParseLong refuses it. Too
        // few parts end in npos on the next line.
        const std::size_t end = i + 1 < N ? s.find(separator, start) : s.size();
        if (end == std::string::npos) return false;
        long v = 0;
        // The range is checked while the value is still a long, so the cast to int below cannot
        // change it as long as the callers' limits fit an int.
        if (!ParseLong(s.substr(start, end - start), v) || v < low || v > high) return false;
        out[i] = static_cast<int>(v);
        start = end + 1;
    }
    return true;
}
// Larger than any display; a window this size would only fail to open.
constexpr long kLargestWindow = 16384;
}  // namespace

// Stops at the first bad argument with its reason in `error`; on success `error` is left as it
// was. When an option with a single value is repeated, the last one wins, while --set-state and
// --setting add an entry each time.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // Takes `i` by reference and moves it on to the value, so the loop doesn't read that value as
    // an option. The next argument is taken whatever it looks like: "--opponents -1" gets as far
    // as the range check and its more exact message.
    auto needValue = [&](int& i, const std::string& name, std::string& out) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    // Starts at 1 because argv[0] is the program's name by convention.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string v;
        // Sets a flag and goes on, so a bad argument after --help is still reported as an error.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--autopilot") o.autopilot = true;
        else if (a == "--dump-state") o.dumpState = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--max-seconds") {
            float s = 0.0f;
            if (!needValue(i, a, v)) return std::nullopt;
            if (!ParseFloat(v, s) || s <= 0.0f) { error = "--max-seconds needs a positive number, not \"" + v + "\""; return std::nullopt; }
            o.maxSeconds = s;
        } else if (a == "--frames") {
            long n = 0;
            if (!needValue(i, a, v)) return std::nullopt;
            if (!ParseLong(v, n) || n <= 0) { error = "--frames needs a positive whole number, not \"" + v + "\""; return std::nullopt; }
            o.frames = n;
        } else if (a == "--opponents") {
            long n = 0;
            if (!needValue(i, a, v)) return std::nullopt;
            // Zero is allowed here, unlike for the other counts: it means a race without
            // opponents. Whether a circuit can hold the number isn't decided at this point.
            if (!ParseLong(v, n) || n < 0 || n > 49) { error = "--opponents needs a whole number from 0 to 49, not \"" + v + "\""; return std::nullopt; }
            o.opponents = static_cast<int>(n);
        } else if (a == "--state-hash") {
            long n = 0;
            if (!needValue(i, a, v)) return std::nullopt;
            if (!ParseLong(v, n) || n <= 0) { error = "--state-hash needs a positive whole number, not \"" + v + "\""; return std::nullopt; }
            o.stateHashSteps = n;
        } else if (a == "--state-dir") {
            if (!needValue(i, a, o.stateDir)) return std::nullopt;
            // needValue succeeds for an argument that is present but empty, such as a quoted shell
            // variable without a value, so this needs a separate test.
            if (o.stateDir.empty()) {
                // Empty would silently mean the player's own folder.
                error = "--state-dir needs a folder, not an empty path";
                return std::nullopt;
            }
        } else if (a == "--data-dir") {
            if (!needValue(i, a, o.dataDir)) return std::nullopt;
            if (o.dataDir.empty()) {
                // Empty would silently mean the data folder found beside the program.
                error = "--data-dir needs a folder, not an empty path";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!needValue(i, a, o.scene)) return std::nullopt;
        } else if (a == "--debug-draw") {
            std::string v;
            if (!needValue(i, a, v)) return std::nullopt;
            o.debugDraw = ParseDebugLayers(v);
            // ParseDebugLayers returns 0 for a list with any unknown name, so one wrong name
            // refuses the whole list, even if the others are right.
            if (o.debugDraw == 0) {
                error = "--debug-draw needs a comma list of paths, rays, triggers or all, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!needValue(i, a, o.screenshot)) return std::nullopt;
        } else if (a == "--window") {
            std::array<int, 2> size{};
            if (!needValue(i, a, v)) return std::nullopt;
            // "1280x720" gives size[0] = 1280 and size[1] = 720. The lower limit of 1 refuses a
            // window without area, while --safe-area below starts at 0 because a side may need no
            // margin.
            if (!ParseInts(v, 'x', 1, kLargestWindow, size)) {
                error = "--window needs WIDTHxHEIGHT in pixels (1 to " + std::to_string(kLargestWindow) + "), not \"" + v + "\"";
                return std::nullopt;
            }
            o.windowWidth = size[0];
            o.windowHeight = size[1];
        } else if (a == "--safe-area") {
            if (!needValue(i, a, v)) return std::nullopt;
            if (!ParseInts(v, ',', 0, kLargestWindow, o.safeArea)) {
                error = "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels (0 or more), not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--script") {
            if (!needValue(i, a, o.script)) return std::nullopt;
        } else if (a == "--set-state") {
            if (!needValue(i, a, v)) return std::nullopt;
            const auto eq = v.find('=');
            // The colon is searched for after the equals sign, so a key may contain colons and a
            // value may contain both signs. "a=string:x:y=z" has eq = 1 and colon = 8, which gives
            // key "a", type "string" and value "x:y=z".
            const auto colon = eq == std::string::npos ? std::string::npos : v.find(':', eq);
            if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
                error = "--set-state needs KEY=int:V, KEY=float:V or KEY=string:V, not \"" + v + "\"";
                return std::nullopt;
            }
            StateAssignment s{v.substr(0, eq), v.substr(eq + 1, colon - eq - 1), v.substr(colon + 1)};
            long iv = 0;
            float fv = 0.0f;
            if (s.type == "int") {
                // The parsed number serves as a check, and the value is kept as text. The limits
                // are those of a 32-bit integer even where long is wider: 2147483647 passes and
                // 2147483648 is refused.
                if (!ParseLong(s.value, iv) || iv < INT32_MIN || iv > INT32_MAX) { error = "--set-state " + s.key + ": not a 32-bit integer: \"" + s.value + "\""; return std::nullopt; }
            } else if (s.type == "float") {
                if (!ParseFloat(s.value, fv)) { error = "--set-state " + s.key + ": not a number: \"" + s.value + "\""; return std::nullopt; }
            } else if (s.type != "string") {
                error = "--set-state " + s.key + ": type must be int, float or string, not \"" + s.type + "\"";
                return std::nullopt;
            }
            // Moved last, because the error messages above still read its key and value.
            o.setState.push_back(std::move(s));
        } else if (a == "--setting") {
            if (!needValue(i, a, v)) return std::nullopt;
            const auto eq = v.find('=');
            // Refuses a missing equals sign or an empty key; an empty value is left for
            // SetFromText to judge.
            if (eq == std::string::npos || eq == 0) {
                error = "--setting needs KEY=VALUE, not \"" + v + "\"";
                return std::nullopt;
            }
            // Checked here against a scratch copy, so a bad one is refused before anything runs.
            GameSettings check;
            std::string why;
            if (!check.SetFromText(v.substr(0, eq), v.substr(eq + 1), why)) {
                error = "--setting: " + why;
                return std::nullopt;
            }
            // The split is at the first equals sign, so "k=a=b" gives the value "a=b".
            o.settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return std::nullopt;
        }
    }
    // Tested after the loop because the two options can come in either order.
    if (o.headless && !o.screenshot.empty()) {
        // A headless run draws nothing: it would end without the file and look fine.
        error = "--screenshot needs a window run: it cannot be used with --headless";
        return std::nullopt;
    }
    return o;
}

}  // namespace racer
