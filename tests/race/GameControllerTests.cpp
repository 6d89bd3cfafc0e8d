/*
 * Drives the game controller through the two scenes it serves: the race scene from
 * RaceSceneFixture and a small main menu built here by MainMenuScene. In the race it holds the
 * cars during a countdown of eight scaled seconds, sets the race pace, toggles the pause and
 * reloads scenes. In the menu it shows and stores the options and asks before quitting. Starting
 * values go into the store and the engine settings before Begin(), because the start step reads
 * them. Scene loads and time scale changes are checked a frame after the call that asks for them.
 */
#include <gtest/gtest.h>

#include <string>

#include "race/MainMenuPanel.h"
#include "state/SavedStateKeys.h"
#include "tests/race/RaceSceneFixture.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;
using test::RecordingSceneProvider;

TEST(GameControllerRace, StartAppliesTheOptionsAndHoldsThePlayerDuringTheCountdown) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 2});
    r.f.store.SetInt(kQualitySettings, 0);
    r.f.store.SetInt(kSoundStatus, 0);
    r.f.engine.MutableTime().SetTimeScale(0.02f);  // as the previous race left it
    // The template has its controls switched on, so the false expected on the player's car below
    // has to come from the start step and not from the copied value.
    r.carTemplates[0]->GetComponent<CarController>()->controlsEnabled = true;
    r.opponents[0][0]->GetComponent<CarPropEngine>()->controlsEnabled = true;  // editor value
    r.Begin();
    r.Run(1);

    EXPECT_EQ(r.f.engine.Settings().qualityLevel, 0);
    EXPECT_TRUE(r.f.engine.Settings().audioPaused);
    EXPECT_EQ(r.f.store.GetInt(kControlsSelected), 1);  // the default is stored back
    EXPECT_FALSE(r.carController->controlsEnabled);
    EXPECT_TRUE(r.Driver(0, 0)->controlsEnabled) << "opponents keep their editor value until the release";
    EXPECT_FALSE(r.Driver(0, 1)->controlsEnabled);
    EXPECT_EQ(r.game->carAIControl.size(), 2u);
    EXPECT_EQ(r.game->carInPossession, 1);
    // The pace of 1.75 is checked after a second frame, which also shows that the 0.02 left in the
    // engine is replaced.
    r.Run(1);
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 1.75f);
}

TEST(GameControllerRace, TheReleaseAfterEightScaledSecondsRepeatsEverySecondFrame) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 1});
    r.Begin();
    r.Run(1);
    WidgetGroup* buttons = r.game->controlButtons;
    ASSERT_NE(buttons, nullptr);
    // Locked by hand after the start step, so the unlocked state checked below can only come from
    // the release.
    buttons->interactable = false;  // "as set in the scene"

    r.RunCountdown();
    // The tolerance is two frames of scaled time, 2 * 1.75 / 60 or about 0.06 s, because the
    // release runs on every second frame.
    EXPECT_NEAR(r.f.engine.Time().GameTime(), 8.0f, 2.0f * 1.75f / 60.0f);
    EXPECT_TRUE(buttons->interactable);
    EXPECT_TRUE(r.Driver(0, 0)->controlsEnabled);
    EXPECT_EQ(r.game->startRaceCountDown, 0.0f);

    // Switched off by someone else, the controls come back within two frames, again and again.
    for (int i = 0; i < 3; ++i) {
        r.carController->controlsEnabled = false;
        r.Driver(0, 0)->controlsEnabled = false;
        // Two frames are the shortest run that is certain to contain a release, whichever of the
        // two it falls on.
        r.Run(2);
        EXPECT_TRUE(r.carController->controlsEnabled);
        EXPECT_TRUE(r.Driver(0, 0)->controlsEnabled);
    }
}

TEST(GameControllerRace, PauseShowsThePanelStopsTimeAndTakesTheControlsResumeHidesIt) {
    RaceSceneFixture r;
    r.Begin();
    r.RunCountdown();
    r.game->Pause();
    r.Run(1);
    EXPECT_TRUE(r.pauseMenu->OwnActive());
    EXPECT_TRUE(r.pauseBG->OwnActive());
    EXPECT_FALSE(r.game->controlButtons->interactable);
    EXPECT_FALSE(r.carController->controlsEnabled);
    EXPECT_EQ(r.f.engine.Time().TimeScale(), 0.0f);

    // Pause() is a toggle: the same call that opened the panel closes it and brings the time scale
    // back to 1.75.
    r.game->Pause();
    r.Run(1);
    EXPECT_FALSE(r.pauseMenu->OwnActive());
    EXPECT_FALSE(r.pauseBG->OwnActive());
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 1.75f);
    r.Run(2);
    EXPECT_TRUE(r.carController->controlsEnabled);  // back at the next release
}

