/*
 * Asks for advertisements soon after the menu opens and tries to show one at each button press
 * before the button's action runs. In MainMenuAds both networks load side by side;
 * ShowInterstitial takes the Audience Network one if isLoaded is set and otherwise tries AdMob.
 * MainMenuAdsNoFB follows the same steps with AdMob alone. Both read their identifiers first, then
 * CallFirstAds initialises AdMob after 0.1 s and starts AdsServersConnect, which sends the
 * requests.
 */
#include "ads/MainMenuAds.h"

#include "ads/AdCalls.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "race/GameController.h"
#include "state/SavedStateKeys.h"

namespace racer {

namespace {

// The screen actions, the same for both variants.
template <typename C>
void StartRaceOf(C& c, const char* hook) {
    // The two classes share no base that declares gameController, so a template reaches the member
    // in either; Type().name tells the variants apart in the log.
    if (c.gameController) c.gameController->StartRace();
    else c.Log(std::string(c.Type().name) + ": " + hook + ": no GameController in the scene");
}
template <typename C>
void QuitGameOf(C& c, const char* hook) {
    if (c.gameController) c.gameController->QuitGame();
    else c.Log(std::string(c.Type().name) + ": " + hook + ": no GameController in the scene");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MainMenuAds: both networks, Audience Network asked first.

void MainMenuAds::OnStart() {
    gameController = Scene().Find<GameController>();
    mainMenuController.Find(*this);
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    facebookInterstitial1 = SavedState().GetString(kFacebookInterstitial1);
    StartRoutine(CallFirstAds());
}

Routine MainMenuAds::CallFirstAds() {
    co_await WaitSeconds(0.1f);
    AdMobInitialize();
    StartRoutine(AdsServersConnect());
}

// With no wait inside, both requests go out in one step and neither network's answer holds up the
// other; co_return is what makes this function a coroutine.
Routine MainMenuAds::AdsServersConnect() {
    RequestInterstitial();
    LoadInterstitial();
    co_return;
}

void MainMenuAds::AdMobInitialize() { InitializeAdMob(*this, googleAdsID); }
void MainMenuAds::RequestInterstitial() { interstitialAdMob = RequestAdMobInterstitial(*this, googleInterstitial1); }
void MainMenuAds::LoadInterstitial() {
    interstitialAdFacebook = LoadAudienceNetworkInterstitial(*this, facebookInterstitial1);
}

void MainMenuAds::AdMobInterstitial() {
    // IsAdMobLoaded also covers a null pointer, as before the first request or without an AdMob
    // client.
    if (IsAdMobLoaded(interstitialAdMob)) interstitialAdMob->Show();
}

// With both networks loaded, for example, Options shows the Audience Network advertisement and
// clears isLoaded; a later Play finds it false, logs, and turns to the AdMob one.
void MainMenuAds::ShowInterstitial() {
    if (isLoaded) {
        interstitialAdFacebook->Show();
        isLoaded = false;
        return;
    }
    Log("Interstitial Ad not loaded!");
    AdMobInterstitial();
}

void MainMenuAds::PlayButtonAd() {
    ShowInterstitial();
    StartRaceOf(*this, "PlayButtonAd");
}

void MainMenuAds::OptionsButtonAd() {
    ShowInterstitial();
    // The method name is a plain string that the compiler does not check, so a rename in the menu
    // class has to be repeated here.
    mainMenuController.Call("OptionsMenuOpen", *this, "OptionsButtonAd");
}

void MainMenuAds::QuitButtonAd() {
    ShowInterstitial();
    QuitGameOf(*this, "QuitButtonAd");
}

// No replacement is requested here, since AdsServersConnect has already started the Audience
// Network load on its own.
void MainMenuAds::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs&) {
    DestroyAdMob(interstitialAdMob);
}
void MainMenuAds::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) {}
void MainMenuAds::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    DestroyAdMob(interstitialAdMob);
}
void MainMenuAds::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

void MainMenuAds::InterstitialAdDidLoad() {
    Log("Interstitial ad loaded.");
    isLoaded = true;
}
// A failed load does not set isLoaded, so later button presses fall through to AdMob. If AdMob is
// still loading now, AdMobInterstitial does nothing and the next press tries again.
void MainMenuAds::InterstitialAdDidFailWithError(const std::string& error) {
    Log("Interstitial ad failed to load with error: " + error);
    DisposeAudienceNetwork(interstitialAdFacebook);
    AdMobInterstitial();  // a loaded AdMob advertisement takes its place at once
}
void MainMenuAds::InterstitialAdWillLogImpression() { Log("Interstitial ad logged impression."); }
void MainMenuAds::InterstitialAdDidClick() {
    Log("Interstitial ad clicked.");
    DisposeAudienceNetwork(interstitialAdFacebook);
}
void MainMenuAds::InterstitialAdDidClose() {
    Log("Interstitial ad did close.");
    DisposeAudienceNetwork(interstitialAdFacebook);
}

// ---------------------------------------------------------------------------------------------
// MainMenuAdsNoFB: AdMob alone.

void MainMenuAdsNoFB::OnStart() {
    gameController = Scene().Find<GameController>();
    mainMenuController.Find(*this);
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    StartRoutine(CallFirstAds());
}

Routine MainMenuAdsNoFB::CallFirstAds() {
    // Buttons already work during this wait: interstitialAdMob is still null, so a press goes
    // straight to its action.
    co_await WaitSeconds(0.1f);
    AdMobInitialize();
    StartRoutine(AdsServersConnect());
}

Routine MainMenuAdsNoFB::AdsServersConnect() {
    RequestInterstitial();
    co_return;
}

void MainMenuAdsNoFB::AdMobInitialize() { InitializeAdMob(*this, googleAdsID); }
void MainMenuAdsNoFB::RequestInterstitial() {
    interstitialAdMob = RequestAdMobInterstitial(*this, googleInterstitial1);
}
void MainMenuAdsNoFB::AdMobInterstitial() {
    if (IsAdMobLoaded(interstitialAdMob)) interstitialAdMob->Show();
}

// There is no isLoaded flag in this variant; the three hooks ask the AdMob object itself at each
// press.
void MainMenuAdsNoFB::PlayButtonAd() {
    AdMobInterstitial();
    StartRaceOf(*this, "PlayButtonAd");
}
void MainMenuAdsNoFB::OptionsButtonAd() {
    AdMobInterstitial();
    mainMenuController.Call("OptionsMenuOpen", *this, "OptionsButtonAd");
}
void MainMenuAdsNoFB::QuitButtonAd() {
    AdMobInterstitial();
    QuitGameOf(*this, "QuitButtonAd");
}

void MainMenuAdsNoFB::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs&) {
    DestroyAdMob(interstitialAdMob);
}
void MainMenuAdsNoFB::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) {}
void MainMenuAdsNoFB::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    DestroyAdMob(interstitialAdMob);
}
void MainMenuAdsNoFB::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

}  // namespace racer
