#pragma once
// The main menu's advertisements. MainMenuAds uses both networks and asks Audience Network
// first; MainMenuAdsNoFB uses AdMob alone. Each hook asks for an advertisement and then, in the
// same step and whatever the answer, performs its button's screen action: the advertisement
// never delays or replaces it. Which of the two the menu carries is scene data.
#include <memory>
#include <string>

#include "ads/ScreenLink.h"
#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Component.h"

namespace racer {

class GameController;

class MainMenuAds final : public Component {
public:
    GameController* gameController = nullptr;  ///< found by type at start (not owned)
    ScreenLink mainMenuController{"MainMenuController"};  ///< found by type at start
    std::string googleAdsID;                    ///< "GoogleAdsID"
    std::string googleInterstitial1;            ///< "GoogleInterstitial1"
    std::string facebookInterstitial1;          ///< "FacebookInterstitial1"
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;                 ///< owned; none until requested
    std::shared_ptr<AudienceNetworkInterstitialAd> interstitialAdFacebook;  ///< owned; none until loaded
    bool isLoaded = false;                      ///< Audience Network loaded and not yet shown

    void OnStart() override;

    void PlayButtonAd();     ///< advertisement, then GameController::StartRace
    void OptionsButtonAd();  ///< advertisement, then MainMenuController::OptionsMenuOpen
    void QuitButtonAd();     ///< advertisement, then GameController::QuitGame

    void AdMobInitialize();
    void RequestInterstitial();
    void AdMobInterstitial();
    void LoadInterstitial();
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
    Routine CallFirstAds();
    Routine AdsServersConnect();
};

class MainMenuAdsNoFB final : public Component {
public:
    GameController* gameController = nullptr;  ///< found by type at start (not owned)
    ScreenLink mainMenuController{"MainMenuController"};  ///< found by type at start
    std::string googleAdsID;                    ///< "GoogleAdsID"
    std::string googleInterstitial1;            ///< "GoogleInterstitial1"
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;  ///< owned; none until requested

    void OnStart() override;

    void PlayButtonAd();
    void OptionsButtonAd();
    void QuitButtonAd();

    void AdMobInitialize();
    void RequestInterstitial();
    void AdMobInterstitial();

    void HandleOnAdFailedToLoad(AdMobInterstitialAd& sender, const AdFailedToLoadEventArgs& args);
    void HandleOnAdOpened(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdClosed(AdMobInterstitialAd& sender, const AdMobEventArgs& args);
    void HandleOnAdLeavingApplication(AdMobInterstitialAd& sender, const AdMobEventArgs& args);

private:
    Routine CallFirstAds();
    Routine AdsServersConnect();
};

}  // namespace racer
