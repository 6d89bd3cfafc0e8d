#include "ads/InGameAds.h"

#include <string>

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
}

void InGameAds::AdMobInterstitial() {
    // Missing, still loading, failed or already shown: no advertisement, and no error.
    if (interstitialAdMob && interstitialAdMob->IsLoaded()) interstitialAdMob->Show();
}

void InGameAds::EndRaceAd() {
    AdMobInterstitial();
    // The end of the race runs behind the advertisement, in the same step.
    if (raceController) raceController->EndRace();
    else Log("InGameAds: no RaceController in the scene; the race cannot end");
}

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
