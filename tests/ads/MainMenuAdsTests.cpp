// The main menu's hooks against fake networks: the action every time, at most one
// advertisement of each network per visit, Audience Network asked first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/MainMenuAds.h"
#include "platform/core/ComponentType.h"
#include "race/GameController.h"
#include "tests/ads/AdScreenFixture.h"

namespace racer {
namespace {

using test::AdScreenFixture;
using test::FakeLoad;

// Stands in for the menus' controller: the hooks reach it by its registered type name.
class FakeMainMenuController final : public Component {
public:
    int optionsOpened = 0;
    void OptionsMenuOpen() { ++optionsOpened; }
};

// The type's record is shared by the whole test program, so the static initialiser fills it once,
// however many fixtures are built. Filling it per fixture would register the operation again each
// time.
void NameFakeController() {
    static bool done = [] {
        ComponentTypeOf<FakeMainMenuController>().name = "MainMenuController";
        ComponentTypeOf<FakeMainMenuController>().Operation("OptionsMenuOpen", &FakeMainMenuController::OptionsMenuOpen);
        return true;
    }();
    (void)done;
}

// Ads is the component under test, so the variant without Audience Network runs in exactly the
// same scene.
template <typename Ads>
struct MainMenu : AdScreenFixture {
    Ads* ads = nullptr;
    GameController* game = nullptr;
    FakeMainMenuController* menu = nullptr;
    SceneObject* quitPanel = nullptr;
    MainMenu() : AdScreenFixture(std::string(kMainMenuSceneName), kMainMenuSceneIndex) {
        NameFakeController();
        game = &root->AddComponent<GameController>();
        quitPanel = &scene->CreateObject("QuitPanel");
        // The panel starts hidden, so finding it active later proves that the quit hook opened it.
        quitPanel->SetActive(false);
        game->quitMenu = quitPanel;
        menu = &scene->CreateObject("Menu").AddComponent<FakeMainMenuController>();
        ads = &root->AddComponent<Ads>();
    }
    /// Past the 0.1 s wait: both requests made, their answers handled.
    void Requested() {
        Begin();
        // The wait before the request is 0.1 s; the other 0.1 s leaves frames for the answers to
        // be handled.
        Run(0.2f);
    }
};

TEST(MainMenuAds, WithBothLoadedTheOptionsButtonShowsAudienceNetworkThenAdMobThenNoneAndOpensEveryTime) {
    MainMenu<MainMenuAds> m;
    m.adMob.mode = FakeLoad::Fill;
    m.audienceNetwork.mode = FakeLoad::Fill;
    m.Requested();
    ASSERT_TRUE(m.ads->isLoaded);

    struct Press {
        int adMobShown, audienceShown;
    };
    // These are running totals, not counts per press: {0, 1} is Audience Network's turn, {1, 1}
    // adds AdMob, and the third press adds nothing.
    const Press presses[] = {{0, 1}, {1, 1}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("press " + std::to_string(i + 1));
        m.ads->OptionsButtonAd();
        EXPECT_EQ(m.menu->optionsOpened, i + 1) << "the panel opens in the same step";
        EXPECT_EQ(m.adMob.Last()->shown, presses[i].adMobShown);
        EXPECT_EQ(m.audienceNetwork.Last()->shown, presses[i].audienceShown);
        m.RunFrames(1);
        // The advertisement just shown is closed before the next press, so each press starts with
        // none on the screen.
        if (i == 0) {
            m.audienceNetwork.Last()->Impression();
            m.audienceNetwork.Last()->PlayerCloses();
        } else if (i == 1) {
            m.adMob.Last()->PlayerCloses();
        }
        // The events above are only queued; these frames run their handlers before the next press.
        m.RunFrames(2);
    }
    // "Interstitial Ad not loaded!" speaks of Audience Network: it is missing for the first press
    // and logged by the second, although AdMob still has one to show, and by the third.
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"Interstitial ad loaded.", "Interstitial ad logged impression.",
                                                   "Interstitial ad did close.", "Interstitial Ad not loaded!",
                                                   "HandleAdClosed event received", "Interstitial Ad not loaded!"}));
    EXPECT_TRUE(m.audienceNetwork.Last()->disposed);
    EXPECT_TRUE(m.adMob.Last()->destroyed);
}

