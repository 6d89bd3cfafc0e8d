/*
 * Fetches and shows advertisements during a race and passes button presses and the race's end on
 * to GameController and RaceController. OnStart finds both controllers and reads the identifiers
 * before CallFirstAds uses them. One AdMob interstitial is requested up front and shown later by
 * AdMobInterstitial, at a pause or the end of the race; an AdMob failure instead starts the
 * Audience Network path, where loading leads directly to showing. Nothing waits for an
 * advertisement to close: the race operation follows in the same call.
 */
#include "ads/InGameAds.h"

#include <string>

#include "ads/AdCalls.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "race/GameController.h"
#include "race/RaceController.h"
#include "state/SavedStateKeys.h"

namespace racer {

void InGameAds::OnStart() {
    gameController = Scene().Find<GameController>();
    raceController = Scene().Find<RaceController>();
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    facebookInterstitial1 = SavedState().GetString(kFacebookInterstitial1);
    StartRoutine(CallFirstAds());
}

Routine InGameAds::CallFirstAds() {
    co_await WaitSeconds(0.1f);
    AdMobInitialize();
    // InitializeAdMob reports nothing back, so this 0.5 s pause is all that separates
    // initialisation from the request.
    co_await WaitSeconds(0.5f);
    RequestInterstitial();
}

void InGameAds::AdMobInitialize() { InitializeAdMob(*this, googleAdsID); }

void InGameAds::RequestInterstitial() {
    Log(googleInterstitial1);
    interstitialAdMob = RequestAdMobInterstitial(*this, googleInterstitial1);
}

// Without a client the result is null and no callback follows, so the race goes on without a
// replacement.
void InGameAds::LoadInterstitial() {
    interstitialAdFacebook = LoadAudienceNetworkInterstitial(*this, facebookInterstitial1);
}

void InGameAds::ShowInterstitial() {
    if (isLoaded) {
        interstitialAdFacebook->Show();
        // Clearing the flag makes one load good for one showing; another call only logs until a
        // new load finishes.
        isLoaded = false;
        return;
    }
    Log("Interstitial Ad not loaded!");
}

void InGameAds::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs&) {
    LoadInterstitial();
    DestroyAdMob(interstitialAdMob);
}
void InGameAds::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) {}
void InGameAds::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    DestroyAdMob(interstitialAdMob);
}
void InGameAds::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

void InGameAds::InterstitialAdDidLoad() {
    Log("Interstitial ad loaded.");
    isLoaded = true;
    ShowInterstitial();
}
void InGameAds::InterstitialAdDidFailWithError(const std::string& error) {
    Log("Interstitial ad failed to load with error: " + error);
    DisposeAudienceNetwork(interstitialAdFacebook);
}
void InGameAds::InterstitialAdWillLogImpression() { Log("Interstitial ad logged impression."); }
void InGameAds::InterstitialAdDidClick() {
    Log("Interstitial ad clicked.");
    DisposeAudienceNetwork(interstitialAdFacebook);
}
void InGameAds::InterstitialAdDidClose() {
    Log("Interstitial ad did close.");
    DisposeAudienceNetwork(interstitialAdFacebook);
}

// The close handler requests no new interstitial, so a pause that shows the advertisement leaves
// none for the end of the race.
void InGameAds::AdMobInterstitial() {
    // Missing, still loading, failed or already shown: no advertisement, and no error.
    if (IsAdMobLoaded(interstitialAdMob)) interstitialAdMob->Show();
}

void InGameAds::EndRaceAd() {
    AdMobInterstitial();
    // The end of the race runs behind the advertisement, in the same step.
    if (raceController) raceController->EndRace();
    else Log("InGameAds: no RaceController in the scene; the race cannot end");
}

// The button hooks test this before they use the pointer; hook is the caller's name, so the log
// tells which button's race operation was skipped.
bool InGameAds::HasGameController(const char* hook) const {
    if (gameController) return true;
    Log(std::string("InGameAds: ") + hook + ": no GameController in the scene");
    return false;
}

void InGameAds::PauseButtonAd() {
    AdMobInterstitial();
    if (HasGameController("PauseButtonAd")) gameController->Pause();
}

void InGameAds::NextRaceButtonAd() {
    if (HasGameController("NextRaceButtonAd")) gameController->StartRace();
}

void InGameAds::RestartRaceButtonAd() {
    if (HasGameController("RestartRaceButtonAd")) gameController->RestartRace();
}

void InGameAds::QuitRaceButtonAd() {
    if (HasGameController("QuitRaceButtonAd")) gameController->QuitGame();
}

void InGameAds::MainMenuButtonAd() {
    if (HasGameController("MainMenuButtonAd")) gameController->ReturnToMainMenu();
}

}  // namespace racer
