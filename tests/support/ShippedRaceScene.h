#pragma once
// The game's build order from the data folder in the test's own process, every component
// registered, the engine on the simulated clock, ready to load the race scene: for the tests
// that drive the race as it ships. A test sets what it needs (the saved circuit, the log's
// listener or capture, whether the engine draws) before Load().
#include <memory>
#include <optional>
#include <string>

#include "app/Registration.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "state/SceneTable.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {

struct ShippedRaceScene : EngineFixture {
    ComponentRegistry registry;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<BuildOrder> order;

    /// `opponents`: the field `racer --opponents` would race, or the scene's own.
    explicit ShippedRaceScene(std::optional<int> opponents = std::nullopt) {
        // A race logs much: each test keeps what it needs (a capture, a listener), or nothing.
        log.EndCapture();
        RegisterAllComponents(registry, opponents);
        loader = std::make_unique<SceneLoader>(registry, log, RACER_DATA_DIR);
        order = std::make_unique<BuildOrder>(*loader, log);
        order->Load(std::string(RACER_DATA_DIR) + "/build.json");
        engine.SetSceneProvider(order.get());
    }
    ShippedRaceScene(const ShippedRaceScene&) = delete;
    ShippedRaceScene& operator=(const ShippedRaceScene&) = delete;

    /// Loads the race scene and runs its first frame; true if the race is the active scene.
    bool Load() {
        engine.LoadScene(kRaceSceneIndex);
        engine.RunFrame();
        return engine.ActiveSceneName() == kRaceSceneName;
    }
};

}  // namespace racer::test