// Kept as the race was tuned: a pause after the end leaves time stopped when resumed.
TEST(GameControllerRace, PauseAfterTheEndLeavesTheTimeScaleAtZero) {
    RaceSceneFixture r;
    r.Begin();
    r.Run(1);
    // EndRace() is called directly here, so the flag that the last crossing would set is set by
    // hand.
    r.race->raceCompleted = true;
    r.race->EndRace();
    r.Run(1);
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 0.02f);
    r.game->Pause();
    r.Run(1);
    // The pause replaces the slow motion of 0.02 with 0, and the resume below does not restore
    // either 0.02 or 1.75.
    EXPECT_EQ(r.f.engine.Time().TimeScale(), 0.0f);
    r.game->Pause();
    r.Run(1);
    EXPECT_FALSE(r.pauseMenu->OwnActive());
    EXPECT_EQ(r.f.engine.Time().TimeScale(), 0.0f);
}

// One row: the circuit number in the store before the race and the number expected there after
// StartRace().
struct NextRaceCase {
    int stored;  // -1 = absent
    int next;
};

class GameControllerNextRace : public ::testing::TestWithParam<NextRaceCase> {};

TEST_P(GameControllerNextRace, AdvancesTheCircuitAndReloadsTheRaceScene) {
    const NextRaceCase c = GetParam();
    RaceSceneFixture r;
    // A negative value leaves the key unwritten, which is how the row with -1 tests an absent
    // circuit rather than a bad one.
    if (c.stored >= 0) r.f.store.SetInt(kLevelChosen, c.stored);
    r.Begin();
    r.Run(1);
    r.game->StartRace();
    EXPECT_EQ(r.f.store.GetInt(kLevelChosen), c.next);
    // The load takes effect in the next frame. Comparing the whole list of built scenes also
    // catches a scene that is loaded twice.
    r.Run(1);
    EXPECT_EQ(r.scenes.built, (std::vector<int>{kRaceSceneIndex}));
    EXPECT_EQ(r.f.engine.ActiveSceneIndex(), kRaceSceneIndex);
}

// The circuits run 1, 2, 3 and back to 1. The values 0 and 99 lie outside that range and count as
// circuit 1, so they lead to 2 just as an absent key does.
INSTANTIATE_TEST_SUITE_P(Cases, GameControllerNextRace,
                         ::testing::Values(NextRaceCase{1, 2}, NextRaceCase{2, 3}, NextRaceCase{3, 1},
                                           // Nothing usable stored: circuit 1 was raced, so 2 is next.
                                           NextRaceCase{-1, 2}, NextRaceCase{0, 2}, NextRaceCase{99, 2}));

TEST(GameControllerRace, RestartReloadsTheSameCircuitAndMainMenuLoadsItByName) {
    {
        RaceSceneFixture r;
        r.f.store.SetInt(kLevelChosen, 2);
        r.Begin();
        r.Run(1);
        r.game->RestartRace();
        EXPECT_EQ(r.f.engine.ActiveSceneName(), kRaceSceneName) << "the rest of the frame runs in the old scene";
        r.Run(1);
        EXPECT_EQ(r.scenes.built, (std::vector<int>{kRaceSceneIndex}));
        EXPECT_EQ(r.f.store.GetInt(kLevelChosen), 2);
    }
    {
        RaceSceneFixture r;
        r.Begin();
        r.Run(1);
        r.game->ReturnToMainMenu();
        r.Run(1);
        EXPECT_EQ(r.f.engine.ActiveSceneName(), kMainMenuSceneName);
        EXPECT_EQ(r.scenes.built, (std::vector<int>{kMainMenuSceneIndex}));
    }
}

