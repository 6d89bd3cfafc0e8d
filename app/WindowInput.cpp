/*
 * Turns SDL events into driving input, widget clicks and camera motion. HandleEvent records the
 * state of keys, pads and pointers as events arrive, and BeforeFrame writes that state to the
 * engine's axes, so a frame sees the events handled before it. A pointer press is offered to the
 * widgets first and turns the camera only if none takes it. Keyboard and gamepad share one widget
 * focus, which a pointer press clears. Losing the window's focus or changing the scene drops what
 * was held.
 */
#include "app/WindowInput.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Window.h"

namespace racer {

namespace {

// SDL axis values run from -32768 to 32767, so full left comes out slightly below -1 and is
// clamped where it is used.
constexpr float kStickFullScale = 32767.0f;

// The driving keys: arrows (binding 0) and W A S D (binding 1), space for the handbrake.
struct KeyBinding {
    SDL_Scancode code;
    DrivingKey key;
    // Tells two keys for the same action apart: A and the left arrow reach SetKey as Left with
    // bindings 1 and 0.
    int binding;
};
constexpr KeyBinding kDrivingKeys[] = {
    {SDL_SCANCODE_LEFT, DrivingKey::Left, 0},
    {SDL_SCANCODE_RIGHT, DrivingKey::Right, 0},
    {SDL_SCANCODE_UP, DrivingKey::Up, 0},
    {SDL_SCANCODE_DOWN, DrivingKey::Down, 0},
    {SDL_SCANCODE_A, DrivingKey::Left, 1},
    {SDL_SCANCODE_D, DrivingKey::Right, 1},
    {SDL_SCANCODE_W, DrivingKey::Up, 1},
    {SDL_SCANCODE_S, DrivingKey::Down, 1},
    {SDL_SCANCODE_SPACE, DrivingKey::Handbrake, 0},
};

PointerId FingerPointer(SDL_FingerID finger) {
    // Fingers keep SDL's ids; the one value that would clash with the mouse is moved aside.
    return finger == WindowInput::kMousePointer ? WindowInput::kMousePointer - 1 : static_cast<PointerId>(finger);
}

}  // namespace

WindowInput::WindowInput(Window& window, Logger& log) : window(window), log(log) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log.Info(std::string("input: no gamepad support: ") + SDL_GetError());
        return;
    }
    // Set only after a successful start, so that the destructor quits the subsystem only if this
    // object started it.
    controllersStarted = true;
    // Pads already plugged in arrive as device-added events too.
}

