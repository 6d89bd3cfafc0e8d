#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>

namespace racer {

Engine::Engine(Logger& log, Store& store, Clock& clock) : log(log), store(store), clock(clock) {}

Engine::~Engine() {
    // Workers still building use the provider and this engine: wait for them first.
    SetSceneProvider(nullptr);
    if (active) active->End();
    active.reset();
    retired.clear();
}

void Engine::SetSceneProvider(SceneProvider* provider) {
    if (provider != scenes) {
        AbandonBackgroundLoad();
        for (auto& build : abandonedBuilds)
            if (build.valid()) build.wait();
        abandonedBuilds.clear();
    }
    scenes = provider;
}

void Engine::AddFrameService(FrameService& service) {
    if (std::find(services.begin(), services.end(), &service) != services.end()) return;
    services.push_back(&service);
}

void Engine::RemoveFrameService(FrameService& service) {
    auto it = std::find(services.begin(), services.end(), &service);
    if (it == services.end()) return;
    if (pollingServices) *it = nullptr;
    else services.erase(it);
}

int Engine::AddSceneChangedListener(std::function<void(Scene& scene)> listener) {
    const int id = nextListenerId++;
    sceneListeners.push_back(SceneListener{id, std::move(listener)});
    return id;
}

void Engine::RemoveSceneChangedListener(int id) {
    std::erase_if(sceneListeners, [id](const SceneListener& l) { return l.id == id; });
}

void Engine::SetActiveScene(std::unique_ptr<Scene> scene) { SwitchTo(std::move(scene)); }

void Engine::SwitchTo(std::unique_ptr<Scene> scene) {
    if (active) {
        active->End();
        retired.push_back(std::move(active));
    }
    active = std::move(scene);
    fixedAccumulator = 0.0;
    scaleSetsAtSwitch = time.timeScaleSets;
    if (!active) return;
    active->Begin();
    // A listener may add or remove listeners: call the ones there were at the switch.
    const auto listeners = sceneListeners;
    for (const SceneListener& l : listeners) l.call(*active);
}

void Engine::LoadScene(int index) {
    if (!scenes || index < 0 || index >= scenes->SceneCount()) {
        log.Info("scene load: no scene with build index " + std::to_string(index));
        return;
    }
    pendingLoad = index;
}

void Engine::LoadScene(std::string_view sceneName) {
    const int index = scenes ? scenes->IndexOf(sceneName) : -1;
    if (index < 0) {
        log.Info("scene load: no scene named \"" + std::string(sceneName) + "\"");
        return;
    }
    pendingLoad = index;
}

std::shared_ptr<SceneLoadOperation> Engine::LoadSceneInBackground(int index) {
    if (backgroundLoad && !backgroundLoad->done) return backgroundLoad;
    auto op = std::make_shared<SceneLoadOperation>();
    op->index = index;
    op->requestedFrame = time.FrameCount();
    if (!scenes || index < 0 || index >= scenes->SceneCount()) {
        log.Info("scene load: no scene with build index " + std::to_string(index));
        op->failed = true;
        op->done = true;
        return op;
    }
    backgroundLoad = op;
    SceneProvider* provider = scenes;
    op->building = std::async(std::launch::async, [this, provider, index]() -> std::unique_ptr<Scene> {
        auto prepared = provider->Prepare(index);
        return prepared ? provider->Build(*this, index, std::move(prepared)) : nullptr;
    });
    return op;
}

std::shared_ptr<SceneLoadOperation> Engine::LoadSceneInBackground(std::string_view sceneName) {
    const int index = scenes ? scenes->IndexOf(sceneName) : -1;
    if (index < 0) {
        log.Info("scene load: no scene named \"" + std::string(sceneName) + "\"");
        auto op = std::make_shared<SceneLoadOperation>();
        op->failed = true;
        op->done = true;
        return op;
    }
    return LoadSceneInBackground(index);
}

void Engine::PollBackgroundLoad(bool wait) {
    std::erase_if(abandonedBuilds, [](const std::future<std::unique_ptr<Scene>>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    SceneLoadOperation* op = backgroundLoad.get();
    if (!op || op->done || op->prepared) return;
    if (!wait && op->building.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    op->scene = op->building.get();
    op->prepared = true;
}

void Engine::AbandonBackgroundLoad() {
    if (!backgroundLoad || backgroundLoad->done) return;
    SceneLoadOperation& op = *backgroundLoad;
    if (op.building.valid()) abandonedBuilds.push_back(std::move(op.building));
    op.scene.reset();
    op.done = true;
    op.failed = true;
}

void Engine::ApplyPendingLoad() {
    // Deterministic runs wait here, in the frame that asked, so the switch below falls on the
    // next frame's end however long the worker takes.
    PollBackgroundLoad(waitForBackgroundLoads);
    // A background load switches once it is prepared and at least one frame after the request.
    if (backgroundLoad && !backgroundLoad->done && backgroundLoad->prepared &&
        time.FrameCount() > backgroundLoad->requestedFrame && pendingLoad < 0) {
        auto op = backgroundLoad;
        std::unique_ptr<Scene> next = std::move(op->scene);
        op->done = true;
        if (next) SwitchTo(std::move(next));
        else {
            op->failed = true;
            log.Info("scene load: scene " + std::to_string(op->index) + " failed to load; staying in " +
                     ActiveSceneName());
        }
        return;
    }
    if (pendingLoad < 0) return;
    const int index = pendingLoad;
    pendingLoad = -1;
    auto prepared = scenes->Prepare(index);
    std::unique_ptr<Scene> next = prepared ? scenes->Build(*this, index, prepared) : nullptr;
    if (!next) {
        log.Info("scene load: scene " + std::to_string(index) + " failed to load; staying in " +
                 ActiveSceneName());
        return;
    }
    // A background load still under way was asked for from the scene being left: it must not
    // switch over the scene loaded now, a frame later.
    if (backgroundLoad && !backgroundLoad->done) {
        const int gaveWay = backgroundLoad->index;
        AbandonBackgroundLoad();
        log.Info("scene load: the background load of scene " + std::to_string(gaveWay) + " gave way to scene " +
                 std::to_string(index));
    }
    SwitchTo(std::move(next));
}

void Engine::RunFrame(float realSeconds) {
    retired.clear();
    if (realSeconds < 0.0f) realSeconds = 0.0f;
    ++time.frameCount;
    time.realDelta = realSeconds;
    time.realTime += realSeconds;
    // A new scene's starts run inside its first frame, after this: that frame advances at normal
    // speed rather than at the scale the old scene left (the end of a race leaves 0.02, a pause 0),
    // unless the scale was set since the switch. So a restart runs exactly as a fresh launch.
    const bool firstFrameOfScene = active && scaleSetsAtSwitch >= 0;
    const float scale = firstFrameOfScene && scaleSetsAtSwitch == time.timeScaleSets ? 1.0f : time.timeScale;
    scaleSetsAtSwitch = -1;
    const float gameDelta = std::min(realSeconds * scale, kMaxFrameGameSeconds);
    time.gameDelta = gameDelta;
    time.gameTime += gameDelta;

    pollingServices = true;
    for (std::size_t i = 0; i < services.size(); ++i)
        if (services[i]) services[i]->PollFrame();
    pollingServices = false;
    std::erase(services, nullptr);
    mainThread.RunPending();

    if (active) {
        // Fixed steps catch up with the game time the frame advanced, at most a few per frame.
        fixedAccumulator += gameDelta;
        const double step = time.fixedDelta;
        int steps = 0;
        while (fixedAccumulator + 1e-9 >= step && steps < kMaxFixedStepsPerFrame) {
            time.inFixedStep = true;
            ++time.fixedStepCount;
            active->RunFixedStep();
            time.inFixedStep = false;
            if (time.fixedStepCount == 1) firstFixedStepEnd = std::chrono::system_clock::now();
            fixedAccumulator -= step;
            ++steps;
            if (!active) break;
        }
        if (steps == kMaxFixedStepsPerFrame && fixedAccumulator > step) fixedAccumulator = step;
        time.fixedStepFraction = static_cast<float>(std::clamp(fixedAccumulator / step, 0.0, 1.0));

        active->RunFrame();
        active->RunLateFrame();
        if (frameRenderer) frameRenderer(*active);
        active->Routines().RunEndOfFramePass();
    }
    ApplyPendingLoad();
}

void Engine::RunFor(float realSeconds) {
    const double end = time.realTime + realSeconds;
    while (time.realTime + 1e-9 < end && !quitRequested) RunFrame();
}

}  // namespace racer
