/*
 * Owns an SDL window, its OpenGL context and the video subsystem, and paces the frames handed to
 * the GPU. Open acquires the three in order, and Close gives them back in reverse, testing each
 * one, so it also cleans up after an Open that failed halfway. SwapBuffers marks each frame with a
 * fence and waits on an older one. The fences belong to the context, so they are dropped before it
 * is deleted.
 */
#include "platform/render/Window.h"

#include "platform/core/Log.h"
#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>

namespace racer {

namespace {

constexpr const char* kHeadlessHint = " (run with --headless to play without a window)";

}  // namespace

Window::~Window() { Close(); }

bool Window::Open(const std::string& title, int width, int height, Logger& logger) {
    Close();
    log = &logger;
    closeRequested = false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logger.Info(std::string("no display: ") + SDL_GetError() + kHeadlessHint);
        return false;
    }
    // Recorded at once so that each Close from here on balances this initialisation with one
    // SDL_QuitSubSystem, even if no window gets made.
    videoStarted = true;

    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both. The reset clears values left by earlier use.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Anti-aliasing is done in the renderer's own framebuffer so quality can change
    // while running; the window's buffer stays single-sampled.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width > 0 ? width : 1280,
                              height > 0 ? height : 720, flags);
    if (!window) {
        logger.Info(std::string("no display: ") + SDL_GetError() + kHeadlessHint);
        Close();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        logger.Info(std::string("no display: no OpenGL 3.3 core context: ") + SDL_GetError() + kHeadlessHint);
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    if (!HasRequiredGlVersion()) {
        // epoxy packs the version as ten times the major number plus the minor, so 21 is printed
        // as 2.1. The query needs the context made current above.
        const int version = epoxy_gl_version();
        logger.Info("no display: OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                    " is older than 3.3" + kHeadlessHint);
        Close();
        return false;
    }
    // Off by default: frame timing belongs to the game loop, and tests must not wait
    // for a display refresh.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void Window::Close() {
    if (context) {
        DropFences();
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }
}

bool Window::PollEvent(SDL_Event& event) {
    if (!videoStarted || SDL_PollEvent(&event) == 0) return false;
    if (event.type == SDL_QUIT) closeRequested = true;
    // The id is compared so that closing some other SDL window in the process does not end the
    // game.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE && window &&
        event.window.windowID == SDL_GetWindowID(window)) {
        closeRequested = true;
    }
    return true;
}

void Window::SwapBuffers() {
    if (!window) return;
    SDL_GL_SwapWindow(window);
    if (!context) return;
    // Wait for the frame before last (it is usually long done), then mark this one.
    auto& slot = framesInFlight[nextFrameSlot];
    // The two slots alternate: frame 0 fills slot 0, frame 1 fills slot 1, and frame 2 finds frame
    // 0's fence in slot 0 and waits for it. A slot is null for the first two swaps.
    if (slot) {
        auto fence = static_cast<GLsync>(slot);
        // The flush bit makes sure the fence has been submitted, since waiting on an unsent one
        // could run to the timeout. The result is ignored: after a second the loop carries on
        // regardless.
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);  // 1 s at most
        glDeleteSync(fence);
    }
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    nextFrameSlot ^= 1;
}

// Slots are cleared as well as deleted, so a reopened window never waits on a fence from the old
// context. That also lets nextFrameSlot keep its value, as either slot may come first.
void Window::DropFences() {
    for (void*& slot : framesInFlight) {
        if (slot) glDeleteSync(static_cast<GLsync>(slot));
        slot = nullptr;
    }
}

glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 size(0);
    if (window) SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    return size;
}

glm::ivec2 Window::WindowSize() const {
    glm::ivec2 size(0);
    if (window) SDL_GetWindowSize(window, &size.x, &size.y);
    return size;
}

bool Window::SetFullscreen(bool fullscreen) {
    if (!window) return false;
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        if (log) log->Info(std::string("window: cannot change full screen: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Window::IsFullscreen() const {
    return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool Window::SetVsync(bool on) {
    if (!context) return false;
    // Adaptive sync (−1) first when turning it on: it tears rather than stalls on a late frame.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return true;
    // Reached when turning sync off, or when the driver refuses the adaptive mode and ordinary
    // sync is tried instead.
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

}  // namespace racer