// Pads are closed before the subsystem they belong to is shut down.
WindowInput::~WindowInput() {
    for (SDL_GameController*& c : controllers)
        if (c) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Scales window coordinates to framebuffer pixels: with a 1280x720 window and a 2560x1440
// drawable, (100, 50) becomes (200, 100). A zero window size gives a ratio of 1 instead of a
// division by zero.
glm::vec2 WindowInput::ToPixels(float windowX, float windowY) const {
    const glm::ivec2 drawable = window.DrawableSize();
    const glm::ivec2 size = window.WindowSize();
    const glm::vec2 ratio(size.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(size.x) : 1.0f,
                          size.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(size.y) : 1.0f);
    return glm::vec2(windowX, windowY) * ratio;
}

void WindowInput::HandleEvent(const SDL_Event& e, Engine& engine) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(e.key, engine);
            break;

        case SDL_MOUSEBUTTONDOWN:
            // SDL can also send mouse events made from touches; taking those as well would count
            // one finger as two pointers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;  // touches come as fingers
            PointerPressed(engine, kMousePointer,
                           ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            PointerMoved(kMousePointer, ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                         glm::vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            PointerLifted(kMousePointer, ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports the opposite sign, so it is negated back: y of 1 becomes -1.
            const float notches =
                static_cast<float>(e.wheel.y) * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
            pointer.AddScroll(notches);
            break;
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are shares of the window; the framebuffer may be larger (high DPI).
            const glm::vec2 drawable(window.DrawableSize());
            // Finger motion is scaled by the window size, not the drawable, to match the units of
            // the mouse's xrel and yrel: a dx of 0.1 in a window 1280 wide is 128.
            const glm::vec2 size(window.WindowSize());
            const glm::vec2 pixel(e.tfinger.x * drawable.x, e.tfinger.y * drawable.y);
            // Down, motion and up share this mapping, so a finger keeps one id from press to lift.
            const PointerId id = FingerPointer(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                PointerPressed(engine, id, pixel);
            else if (e.type == SDL_FINGERUP)
                PointerLifted(id, pixel);
            else
                PointerMoved(id, pixel, glm::vec2(e.tfinger.dx * size.x, e.tfinger.dy * size.y));
            break;
        }

        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            HandleController(e, engine);
            break;

        case SDL_WINDOWEVENT:
            // Key and button releases may go elsewhere once the window has lost focus, which would
            // leave a key held down.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseEverything();
            break;
        default:
            break;
    }
}

void WindowInput::HandleKey(const SDL_KeyboardEvent& key, Engine& engine) {
    const bool down = key.type == SDL_KEYDOWN;
    // Key repeats are let through here, so holding an arrow keeps moving the focus.
    if (down) {
        // The arrows drive a car and move a menu's focus: a screen has one or the other.
        switch (key.keysym.scancode) {
            case SDL_SCANCODE_UP: MoveFocus(engine, WidgetFocus::Direction::Up); break;
            case SDL_SCANCODE_DOWN: MoveFocus(engine, WidgetFocus::Direction::Down); break;
            case SDL_SCANCODE_LEFT: MoveFocus(engine, WidgetFocus::Direction::Left); break;
            case SDL_SCANCODE_RIGHT: MoveFocus(engine, WidgetFocus::Direction::Right); break;
            default: break;
        }
    }
    for (const KeyBinding& b : kDrivingKeys)
        if (b.code == key.keysym.scancode) {
            // Driving keys end here, on press and release alike; the commands below see only the
            // other keys.
            keyboard.SetKey(b.key, b.binding, down);
            return;
        }
    // Without the repeat check, holding F11 would switch fullscreen back and forth.
    if (!down || key.repeat) return;
    if (key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER) PressFocused(engine);
    // Escape pauses only when there was nothing to back out of.
    if (key.keysym.scancode == SDL_SCANCODE_ESCAPE && !BackOut(engine)) ClickPauseButton(engine);
    if (key.keysym.scancode == SDL_SCANCODE_F11) window.ToggleFullscreen();
    if (key.keysym.scancode == SDL_SCANCODE_F3) {
        EngineSettings& s = engine.Settings();
        // Toggles between off and the chosen mode: with a choice of 2 it goes 0, 2, 0.
        s.debugDraw = s.debugDraw ? 0 : s.debugDrawChoice;
    }
}

void WindowInput::HandleController(const SDL_Event& e, Engine& engine) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // A null entry is a free slot. With none free the new pad is ignored, and a failed
            // open leaves the slot null for the next one.
            auto slot = std::find(controllers.begin(), controllers.end(), nullptr);
            if (slot == controllers.end()) break;
            *slot = SDL_GameControllerOpen(e.cdevice.which);
            if (!*slot) log.Info(std::string("input: cannot open a gamepad: ") + SDL_GetError());
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // On removal `which` is an instance id, not the device index that the added event
            // carries, so it is compared with the id of each open pad.
            for (SDL_GameController*& c : controllers)
                if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cdevice.which) {
                    SDL_GameControllerClose(c);
                    c = nullptr;
                    // An unplugged pad sends no further events, so a stick or trigger held at that
                    // moment would stay held. The open pads all feed this one state.
                    gamepad.Reset();
                }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float value = static_cast<float>(e.caxis.value) / kStickFullScale;
            // Steering keeps its sign, and -32768 / 32767 is clamped to -1. The triggers below are
            // clamped to 0..1.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) gamepad.SetSteering(std::clamp(value, -1.0f, 1.0f));
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) gamepad.SetThrottle(std::clamp(value, 0.0f, 1.0f));
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) gamepad.SetBrake(std::clamp(value, 0.0f, 1.0f));
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            // Handled before the return for releases below, or the handbrake would stay on. A
            // press of A also clicks the focused widget.
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) gamepad.SetHandbrake(down);
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START && down) ClickPauseButton(engine);
            if (!down) break;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A: PressFocused(engine); break;
                // The result is ignored, so B does not pause as Escape does.
                case SDL_CONTROLLER_BUTTON_B: BackOut(engine); break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: MoveFocus(engine, WidgetFocus::Direction::Up); break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: MoveFocus(engine, WidgetFocus::Direction::Down); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: MoveFocus(engine, WidgetFocus::Direction::Left); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: MoveFocus(engine, WidgetFocus::Direction::Right); break;
                default: break;
            }
            break;
        }
        default:
            break;
    }
}