TEST(GameControllerRace, QuitAsksForConfirmationWithThePanelAndQuitsAtOnceWithoutOne) {
    {
        RaceSceneFixture r;
        r.Begin();
        r.Run(1);
        r.game->QuitGame();
        EXPECT_TRUE(r.quitMenu->OwnActive());
        EXPECT_FALSE(r.f.engine.QuitRequested());
        // Cancelling first and asking again shows that a cancelled question leaves nothing behind
        // that would block the later confirmation.
        r.game->QuitCancel();
        EXPECT_FALSE(r.quitMenu->OwnActive());
        r.game->QuitGame();
        r.game->QuitConfirm();
        EXPECT_TRUE(r.f.engine.QuitRequested());
    }
    {
        RaceSceneFixture r;
        // Cleared before Begin(), so the controller starts without a panel. QuitGame() then has
        // nothing to show and requests the quit itself.
        r.game->quitMenu = nullptr;
        r.Begin();
        r.Run(1);
        r.game->QuitGame();
        EXPECT_TRUE(r.f.engine.QuitRequested());
    }
}

// The main menu's controller, as far as GameController sees it.
struct FakeMainMenu final : Component, MainMenuPanel {
    // Filled in by MainMenuScene with the main panel; GameController locks this group while the
    // quit question is open.
    WidgetGroup* group = nullptr;
    WidgetGroup* MainMenuGroup() const override { return group; }
};

// The main menu counterpart of RaceSceneFixture: a scene with the controller, the wallet, six
// toggles and a quit panel, wired as the controller expects. The constructor only builds the
// scene, so a test can still change the store and the settings before Begin() activates it.
struct MainMenuScene {
    test::EngineFixture f;
    RecordingSceneProvider scenes;
    // Created through f, which therefore has to be declared above it, as members are initialised
    // in the order of their declaration.
    std::unique_ptr<Scene> owned = f.NewScene(std::string(kMainMenuSceneName), kMainMenuSceneIndex);
    GameController* game = nullptr;
    Toggle *sound = nullptr, *low = nullptr, *med = nullptr, *hi = nullptr, *wheel = nullptr, *arrow = nullptr;
    WidgetGroup* mainPanel = nullptr;
    SceneObject* quit = nullptr;
    int handlerCalls = 0;  // counted through a toggle's scene action

    // Adds to an int that belongs to the MainMenuScene, so that the count can be read without
    // looking the component up in the scene.
    struct CallCounter final : Component {
        int* calls = nullptr;
        void Count() { ++*calls; }
    };

    MainMenuScene() {
        f.engine.SetSceneProvider(&scenes);
        Scene& s = *owned;
        SceneObject& menu = s.CreateObject("Menu");
        game = &menu.AddComponent<GameController>();
        menu.AddComponent<PlayerWealth>();
        auto& fake = menu.AddComponent<FakeMainMenu>();
        mainPanel = &menu.CreateChild("MainPanel").AddComponent<WidgetGroup>();
        fake.group = mainPanel;
        auto& counter = menu.AddComponent<CallCounter>();
        counter.calls = &handlerCalls;
        ComponentTypeOf<CallCounter>().name = "CallCounter";
        // The type record is shared by the scenes that the tests build one after another. It is
        // emptied first so that Count is registered once and does not pile up.
        ComponentTypeOf<CallCounter>().operations.clear();
        ComponentTypeOf<CallCounter>().Operation("Count", &CallCounter::Count);
        auto toggle = [&](const char* name) {
            Toggle& t = menu.CreateChild(name).AddComponent<Toggle>();
            // The toggles name their target by component and operation, so these strings have to
            // match the name and the operation registered above.
            t.onValueChanged.push_back(UiAction{&menu, "CallCounter", "Count"});
            return &t;
        };
        sound = toggle("Sound");
        low = toggle("Low");
        med = toggle("Medium");
        hi = toggle("High");
        wheel = toggle("Wheel");
        arrow = toggle("Arrow");
        quit = &menu.CreateChild("Quit");
        // Hidden from the start, so that an active panel in a test proves that QuitGame() showed
        // it.
        quit->SetActive(false);
        game->soundToggle = sound;
        game->lowQualityToggle = low;
        game->medQualityToggle = med;
        game->hiQualityToggle = hi;
        game->wheelControlToggle = wheel;
        game->arrowControlToggle = arrow;
        game->quitMenu = quit;
    }
    // Hands the scene over and runs the first frame, so the start step is done on return. It can
    // be called once per fixture, because owned is empty afterwards.
    void Begin() {
        f.Activate(std::move(owned));
        f.engine.RunFrame();
    }
};

