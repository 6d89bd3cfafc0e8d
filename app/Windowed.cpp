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
#include <memory>
#include <thread>

#include "app/DataFolder.h"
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

int RunInWindow(Window& window, const Options& o, BuildOrder& order, Logger& log, Store& store, int firstScene) {
    Renderer renderer;
    if (!renderer.Init(log)) return 1;  // the renderer said why
    Overlay2D overlay;
    overlay.Init(log, DataFolderFont(order.DataDir()));  // without it the widgets are not drawn; it said why

    const bool recording = !o.screenshot.empty();
    const long frameLimit = o.frames ? *o.frames : (recording ? kDefaultScreenshotFrames : 0);
    SteadyClock steady;
    SimulatedClock simulated;
    Clock& clock = recording ? static_cast<Clock&>(simulated) : static_cast<Clock&>(steady);

    Engine engine(log, store, clock);
    if (o.debugDraw) engine.Settings().debugDraw = engine.Settings().debugDrawChoice = o.debugDraw;
    engine.SetSceneProvider(&order);
    auto prepared = order.Prepare(firstScene);
    auto scene = prepared ? order.Build(engine, firstScene, prepared) : nullptr;
    if (!scene) {
        log.Info("racer: the first scene failed to load");
        return 1;
    }

    AudioOutput audio;
    audio.Open(log);  // no device: one line, and the game plays on silently
    RunObservers observers(o, engine, log);
    SceneDrawer drawer(renderer, log);
    WidgetDrawer widgets(overlay);
    WindowInput input(window, log);
    WindowSounds sounds;
    engine.SetFrameRenderer([&](Scene& s) {
        const glm::ivec2 size = window.DrawableSize();
        drawer.Draw(s, size);
        widgets.Draw(s, size, window.SafeArea());
    });

    engine.SetActiveScene(std::move(scene));
    observers.SceneStarted();
    sounds.SceneStarted(*engine.ActiveScene());
    const bool vsync = !recording && window.SetVsync(true);

    long frames = 0;
    const Scene* lastScene = engine.ActiveScene();
    int exitCode = 0;
    while (!engine.QuitRequested() && !observers.Finished() && !window.CloseRequested()) {
        if (frameLimit && frames >= frameLimit) break;
        if (o.maxSeconds && engine.Time().RealTime() >= *o.maxSeconds) break;
        const auto frameStart = std::chrono::steady_clock::now();

        SDL_Event event;
        while (window.PollEvent(event)) input.HandleEvent(event, engine);
        input.BeforeFrame(engine, engine.Time().RealDelta());
        engine.RunFrame();
        ++frames;

        // Read back before the swap: afterwards the back buffer's content is undefined.
        if (recording && frames == frameLimit) {
            const glm::ivec2 size = window.DrawableSize();
            if (!WriteScreenshotPng(o.screenshot, size.x, size.y, log))
                exitCode = 1;
            else
                log.Info("racer: wrote " + o.screenshot + " after " + std::to_string(frames) + " frames");
        }
        window.SwapBuffers();

        if (engine.ActiveScene() != lastScene) {
            lastScene = engine.ActiveScene();
            input.SceneChanged();
            drawer.ForgetScene();
            widgets.ForgetScene();
            observers.SceneStarted();
            if (lastScene) sounds.SceneStarted(*engine.ActiveScene());
        }
        sounds.Update();
        audio.Update(engine);
        observers.AfterFrame();

        if (!vsync && !recording) {
            const auto spent = std::chrono::steady_clock::now() - frameStart;
            if (spent < kShortestFrame) std::this_thread::sleep_for(kShortestFrame - spent);
        }
    }
    engine.SetFrameRenderer(nullptr);
    if (recording && frames < frameLimit) {
        log.Info("racer: the run ended after " + std::to_string(frames) + " of " + std::to_string(frameLimit) +
                 " frames; no screenshot written to " + o.screenshot);
        exitCode = 1;
    }
    if (exitCode == 0) exitCode = observers.ExitCode();
    return exitCode;
}

}  // namespace

int RunWindowed(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene) {
    Window window;
    // Without a display this is the one line the run writes about it.
    if (!window.Open("Racer", options.windowWidth, options.windowHeight, log)) return 1;
    const auto& inset = options.safeArea;
    window.SetSafeArea(UiInsets{float(inset[0]), float(inset[1]), float(inset[2]), float(inset[3])});
    KeepLoadedLibraries();
    const int code = RunInWindow(window, options, order, log, store, firstScene);
    window.Close();
    return code;
}

}  // namespace racer
