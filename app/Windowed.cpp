// The game in a window: the engine on the steady clock, the scene drawer, the widgets, the sound
// output and the window's input, frame after frame until the window closes or the game quits.
//
// With --screenshot the run is a recording rather than play: frames advance a fixed 1/60 s of
// simulated time (so the picture shows the same moment on any machine, however slowly software
// GL draws), and after the last frame (--frames, 120 if not given) the frame is written as a PNG.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "app/DataFolder.h"
#include "app/RunLoop.h"
#include "app/RunObservers.h"
#include "app/WindowInput.h"
#include "app/WindowSounds.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/WidgetDrawer.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneLoader.h"

namespace racer {

namespace {

constexpr long kDefaultScreenshotFrames = 120;
// Without vsync a frame takes at least this long, so a light scene does not spin a core.
constexpr auto kShortestFrame = std::chrono::microseconds(1000000 / 240);

// Keeps every library loaded so far (the GL driver among them) for the rest of the process.
// SDL unloads the driver when the window closes; unloading it just before exit gains nothing,
// and a loaded driver keeps its name in leak reports, so the sanitizer build can tell the
// driver's own leftovers from the game's.
void KeepLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
            return 0;
        },
        nullptr);
}

// The window's side of the run loop: steady clock (simulated while recording), the scene and
// widget drawers, the window's input, the sound device.
class WindowFrontEnd final : public FrontEnd {
public:
    WindowFrontEnd(Window& window, const Options& o, Renderer& renderer, Overlay2D& overlay, Logger& log)
        : window(window),
          options(o),
          log(log),
          recording(!o.screenshot.empty()),
          frameLimit(o.frames ? *o.frames : (recording ? kDefaultScreenshotFrames : 0)),
          drawer(renderer, log),
          widgets(overlay),
          input(window, log) {}

    Clock& FrameClock() override { return recording ? static_cast<Clock&>(simulated) : static_cast<Clock&>(steady); }
    // A recording shows the same moment on any machine, scene switches included.
    bool WaitsForBackgroundLoads() const override { return recording; }
    std::optional<long> FrameLimit() const override {
        return frameLimit ? std::optional<long>(frameLimit) : std::nullopt;
    }
    float TimeLimit() const override {
        return options.maxSeconds ? *options.maxSeconds : std::numeric_limits<float>::infinity();
    }
    void Attach(Engine& engine) override {
        if (options.debugDraw) engine.Settings().debugDraw = engine.Settings().debugDrawChoice = options.debugDraw;
        audio.Open(log);  // no device: one line, and the game plays on silently
        engine.SetFrameRenderer([this](Scene& s) {
            const glm::ivec2 size = window.DrawableSize();
            drawer.Draw(s, size);
            widgets.Draw(s, size, window.SafeArea());
        });
        vsync = !recording && window.SetVsync(true);
    }
    void SceneChanged(Scene& scene) override {
        input.SceneChanged();
        drawer.ForgetScene();
        widgets.ForgetScene();
        sounds.SceneStarted(scene);
    }
    bool KeepRunning() const override { return !window.CloseRequested(); }
    void BeforeFrame(Engine& engine) override {
        frameStart = std::chrono::steady_clock::now();
        SDL_Event event;
        while (window.PollEvent(event)) input.HandleEvent(event, engine);
        input.BeforeFrame(engine, engine.Time().RealDelta());
    }
    void AfterFrame(Engine& engine, long frames) override {
        // Read back before the swap: afterwards the back buffer's content is undefined.
        if (recording && frames == frameLimit) {
            const glm::ivec2 size = window.DrawableSize();
            if (!WriteScreenshotPng(options.screenshot, size.x, size.y, log))
                exitCode = 1;
            else
                log.Info("racer: wrote " + options.screenshot + " after " + std::to_string(frames) + " frames");
        }
        window.SwapBuffers();
        sounds.Update();
        audio.Update(engine);
        if (!vsync && !recording) {
            const auto spent = std::chrono::steady_clock::now() - frameStart;
            if (spent < kShortestFrame) std::this_thread::sleep_for(kShortestFrame - spent);
        }
    }
    int Finish(Engine& engine, RunObservers& observers, long frames, double) override {
        engine.SetFrameRenderer(nullptr);
        audio.Close();  // before the scenes go: the device's callback plays their sources
        if (recording && frames < frameLimit) {
            log.Info("racer: the run ended after " + std::to_string(frames) + " of " + std::to_string(frameLimit) +
                     " frames; no screenshot written to " + options.screenshot);
            exitCode = 1;
        }
        if (exitCode == 0) exitCode = observers.ExitCode();
        return exitCode;
    }

private:
    Window& window;
    const Options& options;
    Logger& log;
    const bool recording;
    const long frameLimit;
    SteadyClock steady;
    SimulatedClock simulated;
    AudioOutput audio;
    SceneDrawer drawer;
    WidgetDrawer widgets;
    WindowInput input;
    WindowSounds sounds;
    bool vsync = false;
    int exitCode = 0;
    std::chrono::steady_clock::time_point frameStart;
};

int RunInWindow(Window& window, const Options& o, BuildOrder& order, Logger& log, Store& store, int firstScene,
                const GameSettings& settings) {
    Renderer renderer;
    if (!renderer.Init(log)) return 1;  // the renderer said why
    Overlay2D overlay;
    overlay.Init(log, DataFolderFont(order.DataDir()));  // without it the widgets are not drawn; it said why
    WindowFrontEnd front(window, o, renderer, overlay, log);
    return RunGame(o, order, log, store, firstScene, front, settings);
}

}  // namespace

int RunWindowed(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene,
                const GameSettings& settings) {
    Window window;
    // Without a display this is the one line the run writes about it.
    if (!window.Open("Racer", options.windowWidth, options.windowHeight, log)) return 1;
    const auto& inset = options.safeArea;
    window.SetSafeArea(UiInsets{float(inset[0]), float(inset[1]), float(inset[2]), float(inset[3])});
    KeepLoadedLibraries();
    const int code = RunInWindow(window, options, order, log, store, firstScene, settings);
    window.Close();
    return code;
}

}  // namespace racer
