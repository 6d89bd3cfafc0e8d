#pragma once
// Scripted input for headless runs and acceptance tests. A script is a text file, one command
// per line ('#' starts a comment):
//   wait 2.5                 wait this many seconds of real (simulated) time
//   waitlog GO!              wait until a log line containing the text appears
//   waitscene Race           wait until the named scene is active and has run a frame
//   press Canvas/Pause       click the button or toggle on the object at that path
//   print Canvas/Menu/Credits  log what the object shows: `print PATH: "5000 cr"` for a label
//                            (a button's caption, a toggle's on/off; "(hidden)" if not shown)
//   key Down                 a key as the keyboard or gamepad gives it to the widgets: Up, Down,
//                            Left, Right move the focus, Enter clicks it, Escape backs out
//                            (or pauses); logs where the focus is
//   axis Vertical 1          hold a named axis at a value (until set again); the names are the
//                            game's axes (Horizontal, Vertical, Jump, Mouse X, ...)
//   quit                     end the run
// Commands run in order; a failing command (no such object) is one log line and the script
// goes on. A script that cannot be read (a folder, an unknown command or axis) is refused whole.
#include <cstddef>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/render/WidgetFocus.h"

namespace racer {

class Engine;
class Logger;

class ScriptRunner {
public:
    struct Command {
        std::string verb;
        std::string text;   // path, axis name, log text or scene name
        float number = 0.0f;
        int line = 0;
    };

    /// Reads a script; nothing (and one log line naming file and line) if it is malformed.
    static std::optional<ScriptRunner> Load(const std::string& path, Logger& log);
    static std::optional<ScriptRunner> Parse(const std::string& text, const std::string& label, Logger& log);

    /// Attaches to the engine's log to see waited-for lines; call once before running.
    void Attach(Logger& log);
    /// Runs every command that is due; call after each frame.
    void Step(Engine& engine);
    bool Done() const { return next >= commands.size(); }
    /// The script is held at a waitlog or waitscene that has not been met yet.
    bool WaitingForEvent() const;
    /// The command it is held at, as "line N: waitlog TEXT" (for the line that says it was never met).
    std::string Pending() const;
    /// The script's own quit command ended the run.
    bool Quitted() const { return quitted; }

private:
    std::vector<Command> commands;
    std::size_t next = 0;
    double waitUntil = -1.0;
    std::string sceneAtLastStep;  // the active scene's name when Step last ran
    WidgetFocus focus;
    const class Scene* focusScene = nullptr;  // the scene the focus belongs to
    // Log lines are matched as they arrive and none are kept: a waitlog is met by the first
    // line after the one that met the waitlog before it, even if that line came before the
    // script reached it. `nextWaitlog` is the first waitlog not yet met (commands.size(): none).
    void LineLogged(std::string_view line);
    void FindNextWaitlog(std::size_t from);
    std::size_t nextWaitlog = 0;
    bool quitted = false;
};

}  // namespace racer
