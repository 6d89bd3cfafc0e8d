#include "ads/LoadingAds.h"

#include "ads/GoogleAds.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "state/SavedStateKeys.h"

namespace racer {

const char* LoadingTextFor(float timer) {
    // Each test that holds overwrites the one before, as the dots grow.
    const char* text = "Loading";
    if (timer >= 1.0f) text = "Loading.";
    if (timer >= 2.0f) text = "Loading..";
    if (timer >= 3.0f) text = "Loading...";
    return text;
}

void LoadingAds::OnStart() {
    adMobAds = Scene().Find<GoogleAds>();
    GetAllIDs();
}

void LoadingAds::GetAllIDs() {
    googleAdsID = SavedState().GetString(kGoogleAdsId);
    googleInterstitial1 = SavedState().GetString(kGoogleInterstitial1);
    googleInterstitial2 = SavedState().GetString(kGoogleInterstitial2);
    facebookAdsID = SavedState().GetString(kFacebookAdsId);
    facebookInterstitial1 = SavedState().GetString(kFacebookInterstitial1);
    facebookInterstitial2 = SavedState().GetString(kFacebookInterstitial2);
    if (adMobAds) {
        adMobAds->AdMobInitialize();
        adMobAds->RequestInterstitial();
    } else {
        Log("LoadingAds: no GoogleAds in the scene; no advertisement before the main menu");
    }
    StartRoutine(LoadingScreen());
}

Routine LoadingAds::LoadingScreen() {
    for (;;) {
        // The first pass runs inside the start step and adds the frame's time; the later ones
        // run right after a fixed step and add its length.
        timer += Time().Delta();
        if (loadingText) loadingText->text = LoadingTextFor(timer);
        if (timer >= 4.0f) {
            timer = 0.0f;
            if (adMobAds) adMobAds->FirstInterstitial();
            else LoadMainMenu();  // nothing else would ever leave this scene
            co_await NextFixedStep();
            co_return;
        }
        co_await NextFixedStep();
    }
}

void LoadingAds::LoadMainMenu() {
    Log("Carga de Menú principal en proceso...");
    // The chain can ask more than once (a late failure, click or close): one load is enough.
    if (menuLoad) return;
    menuLoad = Engine().LoadSceneInBackground(Scene().BuildIndex() + 1);
}

}  // namespace racer
