#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (a newer core context is
// accepted), resizable, full-screen on request, vsync off unless asked for.
#include <SDL2/SDL.h>
#include <glm/vec2.hpp>

#include <string>

#include "platform/render/UiInsets.h"

namespace racer {

class Logger;

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window (size in screen coordinates) and makes its GL context current.
    /// Returns false, with one log line starting "no display: " that suggests --headless,
    /// when there is no video device, no GL 3.3 core support, or the window cannot be made;
    /// the game then carries on without a window. Opening an open window reopens it.
    bool Open(const std::string& title, int width, int height, Logger& log);
    /// Destroys the context and the window; safe to call when closed. Free GL objects
    /// (renderer, overlay) before this.
    void Close();
    bool IsOpen() const { return window != nullptr; }

    /// Takes the next pending SDL event, false if none. The caller interprets it; the
    /// window only notes quit requests (CloseRequested) and keeps its size current.
    bool PollEvent(SDL_Event& event);
    /// True once the user asked to close the window or quit the program.
    bool CloseRequested() const { return closeRequested; }

    /// Shows the frame drawn since the last swap. At most two frames are left in flight: a
    /// driver that queues without end (Mesa's threaded software GL with no read-back in the
    /// frame) would otherwise keep every frame's buffers alive and grow without bound.
    void SwapBuffers();

    /// Size of the default framebuffer in pixels (larger than WindowSize on high-DPI).
    glm::ivec2 DrawableSize() const;
    /// Size of the window in screen coordinates (the units of mouse events).
    glm::ivec2 WindowSize() const;

    /// Full screen at the desktop's resolution, or back to a window; false and a log
    /// line if the system refuses.
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }

    /// The part of the framebuffer widgets keep inside, as insets in pixels from each side.
    /// SDL 2 does not report notches or system bars, so on this platform it is what was set
    /// (0 unless the command line asks for one, to try a phone's layout on the desktop).
    UiInsets SafeArea() const { return safeArea; }
    void SetSafeArea(const UiInsets& insets) { safeArea = insets; }

    /// Waits for the display's refresh on swap when on; returns false if not supported.
    bool SetVsync(bool on);

    /// The SDL window and context, for the input layer and debugging tools; null when closed.
    SDL_Window* NativeWindow() const { return window; }
    SDL_GLContext NativeContext() const { return context; }

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Logger* log = nullptr;
    bool videoStarted = false;
    bool closeRequested = false;
    UiInsets safeArea;
    void* framesInFlight[2] = {nullptr, nullptr};  // GLsync of the last two frames swapped
    int nextFrameSlot = 0;
    void DropFences();
};

}  // namespace racer
