#pragma once
// The calls every ad component makes on the two networks, in the order the game makes them:
// AdMob create, subscribe the four handlers (failed to load, opening, closed, leaving the
// application), load with a default request; Audience Network create, register with the
// component's object, install the five callbacks, load. The component names its handlers as
// below; each runs on the main thread, and not at all once the component's scene is gone.
#include <memory>
#include <string>

#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Engine.h"

namespace racer {

/// Initialises AdMob with the application identifier (nothing without a client in this run).
inline void InitializeAdMob(const Component& c, const std::string& appId) {
    if (AdMobClient* client = c.Engine().AdMob()) client->Initialize(appId);
}

/// Creates and loads an AdMob interstitial for `unit` with C's four handlers; null without a
/// client in this run (engine tests), which counts as not loaded everywhere.
template <typename C>
std::shared_ptr<AdMobInterstitialAd> RequestAdMobInterstitial(C& c, const std::string& unit) {
    AdMobClient* client = c.Engine().AdMob();
    if (!client) return nullptr;
    auto ad = client->CreateInterstitial(unit);
    if (!ad) return nullptr;
    ad->onAdFailedToLoad.Subscribe(c, [&c](AdMobInterstitialAd& s, const AdFailedToLoadEventArgs& a) {
        c.HandleOnAdFailedToLoad(s, a);
    });
    ad->onAdOpening.Subscribe(c, [&c](AdMobInterstitialAd& s, const AdMobEventArgs& a) { c.HandleOnAdOpened(s, a); });
    ad->onAdClosed.Subscribe(c, [&c](AdMobInterstitialAd& s, const AdMobEventArgs& a) { c.HandleOnAdClosed(s, a); });
    ad->onAdLeavingApplication.Subscribe(
        c, [&c](AdMobInterstitialAd& s, const AdMobEventArgs& a) { c.HandleOnAdLeavingApplication(s, a); });
    ad->LoadAd(AdRequest{});
    return ad;
}

/// True if the AdMob interstitial exists and the network says it is loaded.
inline bool IsAdMobLoaded(const std::shared_ptr<AdMobInterstitialAd>& ad) { return ad && ad->IsLoaded(); }
inline void DestroyAdMob(const std::shared_ptr<AdMobInterstitialAd>& ad) {
    if (ad) ad->Destroy();
}

/// Creates, registers and loads an Audience Network interstitial for `placement` with C's five
/// callbacks; null without a client in this run.
template <typename C>
std::shared_ptr<AudienceNetworkInterstitialAd> LoadAudienceNetworkInterstitial(C& c, const std::string& placement) {
    AudienceNetworkClient* client = c.Engine().AudienceNetwork();
    if (!client) return nullptr;
    auto ad = client->CreateInterstitial(placement);
    if (!ad) return nullptr;
    ad->Register(c.Object());
    ad->interstitialAdDidLoad = [&c] { c.InterstitialAdDidLoad(); };
    ad->interstitialAdDidFailWithError = [&c](const std::string& error) { c.InterstitialAdDidFailWithError(error); };
    ad->interstitialAdWillLogImpression = [&c] { c.InterstitialAdWillLogImpression(); };
    ad->interstitialAdDidClick = [&c] { c.InterstitialAdDidClick(); };
    ad->interstitialAdDidClose = [&c] { c.InterstitialAdDidClose(); };
    ad->LoadAd();
    return ad;
}

inline void DisposeAudienceNetwork(const std::shared_ptr<AudienceNetworkInterstitialAd>& ad) {
    if (ad) ad->Dispose();
}

}  // namespace racer
