// The loading scene's start-up chain on the simulated clock against fake networks: every way
// through it, with the exact log lines in order, ends in one load of the main menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/FacebookAds.h"
#include "ads/GoogleAds.h"
#include "ads/LoadingAds.h"
#include "ads/NextLevel.h"
#include "platform/ui/Widgets.h"
#include "tests/ads/AdScreenFixture.h"

namespace racer {
namespace {

using test::AdScreenFixture;
using test::FakeLoad;

// Compared character for character with the log, accents included. The list of every way in the
// table below starts with it.
constexpr const char* kInitLine = "AdMob inicializado: los anuncios de prueba muestran sus propios mensajes a continuación";
constexpr const char* kMenuLoad = "Carga de Menú principal en proceso...";

// Sets up the loading scene on the fixture and keeps plain pointers to components that belong to
// its objects. Nothing starts until a test calls Begin, so a test can still choose how the fake
// networks behave after construction.
struct LoadingScene : AdScreenFixture {
    LoadingAds* loading = nullptr;
    GoogleAds* google = nullptr;
    FacebookAds* facebook = nullptr;
    Label* text = nullptr;
    // The components' order on the object is the scene file's; the links must not depend on it.
    LoadingScene() : AdScreenFixture("Loading", kLoadingSceneIndex) {
        loading = &root->AddComponent<LoadingAds>();
        google = &root->AddComponent<GoogleAds>();
        facebook = &root->AddComponent<FacebookAds>();
        text = &scene->CreateObject("Canvas").CreateChild("LoadingText").AddComponent<Label>();
        // The label is the one link set by hand. The links between the three ad components stay
        // null here, and the first test expects them filled in after one frame.
        loading->loadingText = text;
    }
    // Counts how often the main menu was built: the comparison adds 1 for each matching entry, so
    // a scene loaded twice gives 2 instead of passing for a single load.
    int MenuLoads() const {
        int n = 0;
        for (int i : scenes.built) n += i == kMainMenuSceneIndex;
        return n;
    }
};

TEST(StartupChain, AtStartTheIdentifiersAreReadAndAdMobIsAskedWithThem) {
    LoadingScene s;
    s.Begin();
    s.RunFrames(1);
    EXPECT_EQ(s.google->loadingAds, s.loading);
    EXPECT_EQ(s.google->facebookAds, s.facebook);
    EXPECT_EQ(s.facebook->loadingAds, s.loading);
    EXPECT_EQ(s.loading->googleInterstitial2, "ca-app-pub-1/4");
    EXPECT_EQ(s.loading->facebookAdsID, "111");
    EXPECT_EQ(s.loading->facebookInterstitial2, "111_333");
    // The whole list is compared, so the order matters (initialise, create, load) and a repeated
    // or extra call fails too.
    EXPECT_EQ(s.adMob.calls, (std::vector<std::string>{std::string("AdMob initialize ") + test::kTestAppId,
                                                       std::string("AdMob create ") + test::kTestUnit,
                                                       std::string("AdMob load ") + test::kTestUnit}));
    EXPECT_EQ(s.Lines(), (std::vector<std::string>{kInitLine}));
}

TEST(StartupChain, TheLoadingTextGrowsADotASecondAndStaysAfterFourSeconds) {
    LoadingScene s;
    s.Begin();
    // The waits add up, so the text is read at 0.5, 1.5, 2.5, 3.5 and 6.5 s. Each reading lies
    // half a second away from a change, out of reach of rounding in the frame times. The last one,
    // past 4 s, shows that no fourth dot appears.
    const std::pair<float, const char*> timeline[] = {
        {0.5f, "Loading"}, {1.0f, "Loading."}, {1.0f, "Loading.."}, {1.0f, "Loading..."}, {3.0f, "Loading..."}};
    for (const auto& [wait, expected] : timeline) {
        s.Run(wait);
        EXPECT_EQ(s.text->text, expected) << "at " << s.f.engine.Time().GameTime() << " s";
    }
}

// The five ways of the chain and the one it left open, each ending in one main-menu load.
TEST(StartupChain, EveryWayThroughTheChainLogsItsLinesAndLoadsTheMainMenuOnce) {
    struct Way {
        // Shown through SCOPED_TRACE, so a failure in the shared loop below says which way it
        // belongs to.
        const char* name;
        FakeLoad adMob;
        FakeLoad audienceNetwork;
        // What the network and the player do, after the scene has started.
        std::function<void(LoadingScene&)> play;
        // The complete log of the run in order, not a selection: an unexpected extra line fails
        // the way as well.
        std::vector<std::string> lines;
    };
    const std::vector<Way> ways = {
        {"AdMob loaded by 4 s, shown, closed", FakeLoad::Fill, FakeLoad::Stall,
         [](LoadingScene& s) {
             // Half a second past the 4 s mark, where the chain decides what to do with AdMob's
             // answer.
             s.Run(4.5f);
             EXPECT_EQ(s.adMob.Last()->shown, 1);
             EXPECT_EQ(s.MenuLoads(), 0) << "the main menu waits for the advertisement";
             s.adMob.Last()->PlayerCloses();
             s.RunFrames(2);
         },
         {kInitLine, "Cargamos menú principal mientras se muestra el Interstitial de AdMob", "HandleAdOpened event received",
          "HandleAdClosed event received", "Cargando Menú Principal...", kMenuLoad}},
        {"AdMob fails before 4 s", FakeLoad::Fail, FakeLoad::Stall, [](LoadingScene& s) { s.Run(1.0f); },
         {kInitLine, "HandleFailedToReceiveAd event received with message: No fill", "Interstitial Ad not loaded!",
          kMenuLoad}},
        {"AdMob still loading at 4 s, the replacement fails", FakeLoad::Stall, FakeLoad::Fail,
         [](LoadingScene& s) { s.Run(4.5f); },
         {kInitLine, "Interstitial ad failed to load with error: No fill", kMenuLoad}},
        {"AdMob still loading at 4 s, the replacement loads, AdMob fails, the player closes it", FakeLoad::Stall,
         FakeLoad::Fill,
         [](LoadingScene& s) {
             // By 4.5 s the replacement has been asked for and has loaded, which is why its line
             // stands before AdMob's failure in the expected log. The failure is then what brings
             // it on screen.
             s.Run(4.5f);
             s.adMob.Last()->FailLoading("Timeout");
             s.RunFrames(2);
             // A failed ASSERT leaves just this lambda; the checks in the loop below still run for
             // the way.
             ASSERT_EQ(s.audienceNetwork.Last()->shown, 1);
             s.audienceNetwork.Last()->Impression();
             s.RunFrames(1);
             s.audienceNetwork.Last()->PlayerCloses();
             s.RunFrames(2);
         },
         {kInitLine, "Interstitial ad loaded.", "HandleFailedToReceiveAd event received with message: Timeout",
          "Interstitial ad logged impression.", "Interstitial ad did close.", kMenuLoad}},
        {"as before, but the player follows the replacement", FakeLoad::Stall, FakeLoad::Fill,
         [](LoadingScene& s) {
             s.Run(4.5f);
             s.adMob.Last()->FailLoading("Timeout");
             s.RunFrames(2);
             // No PlayerCloses follows: the click alone has to lead on to the menu, and the log
             // must hold no closing line.
             s.audienceNetwork.Last()->PlayerClicks();
             s.RunFrames(2);
         },
         {kInitLine, "Interstitial ad loaded.", "HandleFailedToReceiveAd event received with message: Timeout",
          "Interstitial ad clicked.", kMenuLoad}},
        {"AdMob still loading at 4 s, then fails before the replacement has loaded", FakeLoad::Stall, FakeLoad::Stall,
         [](LoadingScene& s) {
             // Both networks are silent at this point. When AdMob then fails there is nothing to
             // show, so the chain goes straight to the menu.
             s.Run(4.5f);
             s.adMob.Last()->FailLoading("Timeout");
             s.RunFrames(2);
         },
         {kInitLine, "HandleFailedToReceiveAd event received with message: Timeout", "Interstitial Ad not loaded!",
          kMenuLoad}},
        // Left open by the chain as designed: AdMob never answers and the replacement loads.
        {"mended: AdMob never answers, the replacement has loaded: shown at the deadline", FakeLoad::Stall,
         FakeLoad::Fill,
         [](LoadingScene& s) {
             // The deadline falls 10 s after the 4 s mark, at about 14 s. 13.5 s is still before
             // it, and the 0.6 s added below bring the clock to 14.1 s, just beyond.
             s.Run(13.5f);
             EXPECT_EQ(s.MenuLoads(), 0);
             s.Run(0.6f);
             ASSERT_EQ(s.audienceNetwork.Last()->shown, 1);
             s.audienceNetwork.Last()->PlayerCloses();
             s.RunFrames(2);
         },
         {kInitLine, "Interstitial ad loaded.",
          "GoogleAds: AdMob still loading after 10 s; showing the Audience Network advertisement that has loaded",
          "Interstitial ad did close.", kMenuLoad}},
        {"mended: neither network answers: the main menu 10 s after the first interstitial", FakeLoad::Stall,
         FakeLoad::Stall, [](LoadingScene& s) { s.Run(14.1f); },
         {kInitLine, "GoogleAds: no advertisement 10 s after the first interstitial; going on to the main menu",
          kMenuLoad}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        LoadingScene s;
        // Set before Begin, because AdMob is asked for its advertisement as soon as the scene
        // starts.
        s.adMob.mode = way.adMob;
        s.audienceNetwork.mode = way.audienceNetwork;
        s.Begin();
        way.play(s);
        // Gives a load still under way time to finish, and a wrong second load time to show up in
        // the count below.
        s.Run(1.0f);
        EXPECT_EQ(s.Lines(), way.lines);
        EXPECT_EQ(s.MenuLoads(), 1);
        EXPECT_EQ(s.f.engine.ActiveSceneIndex(), kMainMenuSceneIndex);
    }
}

TEST(StartupChain, LeavingFromTheAdMobAdvertisementLoadsNothingUntilItCloses) {
    LoadingScene s;
    s.adMob.mode = FakeLoad::Fill;
    s.Begin();
    s.Run(4.5f);
    s.adMob.Last()->PlayerLeaves();
    s.RunFrames(2);
    EXPECT_TRUE(s.f.log.Contains("HandleAdLeavingApplication event received"));
    EXPECT_TRUE(s.adMob.Last()->destroyed);
    // 4.5 s and 12 s make 16.5 s, well beyond the 14 s at which the deadline would have sent the
    // player on.
    s.Run(12.0f);  // the advertisement is still up: the deadline does not pull the menu from under it
    EXPECT_EQ(s.MenuLoads(), 0);
    s.adMob.Last()->PlayerCloses();  // a destroyed interstitial still reports its closing
    s.RunFrames(2);
    EXPECT_EQ(s.MenuLoads(), 1);
}

TEST(StartupChain, LoadMainMenuAskedAgainWhileTheMenuLoadsStartsNoSecondLoad) {
    LoadingScene s;
    s.Begin();
    s.RunFrames(1);
    // No frame runs between the two calls, so the second one arrives before the first load has had
    // a chance to replace the scene.
    s.loading->LoadMainMenu();
    s.loading->LoadMainMenu();  // in the same step, as a late failure and a close can
    s.RunFrames(2);
    // Comparing the whole list rules out a second menu as well as a detour through some other
    // scene.
    EXPECT_EQ(s.scenes.built, (std::vector<int>{kMainMenuSceneIndex}));
}

TEST(NextLevel, LoadsTheMainMenuOneFixedStepAfterFourSecondsAndOnlyOnce) {
    AdScreenFixture s("ReturnLoading", kReturnLoadingSceneIndex);
    auto& next = s.root->AddComponent<NextLevel>();
    auto& text = s.scene->CreateObject("Text").AddComponent<Label>();
    next.loadingText = &text;
    s.Begin();
    s.Run(3.5f);
    EXPECT_EQ(text.text, "Loading...");
    // At 4 s the timer starts again and one fixed step later the menu is asked for.
    while (s.StillOnScreen() && s.f.engine.Time().GameTime() < 4.5f) s.RunFrames(1);
    // The loop above stops once the scene has left the screen or at 4.5 s, so a menu that never
    // loads ends in this failure and not in an endless loop.
    EXPECT_EQ(s.scenes.built, (std::vector<int>{kMainMenuSceneIndex}));
    // 4 s plus a fixed step of 0.02 s. The tolerance accepts 3.98 to 4.06 s, as the clock is read
    // at the end of a whole frame.
    EXPECT_NEAR(s.f.engine.Time().GameTime(), 4.02f, 0.04f);
    EXPECT_TRUE(s.adMob.calls.empty()) << "the return loading scene shows no advertisement";
}

}  // namespace
}  // namespace racer