TEST(GameControllerMainMenu, StartShowsTheStoredOptionsWithoutRunningTheHandlers) {
    MainMenuScene m;
    m.f.store.SetInt(kQualitySettings, 1);
    m.f.store.SetInt(kControlsSelected, 0);
    m.f.store.SetInt(kSoundStatus, 1);
    // The opposite of the stored sound status, so the start step has to switch the audio back on
    // for the check below to hold.
    m.f.engine.Settings().audioPaused = true;
    m.Begin();
    EXPECT_TRUE(m.med->isOn);
    EXPECT_FALSE(m.hi->isOn);
    EXPECT_TRUE(m.wheel->isOn);
    EXPECT_FALSE(m.arrow->isOn);
    EXPECT_TRUE(m.sound->isOn);
    EXPECT_FALSE(m.f.engine.Settings().audioPaused);
    EXPECT_EQ(m.f.engine.Settings().qualityLevel, 1);
    EXPECT_EQ(m.handlerCalls, 0);
    // No countdown, no pace in the main menu.
    m.f.engine.RunFrames(30);
    EXPECT_EQ(m.game->startRaceCountDown, 8.0f);
    EXPECT_EQ(m.f.engine.Time().TimeScale(), 1.0f);
}

TEST(GameControllerMainMenu, OptionHandlersApplyAndStoreTheChoice) {
    MainMenuScene m;
    m.Begin();
    EXPECT_TRUE(m.sound->isOn);

    m.game->SoundOption();
    EXPECT_TRUE(m.f.engine.Settings().audioPaused);
    EXPECT_FALSE(m.sound->isOn);
    EXPECT_EQ(m.f.store.GetInt(kSoundStatus), 0);
    m.game->SoundOption();
    EXPECT_FALSE(m.f.engine.Settings().audioPaused);
    EXPECT_EQ(m.f.store.GetInt(kSoundStatus), 1);

    // Changed without notification, so the quality handler runs only through the direct call
    // below.
    m.hi->SetIsOnWithoutNotify(false);
    m.low->SetIsOnWithoutNotify(true);
    m.game->ChangeQualitySettings();
    EXPECT_EQ(m.f.engine.Settings().qualityLevel, 0);
    EXPECT_EQ(m.f.store.GetInt(kQualitySettings), 0);
    // Low is still on from the step before, so low and medium are both on here and 1 is stored.
    m.med->SetIsOnWithoutNotify(true);  // several on: the last of low, medium, high wins
    m.game->ChangeQualitySettings();
    EXPECT_EQ(m.f.store.GetInt(kQualitySettings), 1);

    m.arrow->SetIsOnWithoutNotify(false);
    m.wheel->SetIsOnWithoutNotify(true);
    m.game->ChangeControlMethod();
    EXPECT_EQ(m.f.store.GetInt(kControlsSelected), 0);
    // SoundOption() has also moved the sound toggle twice by now, and a count of zero shows that
    // it did so without notifying.
    EXPECT_EQ(m.handlerCalls, 0);
}

TEST(GameControllerMainMenu, PlayAdvancesTheCircuitAndOpensTheLevelSelection) {
    MainMenuScene m;
    m.f.store.SetInt(kLevelChosen, 3);
    m.Begin();
    m.game->StartRace();
    EXPECT_EQ(m.f.store.GetInt(kLevelChosen), 1);
    // From the menu the same StartRace() leads to the level selection scene and not to the race
    // scene, again one frame after the call.
    m.f.engine.RunFrame();
    EXPECT_EQ(m.scenes.built, (std::vector<int>{kLevelSelectionSceneIndex}));
}

TEST(GameControllerMainMenu, QuitConfirmationLocksTheMainPanelUntilCancelled) {
    MainMenuScene m;
    m.Begin();
    m.game->QuitGame();
    EXPECT_FALSE(m.mainPanel->interactable);
    EXPECT_TRUE(m.quit->OwnActive());
    EXPECT_FALSE(m.f.engine.QuitRequested());
    m.game->QuitCancel();
    EXPECT_TRUE(m.mainPanel->interactable);
    EXPECT_FALSE(m.quit->OwnActive());
}

TEST(GameControllerMainMenu, AStoredQualityOutsideThePresetsFallsBackToHighWithOneLine) {
    MainMenuScene m;
    m.f.store.SetInt(kQualitySettings, 7);
    // Differs from both the stored 7 and the fallback 2, so the expected 2 cannot be a value that
    // was simply left in place.
    m.f.engine.Settings().qualityLevel = 1;
    m.Begin();
    EXPECT_EQ(m.f.engine.Settings().qualityLevel, 2);
    EXPECT_TRUE(m.hi->isOn);
    EXPECT_TRUE(m.f.log.Contains("\"QualitySettings\" 7"));
}

}  // namespace
}  // namespace racer
