#pragma once
// The AdMob client as the game uses it: initialise with the application identifier, create an
// interstitial for a unit identifier, subscribe its four events (failed to load, opening,
// closed, leaving the application), load it with a default request, ask whether it is loaded,
// show it, destroy it. Nothing else of the network is used.
//
// The phone library does not exist on this platform: HttpAdMob (platform/ads/HttpAdNetworks.h)
// reaches an ad server over HTTP(S) instead, and tests implement the two interfaces below. An
// implementation raises events through the protected Raise helpers, which queue the handlers to
// the main thread (platform/ads/AdEvent.h).
#include <memory>
#include <string>

#include "platform/core/MainThreadQueue.h"
#include "platform/ads/AdEvent.h"

namespace racer {

/// A default ad request: no targeting, no keywords, no test devices.
struct AdRequest {};

/// Arguments of the opening, closed and leaving-the-application events (none).
struct AdMobEventArgs {};

/// Arguments of the failed-to-load event.
struct AdFailedToLoadEventArgs {
    std::string message;  ///< the network's reason, one line
};

class AdMobInterstitialAd : public std::enable_shared_from_this<AdMobInterstitialAd> {
public:
    explicit AdMobInterstitialAd(MainThreadQueue& queue) : queue(queue) {}
    virtual ~AdMobInterstitialAd() = default;
    AdMobInterstitialAd(const AdMobInterstitialAd&) = delete;
    AdMobInterstitialAd& operator=(const AdMobInterstitialAd&) = delete;

    AdEvent<AdMobInterstitialAd, AdFailedToLoadEventArgs> onAdFailedToLoad;
    AdEvent<AdMobInterstitialAd, AdMobEventArgs> onAdOpening;
    AdEvent<AdMobInterstitialAd, AdMobEventArgs> onAdClosed;
    AdEvent<AdMobInterstitialAd, AdMobEventArgs> onAdLeavingApplication;

    /// Starts loading; success is learnt only from IsLoaded, failure only from the event.
    virtual void LoadAd(const AdRequest& request) = 0;
    /// True once loaded, until shown or destroyed.
    virtual bool IsLoaded() const = 0;
    /// Shows it over the screen; returns at once (nothing if it is not loaded).
    virtual void Show() = 0;
    /// Releases it: a load under way is dropped, IsLoaded is false from now on. An interstitial
    /// on screen stays there until the player closes it, and still reports closing.
    virtual void Destroy() = 0;

protected:
    void RaiseFailedToLoad(std::string message) {
        onAdFailedToLoad.Raise(queue, shared_from_this(), AdFailedToLoadEventArgs{std::move(message)});
    }
    void RaiseOpening() { onAdOpening.Raise(queue, shared_from_this(), {}); }
    void RaiseClosed() { onAdClosed.Raise(queue, shared_from_this(), {}); }
    void RaiseLeavingApplication() { onAdLeavingApplication.Raise(queue, shared_from_this(), {}); }
    bool AnyoneListens() const {
        return onAdFailedToLoad.HasLiveHandler() || onAdOpening.HasLiveHandler() || onAdClosed.HasLiveHandler() ||
               onAdLeavingApplication.HasLiveHandler();
    }
    MainThreadQueue& queue;
};

class AdMobClient {
public:
    virtual ~AdMobClient() = default;
    /// Initialises the network with the application identifier (called on every screen visit).
    virtual void Initialize(const std::string& appId) = 0;
    /// A new interstitial for a unit identifier; the caller owns it.
    virtual std::shared_ptr<AdMobInterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
};

}  // namespace racer
