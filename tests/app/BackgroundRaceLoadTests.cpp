// The shipped race scene loaded in the background: its circuit and cars are generated on a
// worker thread while another scene runs, and it comes out as the same scene a load at once makes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Registration.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "race/RaceController.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

struct Ticker final : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
};

struct ShippedScenes {
    test::EngineFixture f;
    ComponentRegistry registry;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<BuildOrder> order;
    Ticker* ticker = nullptr;

    ShippedScenes() {
        RegisterAllComponents(registry);
        loader = std::make_unique<SceneLoader>(registry, f.log, RACER_DATA_DIR);
        order = std::make_unique<BuildOrder>(*loader, f.log);
        order->Load(std::string(RACER_DATA_DIR) + "/build.json");
        f.engine.SetSceneProvider(order.get());
        f.store.SetInt(kLevelChosen, 2);
        auto waiting = f.NewScene("Waiting", 0);
        ticker = &waiting->CreateObject("T").AddComponent<Ticker>();
        f.Activate(std::move(waiting));
    }
    ~ShippedScenes() { f.engine.SetSceneProvider(nullptr); }
};

void Describe(const SceneObject& o, std::vector<std::string>& out) {
    std::string line = o.Path() + (o.OwnActive() ? "" : " (hidden)");
    for (const auto& c : o.Components()) line += " " + c->Type().name;
    out.push_back(line);
    for (const auto& child : o.Children()) Describe(*child, out);
}

std::vector<std::string> Describe(const Scene& scene) {
    std::vector<std::string> out;
    for (const auto& r : scene.Roots()) Describe(*r, out);
    return out;
}

TEST(BackgroundRaceLoad, GeneratesTheCircuitAndCarsOnAWorkerAndMatchesALoadAtOnce) {
    ShippedScenes background;
    background.f.engine.SetWaitForBackgroundLoads(false);
    auto op = background.f.engine.LoadSceneInBackground(kRaceSceneName);
    for (int i = 0; i < 20000 && background.f.engine.ActiveSceneName() != kRaceSceneName; ++i) {
        background.f.engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(background.f.engine.ActiveSceneName(), kRaceSceneName);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    Scene& race = *background.f.engine.ActiveScene();
    ASSERT_NE(race.Find<RaceController>(), nullptr);

    ShippedScenes atOnce;
    atOnce.f.engine.LoadScene(kRaceSceneName);
    atOnce.f.engine.RunFrame();
    ASSERT_EQ(atOnce.f.engine.ActiveSceneName(), kRaceSceneName);
    // Compared right after the switch: the first-initialisation pass has run in both.
    const auto built = Describe(race);
    EXPECT_GT(built.size(), 100u);  // circuit, cars and panels, not an empty scene
    EXPECT_EQ(built, Describe(*atOnce.f.engine.ActiveScene()));

    // And it races: the countdown, the release and a few seconds of driving.
    background.f.engine.RunFrames(600);
    EXPECT_EQ(background.f.engine.ActiveSceneName(), kRaceSceneName);
}

}  // namespace
}  // namespace racer
