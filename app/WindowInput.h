#pragma once
// What a person does at the window, turned into the game's input: the keyboard (arrows and
// W A S D steer, accelerate and brake, space is the handbrake, Escape clicks the scene's pause
// button, F11 switches full screen), a gamepad (left stick steers, right trigger accelerates,
// left trigger brakes and reverses, A is the handbrake, Start clicks the pause button), the
// mouse and every finger on a touch screen (widgets first; a press on no widget holds the
// primary pointer button for the orbit camera, and its movement feeds the pointer axes).
// On menus and panels the arrow keys and the d-pad also move the focus between buttons, Enter
// and A click the focused one, and Escape and B back out (WidgetFocus); Escape pauses a race.
//
// HandleEvent takes each SDL event as it comes; BeforeFrame, once per frame before the engine
// runs it, writes the keyboard, gamepad and pointer sources of the named axes.
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>

#include "platform/input/GamepadDriving.h"
#include "platform/input/KeyboardDriving.h"
#include "platform/input/PointerAxes.h"
#include "platform/render/WidgetFocus.h"
#include "platform/render/WidgetInput.h"

namespace racer {

class Engine;
class Logger;
class Window;

class WindowInput {
public:
    /// The pointer id of the mouse; fingers get their own.
    static constexpr PointerId kMousePointer = -1;

    /// Starts SDL's game controller support (without it, one log line and no gamepad).
    WindowInput(Window& window, Logger& log);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    void HandleEvent(const SDL_Event& event, Engine& engine);
    /// Lets go of presses that lost their widget and writes this frame's axes.
    void BeforeFrame(Engine& engine, float realSeconds);
    /// The active scene changed: the old scene's widgets are gone.
    void SceneChanged();

    WidgetPointerRouter& Widgets() { return router; }
    /// Framebuffer pixel of a point in window coordinates (mouse events' units).
    glm::vec2 ToPixels(float windowX, float windowY) const;

private:
    void HandleKey(const SDL_KeyboardEvent& key, Engine& engine);
    void HandleController(const SDL_Event& event, Engine& engine);
    void PointerPressed(Engine& engine, PointerId pointer, glm::vec2 pixel);
    void PointerMoved(PointerId pointer, glm::vec2 pixel, glm::vec2 windowDelta);
    void PointerLifted(PointerId pointer, glm::vec2 pixel);
    void ClickPauseButton(Engine& engine);
    void MoveFocus(Engine& engine, WidgetFocus::Direction direction);
    void PressFocused(Engine& engine);
    bool BackOut(Engine& engine);
    void ReleaseEverything();

    Window& window;
    Logger& log;
    WidgetPointerRouter router;
    WidgetFocus focus;
    KeyboardDriving keyboard;
    GamepadDriving gamepad;
    PointerAxes pointer;
    bool controllersStarted = false;
    std::array<SDL_GameController*, 4> controllers{};
    // The pointer that holds the primary button on no widget (mouse or the first such finger).
    PointerId cameraPointer = 0;
    bool cameraPointerHeld = false;
};

}  // namespace racer
