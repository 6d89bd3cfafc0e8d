// The circuit selection's carousel, what it stores, and how it shows the records.
#include <gtest/gtest.h>

#include <vector>

#include "menus/LevelSelection.h"
#include "platform/ui/Widgets.h"
#include "state/SavedStateKeys.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// Builds a scene with one LevelSelection wired to previews and three labels. The raw pointers do
// not own their objects; they are gathered before the scene is moved into Activate and stay in use
// afterwards. Values a test wants present at the start go into the store between construction and
// Start.
struct SelectionScene {
    test::EngineFixture f;
    LevelSelection* selection = nullptr;
    std::vector<SceneObject*> previews;
    Label* difficulty = nullptr;
    Label* lap = nullptr;
    Label* race = nullptr;

    explicit SelectionScene(int previewCount = 3) {
        auto s = f.NewScene("LevelSelection", 3);
        selection = &s->CreateObject("LevelSelect").AddComponent<LevelSelection>();
        for (int i = 0; i < previewCount; ++i) previews.push_back(&s->CreateObject("Preview" + std::to_string(i + 1)));
        difficulty = &s->CreateObject("Difficulty").AddComponent<Label>();
        lap = &s->CreateObject("BestLap").AddComponent<Label>();
        race = &s->CreateObject("BestRace").AddComponent<Label>();
        selection->levels = previews;
        selection->difficultyText = difficulty;
        selection->bestLapTimeText = lap;
        selection->bestRaceTimeText = race;
        f.Activate(std::move(s));
    }
    void Start() { f.engine.RunFrames(1); }
    // Gives the zero-based index of the single active preview, or -2 when none or several are
    // active. With only the second of three active the result is 1.
    int Shown() const {
        int shown = -1, count = 0;
        for (size_t i = 0; i < previews.size(); ++i)
            if (previews[i]->OwnActive()) {
                shown = static_cast<int>(i);
                ++count;
            }
        return count == 1 ? shown : -2;
    }
};

TEST(LevelSelection, OpensOnEasyAndStoresOneWhateverTheMenuStored) {
    SelectionScene s;
    // Written before Start, so the expected 1 below shows that opening the screen overwrites the
    // stored choice.
    s.f.store.SetInt(kLevelChosen, 3);  // as the main menu's play may leave it
    s.Start();
    EXPECT_EQ(s.difficulty->text, "Easy");
    EXPECT_EQ(s.f.store.GetInt(kLevelChosen), 1);
    EXPECT_EQ(s.Shown(), 0);
    EXPECT_EQ(s.lap->text, "00:00:00");
    EXPECT_EQ(s.race->text, "00:00:00");
}

TEST(LevelSelection, TheCarouselWrapsBothWays) {
    struct Step {
        bool next;
        const char* shown;
        int stored;
    };
    // Three steps forward go from Easy through Medium and Hard back to Easy; the first step back
    // then wraps to Hard, and the last one wraps again.
    const Step steps[] = {{true, "Medium", 2}, {true, "Hard", 3}, {true, "Easy", 1}, {false, "Hard", 3},
                          {false, "Medium", 2}, {false, "Easy", 1}, {false, "Hard", 3}};
    SelectionScene s;
    s.Start();
    int n = 0;
    for (const Step& step : steps) {
        if (step.next) s.selection->NextLevelChoice();
        else s.selection->PrevLevelChoice();
        EXPECT_EQ(s.difficulty->text, step.shown) << "step " << n;
        EXPECT_EQ(s.f.store.GetInt(kLevelChosen), step.stored) << "step " << n;
        // The stored number counts from 1 and the preview index from 0, so Hard is stored as 3 and
        // shown at index 2.
        EXPECT_EQ(s.Shown(), step.stored - 1) << "step " << n;
        ++n;
    }
    // Leaving after "Hard" leaves it stored.
    s.selection->ReturnToMainMenu();
    EXPECT_EQ(s.f.store.GetInt(kLevelChosen), 3);
}

TEST(LevelSelection, RecordsShownAsMinutesSecondsHundredths) {
    struct Case {
        float stored;
        const char* shown;
    } cases[] = {{0.0f, "00:00:00"},     {83.25f, "01:23:25"},  {125.5f, "02:05:50"},
                 {250.75f, "04:10:75"},  {3600.5f, "60:00:50"}, {6000.0f, "100:00:00"}};
    for (const Case& c : cases) {
        SelectionScene s;
        s.f.store.SetFloat(BestLapTimeKey(2), c.stored);
        s.f.store.SetFloat(BestRaceTimeKey(2), c.stored);
        // The first circuit gets a different lap time, so the label has to change from 00:01:00
        // when the choice moves to the second one.
        s.f.store.SetFloat(BestLapTimeKey(1), 1.0f);
        s.Start();
        EXPECT_EQ(s.lap->text, "00:01:00");
        s.selection->NextLevelChoice();
        EXPECT_EQ(s.lap->text, c.shown) << c.stored;
        EXPECT_EQ(s.race->text, c.shown) << c.stored;
    }
}

TEST(LevelSelection, MorePreviewsThanCircuitsAreHiddenFewerAreNotIndexedPast) {
    SelectionScene more(5);
    // Starts with all five previews active, so the test also covers hiding the two that have no
    // circuit.
    for (SceneObject* p : more.previews) p->SetActive(true);
    more.Start();
    EXPECT_EQ(more.Shown(), 0);
    // One step back from the first circuit must land on index 2, not on 4, the last preview.
    more.selection->PrevLevelChoice();
    EXPECT_EQ(more.Shown(), 2) << "the carousel uses the first three";

    SelectionScene fewer(1);
    fewer.Start();
    fewer.selection->NextLevelChoice();
    EXPECT_EQ(fewer.difficulty->text, "Medium");
    // The second circuit has no preview here, so the only one is hidden while the label still
    // changes, and the log names the short list.
    EXPECT_FALSE(fewer.previews[0]->OwnActive());
    EXPECT_TRUE(fewer.f.log.Contains("levels has 1 entries"));
}

}  // namespace
}  // namespace racer