void WindowInput::MoveFocus(Engine& engine, WidgetFocus::Direction direction) {
    // The canvas is built from the current drawable size and safe area on each call, so focus
    // follows the layout after a resize.
    if (const Scene* scene = engine.ActiveScene())
        focus.Move(*scene, UiCanvas::For(window.DrawableSize(), window.SafeArea()), direction);
}

void WindowInput::PressFocused(Engine& engine) {
    if (const Scene* scene = engine.ActiveScene()) focus.Press(*scene, UiCanvas::For(window.DrawableSize(), window.SafeArea()));
}

// False means nothing was backed out of, or there is no active scene; HandleKey then tries the
// pause button.
bool WindowInput::BackOut(Engine& engine) {
    const Scene* scene = engine.ActiveScene();
    return scene && focus.Back(*scene);
}

void WindowInput::PointerPressed(Engine& engine, PointerId id, glm::vec2 pixel) {
    focus.Clear();  // the pointer took over: no frame left on a button it does not point at
    const Scene* scene = engine.ActiveScene();
    // The router needs the current canvas before it can match the pixel to a widget.
    router.SetCanvas(UiCanvas::For(window.DrawableSize(), window.SafeArea()));
    if (scene && router.PointerDown(*scene, id, pixel)) return;
    // On the 3D view: the first such pointer turns the orbit camera.
    if (!cameraPointerHeld) {
        // Remembers which pointer turns the camera, so a second finger on the view neither takes
        // over nor ends the turn when it lifts.
        cameraPointerHeld = true;
        cameraPointer = id;
        pointer.SetPrimaryHeld(true);
    }
}

void WindowInput::PointerMoved(PointerId id, glm::vec2 pixel, glm::vec2 windowDelta) {
    router.PointerMove(id, pixel);
    // The mouse always moves the pointer axes (as a mouse does); a finger only while it turns the camera.
    if (id == kMousePointer || (cameraPointerHeld && id == cameraPointer))
        pointer.AddMotion(windowDelta.x, windowDelta.y);
}

// The router hears of each lift, whether or not a widget took the press; only the camera's own
// pointer ends the turn.
void WindowInput::PointerLifted(PointerId id, glm::vec2 pixel) {
    router.PointerUp(id, pixel);
    if (cameraPointerHeld && id == cameraPointer) {
        cameraPointerHeld = false;
        pointer.SetPrimaryHeld(false);
    }
}

void WindowInput::ClickPauseButton(Engine& engine) {
    if (const Scene* scene = engine.ActiveScene())
        if (Button* pause = FindPauseButton(*scene)) pause->Click();
}

// Clears held keys, widget presses and pointer state together, with the camera flag, so that the
// next press on the view can start a new turn.
void WindowInput::ReleaseEverything() {
    keyboard.ReleaseAll();
    router.ReleaseAll();
    pointer.Reset();
    cameraPointerHeld = false;
}

// The router and the focus must not carry over what they remember of the previous scene. The
// keyboard and gamepad are left alone, so a key held across the change still counts.
void WindowInput::SceneChanged() {
    router.Forget();
    focus.Forget();
    cameraPointerHeld = false;
    pointer.SetPrimaryHeld(false);
}

// Call once per frame, after the frame's events. The canvas is set before the router refreshes, so
// a resized window is taken into account, and the three sources then write their axes.
void WindowInput::BeforeFrame(Engine& engine, float realSeconds) {
    router.SetCanvas(UiCanvas::For(window.DrawableSize(), window.SafeArea()));
    router.Refresh();
    InputAxes& input = engine.Input();
    keyboard.Apply(input, realSeconds);
    gamepad.Apply(input);
    pointer.Apply(input);
}

}  // namespace racer
