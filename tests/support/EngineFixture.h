#pragma once
// A running engine on the simulated clock with an in-memory store and a captured log, for
// tests that build small scenes in code.
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/store/MemoryStore.h"

namespace racer::test {

struct EngineFixture {
    Logger log;
    MemoryStore store;
    SimulatedClock clock{1.0f / 60.0f};
    Engine engine{log, store, clock};

    EngineFixture() {
        log.SetEchoToStderr(false);
        log.BeginCapture();
    }
    /// A fresh scene, not yet active: fill it, then Activate().
    std::unique_ptr<Scene> NewScene(std::string name = "Test", int index = 0) {
        return std::make_unique<Scene>(engine, std::move(name), index);
    }
    Scene& Activate(std::unique_ptr<Scene> scene) {
        Scene& ref = *scene;
        engine.SetActiveScene(std::move(scene));
        return ref;
    }
};

}  // namespace racer::test
