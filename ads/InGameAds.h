#pragma once
// The race scene's ad component and the hook through which the race ends. It shows the race's
// AdMob interstitial, when one is loaded, at a pause and at the end of the race, and performs
// the matching race operation in the same step whether or not an advertisement was shown; the
// next-race, restart, quit and main-menu hooks perform their race operation without one.
//
// The race asks AdMob for its interstitial 0.6 s into the scene; when that request fails, the
// Audience Network replacement is loaded and shown the moment it has loaded, during the
// countdown or the race.
#include <memory>
#include <string>

#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Component.h"
#include "race/EndOfRaceHook.h"

namespace racer {

class GameController;
class RaceController;

class InGameAds final : public Component, public EndOfRaceHook {
public:
    GameController* gameController = nullptr;   ///< found by type at start (not owned)
    RaceController* raceController = nullptr;   ///< found by type at start (not owned)
    std::string googleAdsID;                    ///< AdMob application identifier ("GoogleAdsID")
    std::string googleInterstitial1;            ///< AdMob unit identifier ("GoogleInterstitial1")
    std::string facebookInterstitial1;          ///< Audience Network placement ("FacebookInterstitial1")
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;  ///< none until requested; owned
    std::shared_ptr<AudienceNetworkInterstitialAd> interstitialAdFacebook;  ///< none until loaded; owned
    bool isLoaded = false;                      ///< Audience Network interstitial loaded, not yet shown

    void OnStart() override;

    /// Shows the AdMob interstitial if there is one and it is loaded; otherwise nothing.
    void AdMobInterstitial();

    /// The player finished the last lap: advertisement if loaded, then RaceController::EndRace.
    void EndRaceAd() override;
    /// Pause button: advertisement if loaded, then toggles the pause as GameController::Pause.
    void PauseButtonAd();
    /// Next-race button: GameController::StartRace.
    void NextRaceButtonAd();
    /// Restart button: GameController::RestartRace.
    void RestartRaceButtonAd();
    /// Quit button: GameController::QuitGame.
    void QuitRaceButtonAd();
    /// Main-menu button: GameController::ReturnToMainMenu.
    void MainMenuButtonAd();

    void AdMobInitialize();
    /// Logs the unit identifier, then creates and loads the AdMob interstitial.
    void RequestInterstitial();
    /// The replacement after an AdMob failure.
    void LoadInterstitial();
    /// Shows the replacement if it has loaded (no AdMob fallback).
    void ShowInterstitial();

    void HandleOnAdFailedToLoad(AdMobInterstitialAd& sender, const AdFailedToLoadEventArgs& args);
    void HandleOnAdOpened(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdClosed(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdLeavingApplication(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void InterstitialAdDidLoad();
    void InterstitialAdDidFailWithError(const std::string& error);
    void InterstitialAdWillLogImpression();
    void InterstitialAdDidClick();
    void InterstitialAdDidClose();

private:
    /// 0.1 s, initialise AdMob, 0.5 s, request (scaled game time).
    Routine CallFirstAds();
    bool HasGameController(const char* hook) const;
};

}  // namespace racer
