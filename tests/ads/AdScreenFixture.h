#pragma once
// A screen of the game built in a test, with fake ad networks lent to the engine, the game's
// build order (scenes built empty) and the six ad identifiers stored as the start-up scene
// leaves them.
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "state/SavedStateKeys.h"
#include "state/SceneTable.h"
#include "tests/ads/FakeAdNetworks.h"
#include "tests/race/RaceSceneFixture.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {

inline constexpr const char* kTestAppId = "ca-app-pub-1~2";
inline constexpr const char* kTestUnit = "ca-app-pub-1/3";
inline constexpr const char* kTestPlacement = "111_222";

struct AdScreenFixture {
    EngineFixture f;
    RecordingSceneProvider scenes;
    FakeAdMob adMob{f.engine};
    FakeAudienceNetwork audienceNetwork{f.engine};
    std::unique_ptr<Scene> pending;
    Scene* scene = nullptr;
    SceneObject* root = nullptr;

    AdScreenFixture(std::string name, int index) {
        f.engine.SetSceneProvider(&scenes);
        f.engine.SetWaitForBackgroundLoads(true);
        f.engine.SetAdNetworks(&adMob, &audienceNetwork);
        f.store.SetString(kGoogleAdsId, kTestAppId);
        f.store.SetString(kGoogleInterstitial1, kTestUnit);
        f.store.SetString(kGoogleInterstitial2, "ca-app-pub-1/4");
        f.store.SetString(kFacebookAdsId, "111");
        f.store.SetString(kFacebookInterstitial1, kTestPlacement);
        f.store.SetString(kFacebookInterstitial2, "111_333");
        pending = f.NewScene(std::move(name), index);
        scene = pending.get();
        root = &scene->CreateObject("Ads");
    }
    ~AdScreenFixture() { f.engine.SetAdNetworks(nullptr, nullptr); }

    void Begin() { f.Activate(std::move(pending)); }
    /// Seconds of real time at time scale 1 (scaled game time alike).
    void Run(float seconds) { f.engine.RunFor(seconds); }
    void RunFrames(int n) { f.engine.RunFrames(n); }
    bool StillOnScreen() const { return f.engine.ActiveScene() == scene; }
    /// Leaves the screen for an empty scene, as a scene change does.
    void Leave() { f.engine.SetActiveScene(f.NewScene("Elsewhere", 5)); }
    /// The log so far.
    std::vector<std::string> Lines() const { return f.log.Lines(); }
};

}  // namespace racer::test
