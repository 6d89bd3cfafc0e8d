#pragma once
// The race scene's ad component and the hook through which the race ends. It shows the race's
// AdMob interstitial, when one is loaded, at a pause and at the end of the race, and performs
// the matching race operation in the same step whether or not an advertisement was shown; the
// next-race, restart, quit and main-menu hooks perform their race operation without one.
//
// Known limitation: the AdMob request (CallFirstAds, RequestInterstitial, its handlers) and the
// Audience Network replacement are not built yet, so interstitialAdMob stays empty and no
// advertisement is shown; every hook already runs its race operation as it will then.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "race/EndOfRaceHook.h"

namespace racer {

class GameController;
class RaceController;

/// What the race needs of an AdMob interstitial: whether it is loaded, and showing it. The ad
/// network's client provides it once a request has been made.
class AdMobInterstitialHandle {
public:
    virtual ~AdMobInterstitialHandle() = default;
    /// False while loading, after a failure, and once it has been shown or destroyed.
    virtual bool IsLoaded() const = 0;
    /// Shows the advertisement; returns at once (it covers the screen until closed).
    virtual void Show() = 0;
};

/// Audience Network interstitial, for the replacement after an AdMob failure (not built yet).
class AudienceNetworkInterstitialHandle;

class InGameAds final : public Component, public EndOfRaceHook {
public:
    GameController* gameController = nullptr;   ///< found by type at start (not owned)
    RaceController* raceController = nullptr;   ///< found by type at start (not owned)
    std::string googleAdsID;                    ///< AdMob application identifier ("GoogleAdsID")
    std::string googleInterstitial1;            ///< AdMob unit identifier ("GoogleInterstitial1")
    std::string facebookInterstitial1;          ///< Audience Network placement ("FacebookInterstitial1")
    std::shared_ptr<AdMobInterstitialHandle> interstitialAdMob;  ///< none until requested; owned
    std::shared_ptr<AudienceNetworkInterstitialHandle> interstitialAdFacebook;  ///< none until loaded; owned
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

private:
    bool HasGameController(const char* hook) const;
};

}  // namespace racer
