#pragma once
// The loading scene's AdMob side of the start-up chain. LoadingAds has it initialise AdMob and
// request its interstitial when the scene starts, and calls FirstInterstitial after 4 s: the
// AdMob advertisement is shown if it has loaded, otherwise FacebookAds loads the Audience
// Network replacement. Every way through the chain ends in LoadMainMenu of LoadingAds.
//
// Beyond the chain as designed: FirstInterstitial also starts a deadline. If 10 s later no
// advertisement of the chain has been shown and the main menu is not loading (AdMob still
// loading and never failing, say), the replacement is shown if it has loaded, and the main
// menu loads when it closes; otherwise the main menu is loaded then. So the loading scene
// always reaches the main menu.
#include <memory>

#include "platform/ads/AdMob.h"
#include "platform/core/Component.h"

namespace racer {

class FacebookAds;
class LoadingAds;

class GoogleAds final : public Component {
public:
    LoadingAds* loadingAds = nullptr;                   ///< identifiers, LoadMainMenu (not owned)
    FacebookAds* facebookAds = nullptr;                 ///< the Audience Network replacement (not owned)
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;  ///< none until requested; owned

    /// Seconds of game time after FirstInterstitial before the chain gives up waiting.
    static constexpr float kChainDeadlineSeconds = 10.0f;

    void OnFirstInit() override;
    /// Logs the diagnostic line and initialises AdMob with the googleAdsID of LoadingAds.
    void AdMobInitialize();
    /// Creates and loads the AdMob interstitial for the googleInterstitial1 of LoadingAds.
    void RequestInterstitial();
    /// Shows the AdMob interstitial if loaded, else starts the replacement.
    void FirstInterstitial();

    void HandleOnAdFailedToLoad(AdMobInterstitialAd& sender, const AdFailedToLoadEventArgs& args);
    void HandleOnAdOpened(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdClosed(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdLeavingApplication(AdMobInterstitialAd& sender, const AdMobEventArgs& args);

    /// True once the chain has shown an advertisement (either network's).
    bool ChainShowedAd() const;

private:
    Routine ChainDeadline();
    bool shown = false;
};

}  // namespace racer
