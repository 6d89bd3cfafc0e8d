/*
 * Drives the Audience Network interstitial that stands in when AdMob has nothing to show, and
 * hands control back to LoadingAds when it ends. GoogleAds starts the load; a finished load only
 * sets isLoaded, and the advertisement waits until GoogleAds calls ShowInterstitial, on an AdMob
 * failure or at its deadline. Failure, click and close each ask for the main menu, where
 * LoadingAds ignores repeats.
 */
#include "ads/FacebookAds.h"

#include "ads/AdCalls.h"
#include "ads/LoadingAds.h"
#include "platform/core/Scene.h"

namespace racer {

void FacebookAds::OnFirstInit() { loadingAds = Scene().Find<LoadingAds>(); }

void FacebookAds::LoadInterstitial() {
    interstitialAdFacebook =
        LoadAudienceNetworkInterstitial(*this, loadingAds ? loadingAds->facebookInterstitial1 : std::string());
    // Without a network client in this run nothing will ever answer: the chain goes on.
    if (!interstitialAdFacebook && loadingAds) loadingAds->LoadMainMenu();
}

void FacebookAds::ShowInterstitial() {
    // isLoaded is the only guard before the dereference, so it must not be true while
    // interstitialAdFacebook is null.
    if (isLoaded) {
        interstitialAdFacebook->Show();
        isLoaded = false;
        shown = true;
        return;
    }
    Log("Interstitial Ad not loaded!");
    if (loadingAds) loadingAds->LoadMainMenu();
}

void FacebookAds::InterstitialAdDidLoad() {
    Log("Interstitial ad loaded.");
    isLoaded = true;
}

void FacebookAds::InterstitialAdDidFailWithError(const std::string& error) {
    Log("Interstitial ad failed to load with error: " + error);
    if (loadingAds) loadingAds->LoadMainMenu();
    DisposeAudienceNetwork(interstitialAdFacebook);
}

void FacebookAds::InterstitialAdWillLogImpression() { Log("Interstitial ad logged impression."); }

void FacebookAds::InterstitialAdDidClick() {
    Log("Interstitial ad clicked.");
    if (loadingAds) loadingAds->LoadMainMenu();
    DisposeAudienceNetwork(interstitialAdFacebook);
}

void FacebookAds::InterstitialAdDidClose() {
    Log("Interstitial ad did close.");
    if (loadingAds) loadingAds->LoadMainMenu();
    DisposeAudienceNetwork(interstitialAdFacebook);
}

}  // namespace racer
