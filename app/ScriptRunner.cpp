#include "app/ScriptRunner.h"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/render/WidgetInput.h"
#include "platform/input/InputNames.h"
#include "platform/ui/Widgets.h"

namespace racer {

namespace {

// The axes the game reads or its sources write; a script setting any other would change nothing.
constexpr std::string_view kScriptAxes[] = {kHorizontalAxis, kVerticalAxis,   kJumpAxis,          kMouseXAxis,
                                            kMouseYAxis,     kMouseScrollAxis, kPrimaryPointerAxis};

bool KnownAxis(std::string_view name) {
    return std::find(std::begin(kScriptAxes), std::end(kScriptAxes), name) != std::end(kScriptAxes);
}

std::string AxisList() {
    std::string list;
    for (std::string_view a : kScriptAxes) list += (list.empty() ? "" : ", ") + std::string(a);
    return list;
}

}  // namespace

std::optional<ScriptRunner> ScriptRunner::Load(const std::string& path, Logger& log) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        // A folder opens as a stream that reads nothing: it would run as an empty script.
        log.Info("script: " + path + " is a folder, not a script file");
        return std::nullopt;
    }
    std::ifstream in(path);
    if (!in) {
        log.Info("script: cannot read " + path);
        return std::nullopt;
    }
    std::stringstream s;
    s << in.rdbuf();
    return Parse(s.str(), path, log);
}

std::optional<ScriptRunner> ScriptRunner::Parse(const std::string& text, const std::string& label, Logger& log) {
    ScriptRunner r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Command c;
        c.line = number;
        if (!(words >> c.verb)) continue;
        auto rest = [&words] {
            std::string s;
            std::getline(words, s);
            const auto b = s.find_first_not_of(" \t");
            const auto e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        bool ok = true;
        if (c.verb == "wait") ok = static_cast<bool>(words >> c.number) && c.number >= 0.0f;
        else if (c.verb == "axis") {
            // The name may hold a space ("Mouse X"): the value is the last word.
            const std::string args = rest();
            const auto cut = args.find_last_of(" \t");
            ok = cut != std::string::npos;
            if (ok) {
                c.text = args.substr(0, args.find_last_not_of(" \t", cut) + 1);
                std::istringstream value(args.substr(cut + 1));
                ok = static_cast<bool>(value >> c.number) && value.peek() == EOF && std::isfinite(c.number);
            }
            if (ok && !KnownAxis(c.text)) {
                log.Info("script " + label + ": line " + std::to_string(number) + ": unknown axis \"" + c.text +
                         "\" (the axes are " + AxisList() + ")");
                return std::nullopt;
            }
        }
        else if (c.verb == "key")
            ok = static_cast<bool>(words >> c.text) &&
                 (c.text == "Up" || c.text == "Down" || c.text == "Left" || c.text == "Right" || c.text == "Enter" ||
                  c.text == "Escape");
        else if (c.verb == "press" || c.verb == "print" || c.verb == "waitlog" || c.verb == "waitscene")
            ok = !(c.text = rest()).empty();
        else if (c.verb != "quit") ok = false;
        if (!ok) {
            log.Info("script " + label + ": line " + std::to_string(number) + ": cannot read \"" + line + "\"");
            return std::nullopt;
        }
        r.commands.push_back(std::move(c));
    }
    r.FindNextWaitlog(0);
    return r;
}

void ScriptRunner::FindNextWaitlog(std::size_t from) {
    nextWaitlog = from;
    while (nextWaitlog < commands.size() && commands[nextWaitlog].verb != "waitlog") ++nextWaitlog;
}

void ScriptRunner::LineLogged(std::string_view line) {
    if (nextWaitlog < commands.size() && line.find(commands[nextWaitlog].text) != std::string_view::npos)
        FindNextWaitlog(nextWaitlog + 1);
}

std::string ScriptRunner::Pending() const {
    if (next >= commands.size()) return "";
    const Command& c = commands[next];
    return "line " + std::to_string(c.line) + ": " + c.verb + " " + c.text;
}

bool ScriptRunner::WaitingForEvent() const {
    if (next >= commands.size()) return false;
    const std::string& verb = commands[next].verb;
    return verb == "waitscene" || (verb == "waitlog" && nextWaitlog <= next);
}

