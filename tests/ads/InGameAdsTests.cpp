/*
 * Runs the race scene's advertisement component through simulated races, first with an
 * interstitial the test hands over itself, then with both networks faked so that the request's
 * timing and the fallback can be seen. The fixtures add the component to their root object and
 * give the engine its networks before Begin, so the start steps already find them. Frames then
 * carry the countdown, the trigger crossings, the button hooks and the network answers. The checks
 * read three things together: the race's own state, how often an advertisement was shown, and the
 * captured log or scene loads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/InGameAds.h"
#include "ads/Registration.h"
#include "platform/scene/ComponentRegistry.h"
#include "race/Registration.h"
#include "state/SavedStateKeys.h"
#include "tests/ads/FakeAdNetworks.h"
#include "tests/race/RaceSceneFixture.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

// An AdMob interstitial that is loaded until shown, and notes what the race looked like then.
class FakeInterstitial final : public AdMobInterstitialAd {
public:
    // The race is kept by reference and read in Show, so the fixture has to outlive every call to
    // it.
    FakeInterstitial(MainThreadQueue& queue, const RaceSceneFixture& r) : AdMobInterstitialAd(queue), r(r) {}
    void LoadAd(const AdRequest&) override {}
    void Destroy() override { loaded = false; }
    bool IsLoaded() const override { return loaded; }
    // Showing uses the load up, so a caller that asks IsLoaded first cannot show it twice. The
    // HUD's flag is copied here because after the step nothing else tells whether the
    // advertisement or the end of the race came first.
    void Show() override {
        ++shown;
        loaded = false;
        raceEndedWhenShown = r.hud->raceEnded;
    }
    bool loaded = true;
    int shown = 0;
    bool raceEndedWhenShown = false;

private:
    const RaceSceneFixture& r;
};

// Hands out the test's interstitial when the race requests one (none before LoadAd).
class HandingAdMob final : public AdMobClient {
public:
    void Initialize(const std::string&) override {}
    // Each request gets the same object, so its shown count covers the whole test.
    std::shared_ptr<AdMobInterstitialAd> CreateInterstitial(const std::string&) override { return next; }
    std::shared_ptr<AdMobInterstitialAd> next;
};

struct AdsRace : RaceSceneFixture {
    InGameAds* ads = nullptr;
    HandingAdMob adMob;
    explicit AdsRace(const RaceOptions& o = {}) : RaceSceneFixture(o) {
        ads = &root->AddComponent<InGameAds>();
        // The second network is null: these tests run with AdMob alone.
        f.engine.SetAdNetworks(&adMob, nullptr);
    }
    /// A loaded interstitial, given to the race now and at its request.
    std::shared_ptr<FakeInterstitial> LoadAd() {
        auto ad = std::make_shared<FakeInterstitial>(f.engine.MainThread(), *this);
        // Both places are needed. The field serves a hook called before or after the request, and
        // next makes a request still to come return this same object instead of putting null in
        // the field.
        ads->interstitialAdMob = ad;
        adMob.next = ad;
        return ad;
    }
    // Needs Begin first. A one-lap race takes two crossings of the start trigger, kept apart by
    // the run between them, and they count only once the countdown is over.
    void FinishOneLapRace() {
        race->laps = 1;
        RunCountdown();
        Cross(startTrigger);
        Run(30);
        Cross(startTrigger);
    }
};

TEST(InGameAdsStart, FindsTheRaceAndReadsTheIdentifiers) {
    AdsRace r;
    // The identifiers go into the store before Begin, because the component copies them in its
    // first steps.
    r.f.store.SetString(kGoogleAdsId, "app-1");
    r.f.store.SetString(kGoogleInterstitial1, "unit-1");
    r.f.store.SetString(kFacebookInterstitial1, "placement-1");
    r.Begin();
    r.Run(1);
    EXPECT_EQ(r.ads->raceController, r.race);
    EXPECT_EQ(r.ads->gameController, r.game);
    EXPECT_EQ(r.ads->googleAdsID, "app-1");
    EXPECT_EQ(r.ads->googleInterstitial1, "unit-1");
    EXPECT_EQ(r.ads->facebookInterstitial1, "placement-1");
    // The link is checked from the race's side too, which must hold this very component.
    EXPECT_EQ(r.check->inGameAds, r.ads);
    r.Run(120);  // the network had nothing to hand out
    // next was never set, so the request stored null, and the race has to run on with that.
    EXPECT_EQ(r.ads->interstitialAdMob, nullptr);
}

TEST(EndRaceAd, WithoutAnInterstitialTheRaceEndsAllTheSame) {
    AdsRace r;
    r.Begin();
    r.FinishOneLapRace();
    ASSERT_TRUE(r.race->raceCompleted);
    EXPECT_TRUE(r.hud->raceEnded);
    // The finished race is slowed to a fiftieth of normal speed, not stopped at 0 as a pause is.
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 0.02f);
    EXPECT_EQ(r.endRaceGroup->alpha, 1.0f);
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 8000);
}

TEST(EndRaceAd, ALoadedInterstitialIsShownAndTheRaceEndsBehindItInTheSameStep) {
    AdsRace r;
    r.Begin();
    auto ad = r.LoadAd();
    r.FinishOneLapRace();
    // No frames are run after the finish, so these checks see what the finishing step itself did.
    EXPECT_EQ(ad->shown, 1);
    EXPECT_FALSE(ad->raceEndedWhenShown) << "the advertisement comes first";
    EXPECT_TRUE(r.hud->raceEnded);
    EXPECT_EQ(r.endRaceGroup->alpha, 1.0f);
}

TEST(PauseButtonAd, ShowsTheInterstitialOnceAndTogglesThePauseEveryTime) {
    AdsRace r;
    r.Begin();
    r.RunCountdown();
    // The countdown has already passed the request, made while next was null, so here it is the
    // direct assignment in LoadAd that gives the race its advertisement.
    auto ad = r.LoadAd();

    r.ads->PauseButtonAd();
    EXPECT_TRUE(r.game->pause);
    EXPECT_EQ(ad->shown, 1);
    r.Run(1);
    EXPECT_TRUE(r.pauseMenu->OwnActive());

    r.ads->PauseButtonAd();
    EXPECT_FALSE(r.game->pause);
    EXPECT_EQ(ad->shown, 1) << "a shown interstitial is not loaded any more";
    r.Run(1);

    // FinishOneLapRace does not fit here, as it would run the countdown a second time. The lap
    // count can still be lowered because no crossing has been made yet.
    r.race->laps = 1;
    r.Cross(r.startTrigger);
    r.Run(30);
    r.Cross(r.startTrigger);
    ASSERT_TRUE(r.race->raceCompleted);
    EXPECT_EQ(ad->shown, 1) << "the end of the race shows none after the pause did";
}

TEST(PauseButtonAd, BeforeAnyRequestItOnlyTogglesThePause) {
    AdsRace r;
    r.Begin();
    // One step starts the component but stays short of the request, so the hook meets a null
    // interstitial.
    r.Run(1);
    r.ads->PauseButtonAd();
    EXPECT_TRUE(r.game->pause);
    r.ads->PauseButtonAd();
    EXPECT_FALSE(r.game->pause);
}

TEST(RacePanelHooks, NextRaceAfterCircuitThreeStoresOneAndReloadsTheRace) {
    AdsRace r;
    // Circuit 3 is the last, so the next one wraps round: the store goes from 3 to 1, not to 4.
    r.f.store.SetInt(kLevelChosen, 3);
    r.Begin();
    auto ad = r.LoadAd();
    r.FinishOneLapRace();
    r.ads->NextRaceButtonAd();
    EXPECT_EQ(r.f.store.GetInt(kLevelChosen), 1);
    // The hook writes the store in its own step, but the scene load is seen only after a run.
    r.Run(1);
    EXPECT_EQ(r.scenes.built, (std::vector<int>{kRaceSceneIndex}));
    // The test's shared pointer keeps the fake readable after the race that showed it has been
    // replaced.
    EXPECT_EQ(ad->shown, 1);  // the end of the race's, none for the button
}

TEST(RacePanelHooks, RestartMainMenuAndQuitShowNoAdvertisement) {
    struct Case {
        void (InGameAds::*hook)();
        std::vector<int> loads;
        // Quitting opens a question instead of loading a scene, so its case has an empty list of
        // loads and expects the panel.
        bool quitPanel;
    };
    const Case cases[] = {
        {&InGameAds::RestartRaceButtonAd, {kRaceSceneIndex}, false},
        {&InGameAds::MainMenuButtonAd, {kMainMenuSceneIndex}, false},
        {&InGameAds::QuitRaceButtonAd, {}, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh race, since a hook may replace the scene and would spoil the next
        // case.
        AdsRace r;
        r.f.store.SetInt(kLevelChosen, 2);
        r.Begin();
        r.Run(1);
        auto ad = r.LoadAd();
        (r.ads->*c.hook)();
        r.Run(1);
        EXPECT_EQ(ad->shown, 0);
        EXPECT_EQ(r.scenes.built, c.loads);
        // Only the next-race hook moves the chosen circuit; these three leave the stored 2 alone.
        EXPECT_EQ(r.f.store.GetInt(kLevelChosen), 2);
        EXPECT_EQ(r.quitMenu->OwnActive(), c.quitPanel);
    }
}

// The panel buttons reach the hooks by the registered names, as the race scene file binds them.
TEST(RacePanelHooks, ButtonsBoundByRegisteredNamesCallTheHooks) {
    ComponentRegistry registry;
    RegisterRaceComponents(registry);
    RegisterAdsComponents(registry);
    // Scene files bind by text, so renaming an operation would still compile and leave a button
    // dead. The registered names are therefore looked up one by one.
    for (const char* op : {"EndRaceAd", "PauseButtonAd", "NextRaceButtonAd", "RestartRaceButtonAd", "QuitRaceButtonAd",
                           "MainMenuButtonAd"})
        EXPECT_NE(registry.FindType("InGameAds")->FindOperation(op), nullptr) << op;

    // The second half binds two buttons by text to the component on the root object and clicks
    // them, so the names are resolved the way a real click resolves them.
    AdsRace r;
    r.Begin();
    r.Run(1);
    SceneObject& canvas = *r.scene->FindObject("Canvas");
    Button& pause = canvas.CreateChild("PauseButton").AddComponent<Button>();
    pause.onClick.push_back(UiAction{r.root, "InGameAds", "PauseButtonAd"});
    pause.Click();
    EXPECT_TRUE(r.game->pause);

    Button& menu = canvas.CreateChild("MenuButton").AddComponent<Button>();
    menu.onClick.push_back(UiAction{r.root, "InGameAds", "MainMenuButtonAd"});
    menu.Click();
    r.Run(1);
    EXPECT_EQ(r.f.engine.ActiveSceneName(), kMainMenuSceneName);
    EXPECT_FALSE(r.f.log.Contains("cannot call"));
}

// The race with both networks faked: the request's timing and the Audience Network replacement.
struct NetworkRace : RaceSceneFixture {
    InGameAds* ads = nullptr;
    // The base fixture is built first, so its engine exists when the fakes take it.
    test::FakeAdMob adMob{f.engine};
    test::FakeAudienceNetwork audienceNetwork{f.engine};
    NetworkRace() {
        ads = &root->AddComponent<InGameAds>();
        f.engine.SetAdNetworks(&adMob, &audienceNetwork);
        f.store.SetString(kGoogleAdsId, "app-1");
        f.store.SetString(kGoogleInterstitial1, "unit-1");
        f.store.SetString(kFacebookInterstitial1, "placement-1");
    }
    // The fakes are destroyed before the base's engine, so the engine's pointers to them are
    // cleared first.
    ~NetworkRace() { f.engine.SetAdNetworks(nullptr, nullptr); }
    // Lines of the ad component only (the race logs its own).
    std::vector<std::string> AdLines() const {
        std::vector<std::string> out;
        // rfind from position 0 matches the start of a line only: "HandleAdClosed event received"
        // is kept, a line with "Handle" further in is not. An advertisement message with another
        // beginning needs its prefix added here, or the checks will not see it.
        for (const std::string& line : f.log.Lines())
            if (line == "unit-1" || line.rfind("Interstitial", 0) == 0 || line.rfind("Handle", 0) == 0) out.push_back(line);
        return out;
    }
};

TEST(InGameAdsRequest, InitialisesAfterATenthAndRequestsSixTenthsIntoTheRaceLoggingTheUnit) {
    NetworkRace r;
    r.Begin();
    r.RunUntil([&] { return !r.adMob.calls.empty(); });
    // Each wait ends in the first frame past it: a frame is 1.75 / 60 s of game time in a race.
    EXPECT_NEAR(r.f.engine.Time().GameTime(), 0.1f, 0.035f);
    // The exact list shows that initialising and requesting are separate steps: nothing is created
    // yet.
    EXPECT_EQ(r.adMob.calls, (std::vector<std::string>{"AdMob initialize app-1"}));
    r.RunUntil([&] { return r.adMob.calls.size() > 1; });
    // Two waits in a row can each run over by up to one frame, 2 * 0.0292 = 0.058 s, hence 0.07
    // here against 0.035 for the first wait alone.
    EXPECT_NEAR(r.f.engine.Time().GameTime(), 0.6f, 0.07f);
    EXPECT_EQ(r.adMob.calls, (std::vector<std::string>{"AdMob initialize app-1", "AdMob create unit-1", "AdMob load unit-1"}));
    EXPECT_EQ(r.AdLines(), (std::vector<std::string>{"unit-1"}));
    EXPECT_TRUE(r.audienceNetwork.calls.empty()) << "Audience Network only replaces a failed AdMob request";
}

TEST(InGameAdsRequest, AnAdMobFailureIsReplacedByAudienceNetworkShownTheMomentItLoads) {
    NetworkRace r;
    r.adMob.mode = test::FakeLoad::Fail;
    r.audienceNetwork.mode = test::FakeLoad::Fill;
    r.Begin();
    // Last() is null until the replacement has been requested, so it is tested before its count is
    // read.
    r.RunUntil([&] { return r.audienceNetwork.Last() && r.audienceNetwork.Last()->shown > 0; });
    EXPECT_LT(r.f.engine.Time().GameTime(), 0.8f) << "during the countdown, without a pause or the end";
    EXPECT_TRUE(r.adMob.Last()->destroyed);
    EXPECT_FALSE(r.ads->isLoaded);
    EXPECT_FALSE(r.game->pause) << "it changes no race state";
    r.audienceNetwork.Last()->PlayerCloses();
    // Network events are queued for the main thread, so the handler that disposes of the
    // advertisement needs frames to run in.
    r.Run(2);
    EXPECT_TRUE(r.audienceNetwork.Last()->disposed);

    r.race->laps = 1;
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.Run(30);
    r.Cross(r.startTrigger);
    ASSERT_TRUE(r.race->raceCompleted);
    EXPECT_EQ(r.adMob.Last()->shown, 0) << "the end of the race shows none";
    EXPECT_EQ(r.AdLines(), (std::vector<std::string>{"unit-1", "Interstitial ad loaded.", "Interstitial ad did close."}));
}

TEST(InGameAdsRequest, BothNetworksFailingLeaveTheRaceAlone) {
    NetworkRace r;
    r.adMob.mode = test::FakeLoad::Fail;
    r.audienceNetwork.mode = test::FakeLoad::Fail;
    r.audienceNetwork.failMessage = "Network error";
    r.Begin();
    r.Run(60);
    // The AdMob failure leaves no line of its own; only the Audience Network one is logged, with
    // the network's message at the end.
    EXPECT_EQ(r.AdLines(), (std::vector<std::string>{"unit-1", "Interstitial ad failed to load with error: Network error"}));
    r.ads->PauseButtonAd();
    EXPECT_TRUE(r.game->pause);
}

TEST(InGameAdsRequest, ALoadedAdMobAdvertisementServesThePauseAndThenNothingMore) {
    NetworkRace r;
    r.adMob.mode = test::FakeLoad::Fill;
    r.Begin();
    r.RunCountdown();
    r.ads->PauseButtonAd();
    EXPECT_EQ(r.adMob.Last()->shown, 1);
    EXPECT_TRUE(r.game->pause);
    r.Run(1);
    r.adMob.Last()->PlayerCloses();
    r.Run(1);
    // The second press finds the advertisement used, so it only lifts the pause.
    r.ads->PauseButtonAd();
    EXPECT_FALSE(r.game->pause);
    EXPECT_EQ(r.adMob.Last()->shown, 1);
    EXPECT_EQ(r.AdLines(), (std::vector<std::string>{"unit-1", "HandleAdClosed event received"}));
}

}  // namespace
}  // namespace racer
