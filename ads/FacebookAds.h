#pragma once
// The loading scene's Audience Network replacement for the AdMob advertisement (see GoogleAds).
#include <memory>
#include <string>

#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Component.h"

namespace racer {

class LoadingAds;

class FacebookAds final : public Component {
public:
    LoadingAds* loadingAds = nullptr;  ///< placement identifier, LoadMainMenu (not owned)
    std::shared_ptr<AudienceNetworkInterstitialAd> interstitialAdFacebook;  ///< none until loaded; owned
    bool isLoaded = false;             ///< the replacement has loaded and not yet been shown

    void OnFirstInit() override;
    /// Creates, registers and loads the replacement for the facebookInterstitial1 of LoadingAds.
    void LoadInterstitial();
    /// Shows the replacement if it has loaded; otherwise logs and loads the main menu.
    void ShowInterstitial();

    void InterstitialAdDidLoad();
    void InterstitialAdDidFailWithError(const std::string& error);
    void InterstitialAdWillLogImpression();
    void InterstitialAdDidClick();
    void InterstitialAdDidClose();

    /// True once ShowInterstitial has shown the replacement.
    bool Shown() const { return shown; }

private:
    bool shown = false;
};

}  // namespace racer
