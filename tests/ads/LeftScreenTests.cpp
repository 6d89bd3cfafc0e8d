// Screens left early or while their requests are out: no request within the first 0.1 s, and a
// late answer for a scene that has gone runs no handler at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/FacebookAds.h"
#include "ads/GoogleAds.h"
#include "ads/LoadingAds.h"
#include "ads/MainMenuAds.h"
#include "ads/SelectLevelAds.h"
#include "tests/ads/AdScreenFixture.h"

namespace racer {
namespace {

using test::AdScreenFixture;
using test::FakeLoad;

struct Screen {
    const char* name;
    std::function<void(SceneObject&)> add;
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"MainMenuAds", [](SceneObject& o) { o.AddComponent<MainMenuAds>(); }},
        {"MainMenuAdsNoFB", [](SceneObject& o) { o.AddComponent<MainMenuAdsNoFB>(); }},
        {"SelectLevelAds", [](SceneObject& o) { o.AddComponent<SelectLevelAds>(); }},
        {"SelectLevelAdsNoFB", [](SceneObject& o) { o.AddComponent<SelectLevelAdsNoFB>(); }},
    };
    return screens;
}

TEST(LeftScreen, AScreenLeftWithinATenthOfASecondMakesNoRequest) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        AdScreenFixture s("Screen", kMainMenuSceneIndex);
        screen.add(*s.root);
        s.Begin();
        s.Run(0.08f);
        s.Leave();
        s.Run(1.0f);
        EXPECT_TRUE(s.adMob.calls.empty());
        EXPECT_TRUE(s.audienceNetwork.calls.empty());
    }
}

TEST(LeftScreen, AScreenStillThereAfterATenthOfASecondRequests) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        AdScreenFixture s("Screen", kMainMenuSceneIndex);
        screen.add(*s.root);
        s.Begin();
        s.Run(0.15f);
        EXPECT_EQ(s.adMob.ads.size(), 1u);
    }
}

// Every event a network may still send once the screen has gone: none reaches a handler (the
// sanitizer build would see a freed component touched), none logs, none acts.
TEST(LeftScreen, LateEventsForAGoneSceneAreDroppedWithNoEffect) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        AdScreenFixture s("Screen", kMainMenuSceneIndex);
        screen.add(*s.root);
        s.Begin();
        s.Run(0.2f);  // requests out, no answer yet
        s.Leave();
        s.RunFrames(2);  // the old scene is freed
        s.f.log.ClearCapture();
        auto* adMob = s.adMob.Last();
        ASSERT_NE(adMob, nullptr);
        EXPECT_FALSE(adMob->Listened());
        adMob->FinishLoading();
        adMob->FailLoading("late");
        adMob->PlayerCloses();
        adMob->PlayerLeaves();
        if (auto* an = s.audienceNetwork.Last()) {
            an->FinishLoading();
            an->FailLoading("late");
            an->Impression();
            an->PlayerClicks();
            an->PlayerCloses();
        }
        EXPECT_EQ(s.f.engine.MainThread().PendingCount(), 0u) << "nothing is even queued";
        s.RunFrames(3);
        EXPECT_TRUE(s.Lines().empty());
        EXPECT_TRUE(s.scenes.built.empty());
    }
}

TEST(LeftScreen, AQueuedEventWhoseSceneEndsBeforeTheNextFrameIsDropped) {
    AdScreenFixture s("LevelSelection", kLevelSelectionSceneIndex);
    s.root->AddComponent<SelectLevelAdsNoFB>();
    s.Begin();
    s.Run(0.2f);
    s.adMob.Last()->FailLoading("late");  // queued while the scene is there
    s.Leave();                           // and gone before the frame that would run it
    s.RunFrames(2);
    EXPECT_FALSE(s.adMob.Last()->destroyed) << "the handler would have destroyed it";
}

TEST(LeftScreen, TheLoadingSceneGoneBeforeItsAnswersLoadsNothingMore) {
    AdScreenFixture s("Loading", kLoadingSceneIndex);
    s.root->AddComponent<LoadingAds>();
    s.root->AddComponent<GoogleAds>();
    s.root->AddComponent<FacebookAds>();
    s.Begin();
    s.Run(4.5f);  // AdMob still loading; the replacement asked for
    s.Leave();
    s.RunFrames(2);
    s.adMob.Last()->FailLoading("late");
    s.audienceNetwork.Last()->FinishLoading();
    s.Run(12.0f);
    EXPECT_TRUE(s.scenes.built.empty());
    EXPECT_FALSE(s.f.log.Contains("Carga de Menú principal en proceso..."));
}

}  // namespace
}  // namespace racer
