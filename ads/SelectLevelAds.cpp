/*
 * Puts an advertisement between a button press and the screen change it asks for. A hook stores
 * the choice in playGame and calls AdMobInterstitial, which either shows a loaded advertisement or
 * runs ScreenAction at once; in the first case the closing handler runs ScreenAction later.
 * OnStart finds the screen's controller and reads the identifiers, and short routines then
 * initialize AdMob before they request anything. Both classes follow this path; the one with two
 * networks also tracks whether the AdMob advertisement on screen came from its fallback.
 */
#include "ads/SelectLevelAds.h"

#include "ads/AdCalls.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"

namespace racer {

namespace {
// The flag is read at the moment the action runs.
void PerformScreenAction(const ScreenLink& levelSelection, bool playGame, const Component& who) {
    if (playGame) levelSelection.Call("StartRace", who, "PlayButtonAd");
    else levelSelection.Call("ReturnToMainMenu", who, "MainMenuButtonAd");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// SelectLevelAds

void SelectLevelAds::OnStart() {
    // The link and identifiers are set before the routine starts, because the calls it leads to
    // use them.
    levelSelection.Find(*this);
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    facebookInterstitial1 = SavedState().GetString(kFacebookInterstitial1);
    StartRoutine(CallFirstAds());
}

Routine SelectLevelAds::CallFirstAds() {
    co_await WaitSeconds(0.1f);
    // AdMob is initialized before AdsServersConnect makes the first request.
    AdMobInitialize();
    StartRoutine(AdsServersConnect());
}

Routine SelectLevelAds::AdsServersConnect() {
    RequestInterstitial();
    LoadInterstitial();
    // There is nothing to wait for here; co_return is what makes this body a coroutine, as the
    // Routine return type requires.
    co_return;
}

void SelectLevelAds::AdMobInitialize() { InitializeAdMob(*this, googleAdsID); }
void SelectLevelAds::RequestInterstitial() { interstitialAdMob = RequestAdMobInterstitial(*this, googleInterstitial1); }
void SelectLevelAds::LoadInterstitial() {
    interstitialAdFacebook = LoadAudienceNetworkInterstitial(*this, facebookInterstitial1);
}

void SelectLevelAds::ScreenAction() { PerformScreenAction(levelSelection, playGame, *this); }

void SelectLevelAds::AdMobInterstitial() {
    if (IsAdMobLoaded(interstitialAdMob)) {
        // Marks this advertisement as the player's choice, so HandleOnAdClosed performs the
        // action. It is cleared before Show, ahead of any closing event.
        fallbackShown = false;
        interstitialAdMob->Show();  // the action follows its closing
        return;
    }
    ScreenAction();
}

void SelectLevelAds::ShowInterstitial() {
    if (isLoaded) {
        interstitialAdFacebook->Show();
        // One load allows one showing: the next call goes to AdMob unless InterstitialAdDidLoad
        // has set the flag again.
        isLoaded = false;
        return;
    }
    Log("Interstitial Ad not loaded!");
    AdMobInterstitial();
}

void SelectLevelAds::PlayButtonAd() {
    playGame = true;
    AdMobInterstitial();
}

void SelectLevelAds::MainMenuButtonAd() {
    playGame = false;
    AdMobInterstitial();
}

void SelectLevelAds::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs&) {
    // With the advertisement gone, the next hook finds none loaded and performs its action at
    // once.
    DestroyAdMob(interstitialAdMob);
}
void SelectLevelAds::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) {}
void SelectLevelAds::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    // An advertisement the fallback showed was no choice of the player's: the screen stays.
    if (!fallbackShown) ScreenAction();
    // Resets the mark after it was used. For example, the fallback sets it to true, closing skips
    // the action and clears it, and the next advertisement is judged afresh.
    fallbackShown = false;
    DestroyAdMob(interstitialAdMob);
}
void SelectLevelAds::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

void SelectLevelAds::InterstitialAdDidLoad() {
    Log("Interstitial ad loaded.");
    isLoaded = true;
}
void SelectLevelAds::InterstitialAdDidFailWithError(const std::string& error) {
    Log("Interstitial ad failed to load with error: " + error);
    // Show a loaded AdMob advertisement in its place, without a screen action: a hook's
    // advertisement already on screen (no longer loaded) performs its action when it closes.
    if (IsAdMobLoaded(interstitialAdMob)) {
        // Set before Show, so the closing handler already finds the mark.
        fallbackShown = true;
        interstitialAdMob->Show();
    }
    DisposeAudienceNetwork(interstitialAdFacebook);
}
void SelectLevelAds::InterstitialAdWillLogImpression() { Log("Interstitial ad logged impression."); }
void SelectLevelAds::InterstitialAdDidClick() {
    Log("Interstitial ad clicked.");
    DisposeAudienceNetwork(interstitialAdFacebook);
}
void SelectLevelAds::InterstitialAdDidClose() {
    Log("Interstitial ad did close.");
    // Uses the playGame value of the last hook pressed; before any press that is the initial true,
    // which means StartRace.
    ScreenAction();
    DisposeAudienceNetwork(interstitialAdFacebook);
}

// ---------------------------------------------------------------------------------------------
// SelectLevelAdsNoFB

void SelectLevelAdsNoFB::OnStart() {
    levelSelection.Find(*this);
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    StartRoutine(CallFirstAds());
}

Routine SelectLevelAdsNoFB::CallFirstAds() {
    co_await WaitSeconds(0.1f);
    AdMobInitialize();
    StartRoutine(AdsServersConnect());
}

Routine SelectLevelAdsNoFB::AdsServersConnect() {
    RequestInterstitial();
    co_return;
}

void SelectLevelAdsNoFB::AdMobInitialize() { InitializeAdMob(*this, googleAdsID); }
void SelectLevelAdsNoFB::RequestInterstitial() {
    interstitialAdMob = RequestAdMobInterstitial(*this, googleInterstitial1);
}
void SelectLevelAdsNoFB::ScreenAction() { PerformScreenAction(levelSelection, playGame, *this); }

// Needs no fallback mark: this method is the one place in the class that shows an advertisement.
void SelectLevelAdsNoFB::AdMobInterstitial() {
    if (IsAdMobLoaded(interstitialAdMob)) {
        interstitialAdMob->Show();
        return;
    }
    ScreenAction();
}

void SelectLevelAdsNoFB::PlayButtonAd() {
    playGame = true;
    AdMobInterstitial();
}
void SelectLevelAdsNoFB::MainMenuButtonAd() {
    playGame = false;
    AdMobInterstitial();
}

void SelectLevelAdsNoFB::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs&) {
    DestroyAdMob(interstitialAdMob);
}
void SelectLevelAdsNoFB::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) {}
void SelectLevelAdsNoFB::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    // Runs without a condition, since an advertisement shown here stands for a pending screen
    // action.
    ScreenAction();
    DestroyAdMob(interstitialAdMob);
}
void SelectLevelAdsNoFB::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

}  // namespace racer
