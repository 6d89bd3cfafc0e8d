// The race scene as the game ships it (data/scenes/race.json), loaded with every layer's
// components and generators, run headless on the simulated clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/InGameAds.h"
#include "ads/Registration.h"
#include "platform/audio/Registration.h"
#include "platform/effects/Registration.h"
#include "platform/input/Registration.h"
#include "platform/physics/Registration.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Widgets.h"
#include "race/CameraRegistration.h"
#include "race/CheckPosition.h"
#include "race/GameController.h"
#include "race/OnScreenDisplay.h"
#include "race/RaceController.h"
#include "race/Registration.h"
#include "race/circuits/CircuitBuilder.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/OpponentRegistration.h"
#include "vehicles/Registration.h"
#include "vehicles/cars/CarBuilder.h"
#include "vehicles/CarNumber.h"

namespace racer {
namespace {

struct ShippedRaceScene {
    test::EngineFixture f;
    ComponentRegistry registry;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<BuildOrder> order;

    ShippedRaceScene() {
        RegisterUiComponents(registry);
        RegisterAudioComponents(registry);
        RegisterPhysicsComponents(registry);
        RegisterEffectsComponents(registry);
        RegisterVehicleComponents(registry);
        RegisterOpponentComponents(registry);
        RegisterRaceComponents(registry);
        RegisterAdsComponents(registry);
        RegisterInputComponents(registry);
        RegisterCameraComponents(registry);
        RegisterCircuitGenerator(registry);
        RegisterCarGenerator(registry);
        loader = std::make_unique<SceneLoader>(registry, f.log, RACER_DATA_DIR);
        order = std::make_unique<BuildOrder>(*loader, f.log);
        order->Load(std::string(RACER_DATA_DIR) + "/build.json");
        f.engine.SetSceneProvider(order.get());
    }
    /// Loads the race scene as the level selection would; false if it did not load.
    bool Load() {
        f.engine.LoadScene(kRaceSceneIndex);
        f.engine.RunFrame();
        return f.engine.ActiveSceneName() == kRaceSceneName;
    }
    Scene& S() { return *f.engine.ActiveScene(); }
    template <typename T>
    T* Find() { return S().Find<T>(); }
};

// The scene changes go by build index + 1 and by name: the shipped build order must list the
// game's scene table exactly.
TEST(ShippedBuildOrder, ListsTheScenesOfTheSceneTableInOrder) {
    ShippedRaceScene r;
    ASSERT_EQ(r.order->SceneCount(), kSceneCount);
    for (int i = 0; i < kSceneCount; ++i) {
        EXPECT_EQ(r.order->NameOf(i), kSceneNames[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(r.order->IndexOf(kSceneNames[static_cast<std::size_t>(i)]), i);
    }
}

TEST(ShippedRaceScene, LoadsAndSetsUpTheChosenCircuitWithItsCarAndFiveOpponents) {
    ShippedRaceScene r;
    r.f.store.SetInt(kLevelChosen, 2);
    r.f.store.SetInt(kActiveCar, 4);
    r.f.store.SetInt(OwnedCarNumberKey(5), 1);  // bought: the race gives only an owned car
    ASSERT_TRUE(r.Load()) << ::testing::PrintToString(r.f.log.Lines());
    r.f.engine.RunFrame();  // the start steps

    auto* race = r.Find<RaceController>();
    ASSERT_NE(race, nullptr);
    EXPECT_FALSE(r.S().FindObject("Road1")->OwnActive());
    EXPECT_TRUE(r.S().FindObject("Road2")->OwnActive());
    EXPECT_FALSE(r.S().FindObject("Road3")->OwnActive());
    // The roads not raced on stay hidden and were never built: no opponents, no colliders.
    EXPECT_TRUE(r.S().FindObject("Road1")->Children().empty());
    EXPECT_TRUE(r.S().FindObject("Road3")->Children().empty());
    std::vector<SceneObject*> enemies;
    r.S().FindAllWithTag("Enemy", enemies);
    EXPECT_EQ(enemies.size(), 5u);
    ASSERT_NE(race->PlayerCar, nullptr);
    EXPECT_EQ(race->PlayerCar->Name(), "Comet");  // car index 4 in showroom order
    // Of the six templates only the raced one was built (to be copied); each keeps its number.
    const auto& templates = r.S().FindObject("PlayerCars")->Children();
    ASSERT_EQ(templates.size(), 6u);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        EXPECT_NE(templates[i]->GetComponent<CarNumber>(), nullptr) << i;
        EXPECT_EQ(templates[i]->Children().empty(), i != 4) << i;
    }
    EXPECT_EQ(race->PlayerCar->Children().size(), templates[4]->Children().size());
    EXPECT_NE(race->carController, nullptr);
    EXPECT_EQ(race->carAIControl.size(), 5u);
    EXPECT_NEAR(glm::distance(race->PlayerCar->Position(), r.S().FindObject("Road2/StartPoint")->Position()), 0.0f,
                0.5f);  // the car may have settled on its springs in the first frame

    auto* check = race->checkPosition;
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->totalCarsInRace, 6);
    EXPECT_FALSE(check->nodes.empty());
    EXPECT_NE(check->inGameAds, nullptr);
    auto* hud = r.Find<OnScreenDisplay>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->positionText->text, "<color=#FFD900>Pos:</color> 6/6");
    EXPECT_EQ(hud->lapDisplay->text, "Lap: 0/3");
    EXPECT_EQ(hud->bestLapTimeText->text, "00:00:00");
    // The arrow buttons are the default control set.
    EXPECT_FALSE(r.S().FindObject("Canvas/WheelControl")->OwnActive());
    EXPECT_TRUE(r.S().FindObject("Canvas/ArrowControl")->OwnActive());
    EXPECT_FALSE(r.S().FindObject("Canvas/PauseMenu")->OwnActive());
}

TEST(ShippedRaceScene, EveryButtonAndToggleReachesARegisteredOperation) {
    ShippedRaceScene r;
    ASSERT_TRUE(r.Load());
    std::vector<Button*> buttons;
    std::vector<Toggle*> toggles;
    r.S().FindAll(buttons, true);
    r.S().FindAll(toggles, true);
    int bound = 0;
    auto resolves = [](const UiAction& a) {
        if (!a.target) return false;
        for (const auto& c : a.target->Components())
            if (c->Type().name == a.component && c->Type().FindOperation(a.operation)) return true;
        return false;
    };
    for (Button* b : buttons)
        for (const UiAction& a : b->onClick) {
            EXPECT_TRUE(resolves(a)) << b->Object().Path() << " -> " << a.component << "." << a.operation;
            ++bound;
        }
    for (Toggle* t : toggles)
        for (const UiAction& a : t->onValueChanged) {
            EXPECT_TRUE(resolves(a)) << t->Object().Path() << " -> " << a.component << "." << a.operation;
            ++bound;
        }
    EXPECT_GT(bound, 0);
}

// The pause panel's quality toggles are a radio set: the stored level is the only one on, and
// a click on another level switches to it (the scene file has "High" on, and the panel is
// hidden while they are set).
TEST(ShippedRaceScene, TheStoredQualityIsTheOnlyToggleOnAndAClickPicksAnother) {
    for (int stored : {0, 1, 2}) {
        SCOPED_TRACE(stored);
        ShippedRaceScene r;
        r.f.store.SetInt(kQualitySettings, stored);
        ASSERT_TRUE(r.Load());
        r.f.engine.RunFrame();
        auto toggle = [&r](const char* name) { return r.S().FindObject(name)->GetComponent<Toggle>(); };
        Toggle* levels[3] = {toggle("Canvas/PauseMenu/QualityLow"), toggle("Canvas/PauseMenu/QualityMedium"),
                             toggle("Canvas/PauseMenu/QualityHigh")};
        for (int q = 0; q < 3; ++q) EXPECT_EQ(levels[q]->isOn, q == stored) << q;

        const int other = (stored + 1) % 3;
        r.Find<GameController>()->Pause();  // the toggles are on the pause panel
        r.f.engine.RunFrame();
        levels[other]->Click();
        for (int q = 0; q < 3; ++q) EXPECT_EQ(levels[q]->isOn, q == other) << q;
        EXPECT_EQ(r.f.store.GetInt(kQualitySettings), other);
        EXPECT_EQ(r.f.engine.Settings().qualityLevel, other);
    }
}

// Asked from the pause panel, the quit question holds the panel's buttons until it is answered.
TEST(ShippedRaceScene, WhileTheQuitQuestionIsOpenThePausePanelWaits) {
    ShippedRaceScene r;
    ASSERT_TRUE(r.Load());
    r.f.engine.RunFrame();
    auto button = [&r](const char* path) { return r.S().FindObject(path)->GetComponent<Button>(); };
    r.Find<GameController>()->Pause();
    r.f.engine.RunFrame();
    ASSERT_EQ(r.f.engine.Time().TimeScale(), 0.0f);

    button("Canvas/PauseMenu/Quit")->Click();
    r.f.engine.RunFrame();
    ASSERT_TRUE(r.S().FindObject("Canvas/QuitMenu")->OwnActive());
    button("Canvas/PauseMenu/Resume")->Click();
    r.f.engine.RunFrame();
    EXPECT_EQ(r.f.engine.Time().TimeScale(), 0.0f) << "still paused under the question";

    button("Canvas/QuitMenu/No")->Click();
    r.f.engine.RunFrame();
    EXPECT_FALSE(r.S().FindObject("Canvas/QuitMenu")->OwnActive());
    button("Canvas/PauseMenu/Resume")->Click();
    r.f.engine.RunFrame();
    EXPECT_GT(r.f.engine.Time().TimeScale(), 0.0f);
    EXPECT_FALSE(r.f.engine.QuitRequested());

    // Resuming another way (the HUD's pause button, as Escape presses it) answers "no".
    r.Find<GameController>()->Pause();
    r.f.engine.RunFrame();
    button("Canvas/PauseMenu/Quit")->Click();
    r.f.engine.RunFrame();
    button("Canvas/HUD/PauseButton")->Click();
    r.f.engine.RunFrame();
    EXPECT_GT(r.f.engine.Time().TimeScale(), 0.0f);
    EXPECT_FALSE(r.S().FindObject("Canvas/QuitMenu")->OwnActive());
    EXPECT_TRUE(r.S().FindObject("Canvas/PauseMenu")->GetComponent<WidgetGroup>()->interactable);
}

TEST(ShippedRaceScene, CountdownReleasesTheCarsAndTheEndPanelButtonsReachTheGameControl) {
    ShippedRaceScene r;
    r.f.store.SetInt(kLevelChosen, 3);
    ASSERT_TRUE(r.Load());
    auto* race = r.Find<RaceController>();
    auto* hud = r.Find<OnScreenDisplay>();
    ASSERT_TRUE(race && hud && race->carController);
    for (int i = 0; i < 400 && !race->carController->controlsEnabled; ++i) r.f.engine.RunFrame();
    EXPECT_TRUE(race->carController->controlsEnabled);
    EXPECT_EQ(hud->countDownText->text, "GO!");
    for (CarPropEngine* driver : race->carAIControl) EXPECT_TRUE(driver->controlsEnabled);

    // Finish the race by hand on the podium and use the panel's next-race button.
    race->checkPosition->position = 3;
    race->raceCompleted = true;
    race->EndRace();
    EXPECT_EQ(hud->endRaceGroup->alpha, 1.0f);
    EXPECT_TRUE(hud->endRaceGroup->interactable);
    r.S().FindObject("Canvas/EndRace/NextRace")->GetComponent<Button>()->Click();
    EXPECT_EQ(r.f.store.GetInt(kLevelChosen), 1);
    r.f.engine.RunFrame();
    EXPECT_EQ(r.f.engine.ActiveSceneName(), kRaceSceneName);
    EXPECT_TRUE(r.S().FindObject("Road1")->OwnActive());
    EXPECT_NE(r.S().FindObject("Road1/StartPoint"), nullptr);
    EXPECT_TRUE(r.S().FindObject("Road2")->Children().empty());
}

}  // namespace
}  // namespace racer
