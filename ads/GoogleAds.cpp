/*
 * Runs the AdMob half of the start-up chain and decides when the loading scene stops waiting for
 * an advertisement. LoadingAds calls AdMobInitialize, then RequestInterstitial and, once its timer
 * reaches 4 s, FirstInterstitial; from there the network's events or ChainDeadline lead on to
 * LoadMainMenu. The shown flags here and in FacebookAds tell the deadline to leave the rest to the
 * advertisement's own events.
 */
#include "ads/GoogleAds.h"

#include "ads/AdCalls.h"
#include "ads/FacebookAds.h"
#include "ads/LoadingAds.h"
#include "platform/core/Scene.h"

namespace racer {

void GoogleAds::OnFirstInit() {
    // In the first-initialisation pass: before LoadingAds's start calls in.
    loadingAds = Scene().Find<LoadingAds>();
    facebookAds = Scene().Find<FacebookAds>();
}

void GoogleAds::AdMobInitialize() {
    Log("AdMob inicializado: los anuncios de prueba muestran sus propios mensajes a continuación");
    InitializeAdMob(*this, loadingAds ? loadingAds->googleAdsID : std::string());
}

void GoogleAds::RequestInterstitial() {
    interstitialAdMob = RequestAdMobInterstitial(*this, loadingAds ? loadingAds->googleInterstitial1 : std::string());
}

void GoogleAds::FirstInterstitial() {
    if (IsAdMobLoaded(interstitialAdMob)) {
        interstitialAdMob->Show();
        shown = true;
        Log("Cargamos menú principal mientras se muestra el Interstitial de AdMob");
    } else if (facebookAds) {
        facebookAds->LoadInterstitial();
    }
    // The deadline starts on both paths; if the AdMob advertisement was shown, ChainShowedAd makes
    // it end without acting.
    StartRoutine(ChainDeadline());
}

bool GoogleAds::ChainShowedAd() const { return shown || (facebookAds && facebookAds->Shown()); }

Routine GoogleAds::ChainDeadline() {
    // FirstInterstitial runs at about 4 s, so this resumes near 14 s of scene time. A replacement
    // loaded at 6 s stays off screen until then, unless AdMob fails first.
    co_await WaitSeconds(kChainDeadlineSeconds);
    // An advertisement on screen ends the chain when it closes; a load under way ends it itself.
    if (ChainShowedAd() || !loadingAds || loadingAds->MainMenuLoading()) co_return;
    if (facebookAds && facebookAds->isLoaded) {
        // The cast prints 10, where std::to_string of the float would give 10.000000.
        Log("GoogleAds: AdMob still loading after " + std::to_string(int(kChainDeadlineSeconds)) +
            " s; showing the Audience Network advertisement that has loaded");
        facebookAds->ShowInterstitial();
    } else {
        Log("GoogleAds: no advertisement " + std::to_string(int(kChainDeadlineSeconds)) +
            " s after the first interstitial; going on to the main menu");
        loadingAds->LoadMainMenu();
    }
}

void GoogleAds::HandleOnAdFailedToLoad(AdMobInterstitialAd&, const AdFailedToLoadEventArgs& args) {
    Log("HandleFailedToReceiveAd event received with message: " + args.message);
    // ShowInterstitial itself asks for the main menu when no replacement has loaded, so this
    // branch needs no check of isLoaded.
    if (facebookAds) facebookAds->ShowInterstitial();
    else if (loadingAds) loadingAds->LoadMainMenu();
    DestroyAdMob(interstitialAdMob);
}

void GoogleAds::HandleOnAdOpened(AdMobInterstitialAd&, const AdMobEventArgs&) { Log("HandleAdOpened event received"); }

void GoogleAds::HandleOnAdClosed(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdClosed event received");
    Log("Cargando Menú Principal...");
    if (loadingAds) loadingAds->LoadMainMenu();
    DestroyAdMob(interstitialAdMob);
}

void GoogleAds::HandleOnAdLeavingApplication(AdMobInterstitialAd&, const AdMobEventArgs&) {
    Log("HandleAdLeavingApplication event received");
    DestroyAdMob(interstitialAdMob);
}

}  // namespace racer