void ScriptRunner::Attach(Logger& log) {
    // The listener runs on the thread that logs; the game logs on the main thread only.
    log.SetListener([this](std::string_view l) { LineLogged(l); });
}

void ScriptRunner::Step(Engine& engine) {
    struct RememberScene {
        Engine& engine;
        std::string& seen;
        ~RememberScene() { seen = engine.ActiveSceneName(); }
    } remember{engine, sceneAtLastStep};
    while (next < commands.size()) {
        const Command& c = commands[next];
        if (c.verb == "wait") {
            if (waitUntil < 0.0) waitUntil = engine.Time().RealTime() + c.number;
            if (engine.Time().RealTime() + 1e-6 < waitUntil) return;
            waitUntil = -1.0;
        } else if (c.verb == "waitlog") {
            if (nextWaitlog <= next) return;  // not met yet
        } else if (c.verb == "waitscene") {
            // Met once the scene has run a frame: its start steps have then set up what the script
            // goes on to press and print. A scene that was active at the last step has run the
            // frame since, even if it has already handed on (a loading scene may last one frame).
            if (sceneAtLastStep != c.text) return;
        } else if (c.verb == "axis") {
            engine.Input().SetAxis(c.text, InputSource::Script, c.number);
        } else if (c.verb == "press") {
            Scene* scene = engine.ActiveScene();
            SceneObject* o = scene ? scene->FindObject(c.text) : nullptr;
            Button* b = o ? o->GetComponent<Button>() : nullptr;
            Toggle* t = o ? o->GetComponent<Toggle>() : nullptr;
            // A press that cannot land (hidden, or not taking input yet) says so: a script that
            // pressed too early would otherwise wait silently until its time runs out.
            // While an advertisement covers the screen, only its own buttons take presses.
            const bool takes = (b ? b->IsInteractable() : t && t->IsInteractable()) && scene->TakesInput(*o);
            if (!b && !t) engine.Log().Info("script: line " + std::to_string(c.line) + ": no button or toggle at " + c.text);
            else if (!takes)
                engine.Log().Info("script: line " + std::to_string(c.line) + ": " + c.text +
                                  " is hidden or not taking input; the press does nothing");
            else if (b) b->Click();
            else t->Click();
        } else if (c.verb == "key") {
            // As the keyboard and gamepad reach the widgets, on the reference screen.
            if (Scene* scene = engine.ActiveScene()) {
                if (scene != focusScene) {
                    focus.Forget();
                    focusScene = scene;
                }
                const UiCanvas canvas = UiCanvas::For(glm::ivec2(1280, 720));
                if (c.text == "Enter") focus.Press(*scene, canvas);
                else if (c.text == "Escape") {
                    if (!focus.Back(*scene))
                        if (Button* pause = FindPauseButton(*scene)) pause->Click();
                } else {
                    const auto d = c.text == "Up"     ? WidgetFocus::Direction::Up
                                   : c.text == "Down" ? WidgetFocus::Direction::Down
                                   : c.text == "Left" ? WidgetFocus::Direction::Left
                                                      : WidgetFocus::Direction::Right;
                    focus.Move(*scene, canvas, d);
                }
                const Component* f = focus.Focused(*scene, canvas);
                engine.Log().Info("script: key " + c.text + ": focus on " + (f ? f->Object().Path() : std::string("nothing")));
            }
        } else if (c.verb == "print") {
            // What the screen shows, for acceptance runs to read: a label's text, a button's or
            // a toggle's caption (with its state), a hidden widget said to be hidden.
            Scene* scene = engine.ActiveScene();
            SceneObject* o = scene ? scene->FindObject(c.text) : nullptr;
            std::string shown;
            if (!o) shown = "(no object)";
            else if (const Label* l = o->GetComponent<Label>()) shown = "\"" + l->Text() + "\"";
            else if (const Button* b = o->GetComponent<Button>()) shown = "button \"" + b->text + "\"" + (b->IsInteractable() ? "" : " (not taking input)");
            else if (const Toggle* t = o->GetComponent<Toggle>()) shown = std::string("toggle ") + (t->isOn ? "on" : "off");
            else shown = "(no label, button or toggle)";
            if (o && !o->ActiveInHierarchy()) shown += " (hidden)";
            engine.Log().Info("print " + c.text + ": " + shown);
        } else if (c.verb == "quit") {
            quitted = true;
            engine.Quit();
        }
        ++next;
    }
}

}  // namespace racer
