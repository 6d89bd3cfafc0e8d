#pragma once
// The circuit selection's advertisements. SelectLevelAds uses both networks, SelectLevelAdsNoFB
// AdMob alone; the hooks use AdMob in both. Unlike the main menu, the screen action waits for
// the advertisement: with an AdMob advertisement loaded the hook shows it and the screen is left
// when the player closes it; with none, at once. `playGame` remembers the pending action.
//
// After an Audience Network load failure, SelectLevelAds shows a loaded AdMob advertisement in
// its place, but never leaves the screen without the player's choice: when that fallback (not a
// hook) showed the advertisement, its closing performs no screen action; when the failure comes
// while a hook's advertisement is on screen, the action runs once, when that one closes.
#include <memory>
#include <string>

#include "ads/ScreenLink.h"
#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Component.h"

namespace racer {

class SelectLevelAds final : public Component {
public:
    ScreenLink levelSelection{"LevelSelection"};  ///< found by type at start
    std::string googleAdsID;                      ///< "GoogleAdsID"
    std::string googleInterstitial1;              ///< "GoogleInterstitial1"
    std::string facebookInterstitial1;            ///< "FacebookInterstitial1"
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;                 ///< owned; none until requested
    std::shared_ptr<AudienceNetworkInterstitialAd> interstitialAdFacebook;  ///< owned; none until loaded
    bool isLoaded = false;                        ///< Audience Network loaded and not yet shown
    bool playGame = true;                         ///< pending action: true race, false main menu

    void OnStart() override;

    void PlayButtonAd();      ///< playGame = true; AdMobInterstitial
    void MainMenuButtonAd();  ///< playGame = false; AdMobInterstitial

    void AdMobInitialize();
    void RequestInterstitial();
    /// Shows a loaded AdMob advertisement (the action follows its closing); otherwise performs
    /// the screen action at once.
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
    void ScreenAction();
    bool fallbackShown = false;  // the AdMob advertisement on screen came from the fallback
};

class SelectLevelAdsNoFB final : public Component {
public:
    ScreenLink levelSelection{"LevelSelection"};  ///< found by type at start
    std::string googleAdsID;                      ///< "GoogleAdsID"
    std::string googleInterstitial1;              ///< "GoogleInterstitial1"
    std::shared_ptr<AdMobInterstitialAd> interstitialAdMob;  ///< owned; none until requested
    bool playGame = true;                         ///< pending action: true race, false main menu

    void OnStart() override;

    void PlayButtonAd();
    void MainMenuButtonAd();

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
    void ScreenAction();
};

}  // namespace racer
