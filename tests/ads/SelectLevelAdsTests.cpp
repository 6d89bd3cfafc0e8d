// The circuit selection's hooks against fake networks: the pending action runs when the
// advertisement closes, never when the player leaves from it, and never without a choice.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "ads/SelectLevelAds.h"
#include "platform/core/ComponentType.h"
#include "tests/ads/AdScreenFixture.h"

namespace racer {
namespace {

using test::AdScreenFixture;
using test::FakeLoad;

// Stands in for the circuit selection: counts its two screen operations in the test's record
// (which outlives the scene).
struct ActionRecord {
    // One count for each way off the screen, so a test sees both a wrong choice and one that runs
    // twice.
    int startRace = 0;
    int returnToMenu = 0;
};
class FakeLevelSelection final : public Component {
public:
    // Not owned. It has to be set before either operation runs, as both write through it
    // unchecked.
    ActionRecord* record = nullptr;
    void StartRace() { ++record->startRace; }
    void ReturnToMainMenu() { ++record->returnToMenu; }
};

// Runs once per program, because the type's record is shared by all the fixtures. The names given
// here are the ones the hooks look for.
void NameFakeSelection() {
    static bool done = [] {
        auto& type = ComponentTypeOf<FakeLevelSelection>();
        type.name = "LevelSelection";
        type.Operation("StartRace", &FakeLevelSelection::StartRace);
        type.Operation("ReturnToMainMenu", &FakeLevelSelection::ReturnToMainMenu);
        return true;
    }();
    (void)done;
}

template <typename Ads>
struct Selection : AdScreenFixture {
    Ads* ads = nullptr;
    ActionRecord actions;
    Selection() : AdScreenFixture("LevelSelection", kLevelSelectionSceneIndex) {
        NameFakeSelection();
        // The record is linked as soon as the fake exists, before any frame can call it.
        scene->CreateObject("Selection").AddComponent<FakeLevelSelection>().record = &actions;
        ads = &root->AddComponent<Ads>();
    }
    void Requested() {
        Begin();
        // Long enough for the 0.1 s wait, the request and the handling of whatever answer the
        // chosen mode gives.
        Run(0.2f);
    }
};

// Runs one table for both variants of the component. Each case presses a hook, compares the counts
// at once, then closes the advertisement if there was one and compares again. The difference
// between the two comparisons shows whether the action waited.
template <typename Ads>
void PendingActionRunsOnCloseNeverOnLeaving() {
    struct Case {
        const char* name;
        void (Ads::*hook)();
        bool loaded;
        bool leaveFirst;
        // Counts in the order race, menu. With an advertisement loaded, play gives {0, 0} at the
        // press and {1, 0} once it has closed; with none, both are {1, 0}.
        ActionRecord atPress, atEnd;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"play, nothing loaded: the race at once", &Ads::PlayButtonAd, false, false, {1, 0}, {1, 0}, {}},
        {"main menu, nothing loaded: at once", &Ads::MainMenuButtonAd, false, false, {0, 1}, {0, 1}, {}},
        {"play, loaded: the race when it closes", &Ads::PlayButtonAd, true, false, {0, 0}, {1, 0},
         {"HandleAdClosed event received"}},
        {"main menu, loaded: the menu when it closes", &Ads::MainMenuButtonAd, true, false, {0, 0}, {0, 1},
         {"HandleAdClosed event received"}},
        {"play, loaded, the player leaves first: still only on closing", &Ads::PlayButtonAd, true, true, {0, 0}, {1, 0},
         {"HandleAdLeavingApplication event received", "HandleAdClosed event received"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection<Ads> s;
        // Stall leaves the request unanswered, so the hook finds nothing loaded and has nothing to
        // wait for.
        s.adMob.mode = c.loaded ? FakeLoad::Fill : FakeLoad::Stall;
        s.Requested();
        (s.ads->*c.hook)();
        EXPECT_EQ(s.actions.startRace, c.atPress.startRace);
        EXPECT_EQ(s.actions.returnToMenu, c.atPress.returnToMenu);
        if (c.loaded) {
            ASSERT_EQ(s.adMob.Last()->shown, 1);
            if (c.leaveFirst) {
                s.adMob.Last()->PlayerLeaves();
                // The leaving event is queued, so without these frames the check below would pass
                // before its handler had run.
                s.RunFrames(2);
                EXPECT_EQ(s.actions.startRace, 0) << "leaving is no choice of a screen";
            }
            s.adMob.Last()->PlayerCloses();
            s.RunFrames(2);
        }
        EXPECT_EQ(s.actions.startRace, c.atEnd.startRace);
        EXPECT_EQ(s.actions.returnToMenu, c.atEnd.returnToMenu);
        // The cases with nothing loaded expect no lines at all: here the hooks act without logging
        // that an advertisement was missing.
        EXPECT_EQ(s.Lines(), c.lines);
        // Checked at compile time for the one variant it holds for; the other does ask Audience
        // Network.
        if constexpr (std::is_same_v<Ads, SelectLevelAdsNoFB>) EXPECT_TRUE(s.audienceNetwork.calls.empty());
    }
}

TEST(SelectLevelAds, ThePendingActionRunsOnCloseNeverOnLeaving) { PendingActionRunsOnCloseNeverOnLeaving<SelectLevelAds>(); }
TEST(SelectLevelAdsNoFB, ThePendingActionRunsOnCloseNeverOnLeaving) {
    PendingActionRunsOnCloseNeverOnLeaving<SelectLevelAdsNoFB>();
}

TEST(SelectLevelAdsNoFB, NeverAsksOrLogsAnythingOfAudienceNetwork) {
    Selection<SelectLevelAdsNoFB> s;
    // With AdMob failed and no second network to turn to, the hook must act at once, and the
    // failure itself leaves no line.
    s.adMob.mode = FakeLoad::Fail;
    s.Requested();
    s.ads->PlayButtonAd();
    EXPECT_EQ(s.actions.startRace, 1);
    EXPECT_TRUE(s.audienceNetwork.calls.empty());
    EXPECT_TRUE(s.Lines().empty());
}

// The Audience Network failure shows a loaded AdMob advertisement in its place, but the screen
// is left only by the player's choice, and that choice runs once.
TEST(SelectLevelAds, TheAudienceNetworkFailureNeverLeavesTheScreenWithoutTheChoice) {
    {
        SCOPED_TRACE("before any hook: the fallback's advertisement closes with no action");
        Selection<SelectLevelAds> s;
        s.adMob.mode = FakeLoad::Fill;
        s.audienceNetwork.mode = FakeLoad::Fail;
        // AdMob fills and Audience Network fails in this run, so the fallback shows the
        // advertisement before any hook has been pressed.
        s.Requested();
        ASSERT_EQ(s.adMob.Last()->shown, 1);
        s.adMob.Last()->PlayerCloses();
        s.RunFrames(2);
        // Closing normally runs the pending action. With no hook pressed there is none, so neither
        // count may move.
        EXPECT_EQ(s.actions.startRace, 0);
        EXPECT_TRUE(s.StillOnScreen());
        s.ads->MainMenuButtonAd();  // used: the choice runs at once
        EXPECT_EQ(s.actions.returnToMenu, 1);
        EXPECT_EQ(s.Lines(), (std::vector<std::string>{"Interstitial ad failed to load with error: No fill",
                                                       "HandleAdClosed event received"}));
    }
    {
        SCOPED_TRACE("while a hook's advertisement is up: the action once, on its closing");
        Selection<SelectLevelAds> s;
        s.adMob.mode = FakeLoad::Fill;
        // Audience Network is given no mode here, so its request stays open and the test can fail
        // it later, while AdMob's advertisement is up.
        s.Requested();
        s.ads->MainMenuButtonAd();
        ASSERT_EQ(s.adMob.Last()->shown, 1);
        s.audienceNetwork.Last()->FailLoading("Timeout");
        s.RunFrames(2);
        // The late failure finds AdMob's advertisement already used. It must not take that as a
        // reason to run the waiting action early, or closing would run it a second time.
        EXPECT_EQ(s.actions.returnToMenu, 0);
        s.adMob.Last()->PlayerCloses();
        s.RunFrames(2);
        EXPECT_EQ(s.actions.returnToMenu, 1);
        EXPECT_EQ(s.actions.startRace, 0);
        EXPECT_EQ(s.Lines(), (std::vector<std::string>{"Interstitial ad failed to load with error: Timeout",
                                                       "HandleAdClosed event received"}));
    }
    {
        SCOPED_TRACE("nothing loaded: the failure only logs");
        Selection<SelectLevelAds> s;
        s.audienceNetwork.mode = FakeLoad::Fail;
        s.Requested();
        // Neither network has anything to show, and the failure must not stand in for the player's
        // choice.
        EXPECT_EQ(s.actions.startRace + s.actions.returnToMenu, 0);
    }
}

TEST(SelectLevelAds, ShowInterstitialShowsAudienceNetworkAndActsWhenItCloses) {
    Selection<SelectLevelAds> s;
    s.audienceNetwork.mode = FakeLoad::Fill;
    s.Requested();
    s.ads->ShowInterstitial();
    EXPECT_EQ(s.audienceNetwork.Last()->shown, 1);
    // The action waits while the advertisement is up, as it does with the hooks.
    EXPECT_EQ(s.actions.startRace, 0);
    s.audienceNetwork.Last()->PlayerCloses();
    s.RunFrames(2);
    EXPECT_EQ(s.actions.startRace, 1) << "playGame is true on every visit until a hook sets it";
    // AdMob was given no advertisement in this test, so the count goes from 1 to 2 without any
    // closing.
    s.ads->ShowInterstitial();  // nothing loaded any more: AdMob's form, which acts at once
    EXPECT_EQ(s.actions.startRace, 2);
    // The last line comes from the second call, which found Audience Network's advertisement used.
    EXPECT_EQ(s.Lines(), (std::vector<std::string>{"Interstitial ad loaded.", "Interstitial ad did close.",
                                                   "Interstitial Ad not loaded!"}));
}

}  // namespace
}  // namespace racer
