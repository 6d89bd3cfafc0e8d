// The menu scenes as the game ships them (data/scenes/mainmenu.json, levelselection.json),
// loaded with every layer's components: the objects acceptance runs press, the one car list
// behind both the showroom and the race, and the previews' cars lapping their circuits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Registration.h"
#include "menus/CarPossessionStatus.h"
#include "menus/CarSelection.h"
#include "menus/LevelSelection.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Widgets.h"
#include "race/RaceController.h"
#include "state/SceneTable.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/AICar.h"
#include "vehicles/CarNumber.h"
#include "vehicles/cars/CarSpec.h"

namespace racer {
namespace {

// Members are destroyed in reverse order, so keep this one: order is built from loader, and loader
// from registry and the fixture's log, and each must outlive what was built from it.
struct ShippedScenes {
    test::EngineFixture f;
    ComponentRegistry registry;
    std::unique_ptr<SceneLoader> loader;
    std::unique_ptr<BuildOrder> order;

    ShippedScenes() {
        RegisterAllComponents(registry);
        loader = std::make_unique<SceneLoader>(registry, f.log, RACER_DATA_DIR);
        order = std::make_unique<BuildOrder>(*loader, f.log);
        order->Load(std::string(RACER_DATA_DIR) + "/build.json");
        // The engine gets a plain pointer; this struct stays the owner of the build order.
        f.engine.SetSceneProvider(order.get());
    }
    bool Load(int index) {
        f.engine.LoadScene(index);
        f.engine.RunFrame();  // the load lands at the end of this frame
        f.engine.RunFrame();  // and the new scene starts in this one
        return f.engine.ActiveSceneIndex() == index;
    }
    // Dereferences the active scene, so call it only after a Load that succeeded. Objects found
    // through it belong to that scene, so look them up again after another Load.
    Scene& S() { return *f.engine.ActiveScene(); }
};

TEST(ShippedMenus, EveryObjectAScriptPressesOrReadsIsThere) {
    ShippedScenes s;
    ASSERT_TRUE(s.Load(kMainMenuSceneIndex)) << s.f.log.Lines().back();
    // The conditional turns a missing object into a null component, so a renamed path fails with
    // its name in the message and the loop goes on to the others.
    for (const char* path :
         {"Canvas/MainMenu/Play", "Canvas/MainMenu/Options", "Canvas/MainMenu/Showroom", "Canvas/MainMenu/Quit",
          "Canvas/Options/Close", "Canvas/QuitMenu/Yes", "Canvas/QuitMenu/No", "Canvas/CarSelection/PrevCar",
          "Canvas/CarSelection/NextCar", "Canvas/CarSelection/BuyCar", "Canvas/CarSelection/Back"})
        EXPECT_NE(s.S().FindObject(path) ? s.S().FindObject(path)->GetComponent<Button>() : nullptr, nullptr) << path;
    for (const char* path : {"Canvas/MainMenu/MusicToggle", "Canvas/MainMenu/SoundToggle", "Canvas/Options/Sound",
                             "Canvas/Options/QualityLow", "Canvas/Options/QualityMedium", "Canvas/Options/QualityHigh",
                             "Canvas/Options/ControlsWheel", "Canvas/Options/ControlsArrows"})
        EXPECT_NE(s.S().FindObject(path) ? s.S().FindObject(path)->GetComponent<Toggle>() : nullptr, nullptr) << path;
    for (const char* path : {"Canvas/MainMenu/Credits", "Canvas/CarSelection/Price"})
        EXPECT_NE(s.S().FindObject(path) ? s.S().FindObject(path)->GetComponent<Label>() : nullptr, nullptr) << path;
    EXPECT_EQ(s.S().FindObject("Canvas/MainMenu/Credits")->GetComponent<Label>()->text, "5000 cr");
    // Every menu button says its click (sound on) and does its one screen operation.
    std::vector<Button*> buttons;
    s.S().FindAll(buttons, true);
    for (const Button* b : buttons) EXPECT_EQ(b->onClick.size(), 2u) << b->Object().Path();

    ASSERT_TRUE(s.Load(kLevelSelectionSceneIndex));
    for (const char* path : {"Canvas/LevelSelection/Prev", "Canvas/LevelSelection/Next", "Canvas/LevelSelection/Play",
                             "Canvas/LevelSelection/MainMenu"})
        EXPECT_NE(s.S().FindObject(path) ? s.S().FindObject(path)->GetComponent<Button>() : nullptr, nullptr) << path;
    for (const char* path : {"Canvas/LevelSelection/Difficulty", "Canvas/LevelSelection/BestLap", "Canvas/LevelSelection/BestRace"})
        EXPECT_NE(s.S().FindObject(path) ? s.S().FindObject(path)->GetComponent<Label>() : nullptr, nullptr) << path;
}

TEST(ShippedMenus, TheShowroomListsTheRaceTemplatesCarsInTheSameOrderWithTheirFilesFigures) {
    ShippedScenes s;
    // The list read straight from the data files is the reference; the race templates and the
    // showroom are both compared with it.
    const auto cars = LoadCarList(RACER_DATA_DIR, s.f.log);
    ASSERT_TRUE(cars);
    ASSERT_TRUE(s.Load(kRaceSceneIndex));
    // Copied out as plain numbers because the next Load replaces the scene these templates live
    // in. A template without a CarNumber gives -1 rather than being skipped, which keeps the later
    // positions aligned with the list.
    std::vector<int> raceNumbers;
    for (const SceneObject* t : s.S().Find<RaceController>()->playerCars)
        raceNumbers.push_back(t->GetComponent<CarNumber>() ? t->GetComponent<CarNumber>()->carNumber : -1);

    ASSERT_TRUE(s.Load(kMainMenuSceneIndex));
    const CarSelection* selection = nullptr;
    std::vector<CarSelection*> all;
    s.S().FindAll(all, true);
    ASSERT_EQ(all.size(), 1u);
    selection = all[0];
    // Equal sizes are asserted before the loop, which uses one index for all three lists.
    ASSERT_EQ(selection->allCars.size(), cars->size());
    ASSERT_EQ(raceNumbers.size(), cars->size());
    for (size_t i = 0; i < cars->size(); ++i) {
        const auto* status = selection->allCars[i]->GetComponent<CarPossessionStatus>();
        const auto* stats = selection->allCars[i]->GetComponent<CarStats>();
        ASSERT_NE(status, nullptr);
        ASSERT_NE(stats, nullptr);
        // Compared position by position, so two swapped cars fail even when both lists hold the
        // same set.
        EXPECT_EQ(status->carNumber, (*cars)[i].carNumber) << i;
        EXPECT_EQ(raceNumbers[i], (*cars)[i].carNumber) << i;
        EXPECT_EQ(status->carValue, (*cars)[i].price) << i;
        EXPECT_EQ(stats->speed, (*cars)[i].ratings.speed) << i;
        EXPECT_FALSE(selection->allCars[i]->OwnActive()) << "shown one at a time by the showroom";
    }
    // The checks above only compare the lists with each other and would pass if all were reordered
    // alike; this one fixes which car comes first.
    EXPECT_EQ((*cars)[0].carNumber, 1);
}

// Steps through the previews and counts how often the car's current path index changes. More
// changes than the path has points means it went all the way round and on past its starting point.
TEST(ShippedMenus, EachPreviewsCarLapsItsOwnCircuit) {
    ShippedScenes s;
    ASSERT_TRUE(s.Load(kLevelSelectionSceneIndex));
    LevelSelection* selection = s.S().Find<LevelSelection>();
    ASSERT_NE(selection, nullptr);
    for (int circuit = 0; circuit < 3; ++circuit) {
        // The first circuit is already on show after loading, so only the later ones need a step.
        // The frame that follows runs before the new preview's car is looked up.
        if (circuit > 0) selection->NextLevelChoice();
        s.f.engine.RunFrame();
        AICar* car = s.S().Find<AICar>();
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(car->Object().Parent(), selection->levels[static_cast<size_t>(circuit)]) << "only the preview shown drives";
        // Guards the lap count below: on an empty or tiny path a handful of index changes would
        // pass for a lap.
        ASSERT_GT(car->path.size(), 5u);
        int passed = 0, last = car->currentPathObj;
        // The frame bound is 60 * 240 = 14400, four minutes at 60 frames a second, so a stuck car
        // ends the loop instead of hanging the test. With a path of 10 points the loop stops early
        // once passed reaches 11.
        for (int frame = 0; frame < 60 * 240 && passed <= static_cast<int>(car->path.size()); ++frame) {
            s.f.engine.RunFrame();
            // Wrapping from the last point to the first counts like any other change. Two points
            // passed within one frame count once, so the total can fall short but never overstates
            // progress.
            if (car->currentPathObj != last) ++passed;
            last = car->currentPathObj;
        }
        EXPECT_GT(passed, static_cast<int>(car->path.size())) << "circuit " << circuit + 1 << ": a whole lap in 4 minutes";
    }
}

}  // namespace
}  // namespace racer