TEST(MainMenuAds, PlayAndQuitPerformTheirActionInTheSameStepAsTheAdvertisement) {
    MainMenu<MainMenuAds> m;
    m.adMob.mode = FakeLoad::Fill;
    m.audienceNetwork.mode = FakeLoad::Fill;
    m.Requested();
    m.ads->QuitButtonAd();
    // Checked before any frame runs, so the panel cannot have waited for the advertisement to
    // close.
    EXPECT_TRUE(m.quitPanel->OwnActive());
    EXPECT_EQ(m.audienceNetwork.Last()->shown, 1);

    m.ads->PlayButtonAd();  // Audience Network used: AdMob's turn
    EXPECT_EQ(m.adMob.Last()->shown, 1);
    m.RunFrames(1);
    EXPECT_EQ(m.scenes.built, (std::vector<int>{kLevelSelectionSceneIndex})) << "the scene change does not wait";
}

TEST(MainMenuAds, NothingLoadedYetTheHookLogsAndStillActs) {
    MainMenu<MainMenuAds> m;
    m.Begin();
    m.RunFrames(1);  // within the first 0.1 s: no request yet
    m.ads->OptionsButtonAd();
    EXPECT_EQ(m.menu->optionsOpened, 1);
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"Interstitial Ad not loaded!"}));
    EXPECT_TRUE(m.adMob.calls.empty());
}

TEST(MainMenuAds, AnAudienceNetworkFailureAfterAdMobLoadedShowsAdMobAtOnce) {
    MainMenu<MainMenuAds> m;
    m.adMob.mode = FakeLoad::Fill;
    m.audienceNetwork.mode = FakeLoad::Fail;
    m.audienceNetwork.failMessage = "Invalid placement";
    // Both answers come in this run. AdMob's has to be handled first, since the failure handler
    // can show only what is already loaded.
    m.Requested();
    EXPECT_EQ(m.adMob.Last()->shown, 1) << "without any button";
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"Interstitial ad failed to load with error: Invalid placement"}));
    m.ads->OptionsButtonAd();
    // The fallback has used AdMob's advertisement, so the button shows none, yet the options still
    // open.
    EXPECT_EQ(m.adMob.Last()->shown, 1);
    EXPECT_EQ(m.menu->optionsOpened, 1);
}

TEST(MainMenuAdsNoFB, ShowsAdMobOnceAndLogsNothingAskingForAudienceNetworkNever) {
    MainMenu<MainMenuAdsNoFB> m;
    m.adMob.mode = FakeLoad::Fill;
    m.Requested();
    m.ads->OptionsButtonAd();
    // The options button took the only advertisement, so quitting has to work without one.
    m.ads->QuitButtonAd();
    EXPECT_EQ(m.adMob.Last()->shown, 1);
    EXPECT_EQ(m.menu->optionsOpened, 1);
    EXPECT_TRUE(m.quitPanel->OwnActive());
    // Leaving through the advertisement is logged but opens nothing.
    m.adMob.Last()->PlayerLeaves();
    m.RunFrames(2);
    // Unlike the variant with both networks, the second hook logs no "not loaded" line when its
    // advertisement is used up.
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"HandleAdLeavingApplication event received"}));
    EXPECT_TRUE(m.audienceNetwork.calls.empty());
    m.ads->PlayButtonAd();
    m.RunFrames(1);
    EXPECT_EQ(m.scenes.built, (std::vector<int>{kLevelSelectionSceneIndex}));
}

}  // namespace
}  // namespace racer
