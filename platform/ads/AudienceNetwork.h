#pragma once
// The Audience Network client as the game uses it: create an interstitial for a placement
// identifier, register it with the scene object that carries the ad component, install five
// callbacks (loaded, failed to load with an error text, impression logged, clicked, closed),
// load it, show it, dispose of it. The network is not initialised with an application
// identifier. As for AdMob (platform/ads/AdMob.h), HttpAudienceNetwork reaches an ad server over
// HTTP(S) and tests implement the interfaces.
//
// Callbacks run on the main thread at the start of a frame, never inside the call that caused
// them, and only while the registered object's scene is there (unregistered: while the
// interstitial is).
#include <functional>
#include <memory>
#include <string>

#include "platform/core/MainThreadQueue.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace racer {

class AudienceNetworkInterstitialAd : public std::enable_shared_from_this<AudienceNetworkInterstitialAd> {
public:
    explicit AudienceNetworkInterstitialAd(MainThreadQueue& queue) : queue(queue) {}
    virtual ~AudienceNetworkInterstitialAd() = default;
    AudienceNetworkInterstitialAd(const AudienceNetworkInterstitialAd&) = delete;
    AudienceNetworkInterstitialAd& operator=(const AudienceNetworkInterstitialAd&) = delete;

    std::function<void()> interstitialAdDidLoad;
    std::function<void(const std::string& error)> interstitialAdDidFailWithError;
    std::function<void()> interstitialAdWillLogImpression;
    std::function<void()> interstitialAdDidClick;
    std::function<void()> interstitialAdDidClose;

    /// Ties the callbacks to the object's scene: once it has ended they are dropped.
    void Register(const SceneObject& object) { owner = object.Scene().Lifetime(); registered = true; }
    /// Starts loading (asynchronous).
    virtual void LoadAd() = 0;
    /// Shows it if loaded; the result says whether it was (callers may ignore it).
    virtual bool Show() = 0;
    /// Releases it; on screen, it leaves the screen.
    virtual void Dispose() = 0;
    /// False once disposed.
    virtual bool IsValid() const = 0;

protected:
    enum class Callback { Loaded, Failed, Impression, Clicked, Closed };
    /// Queues one callback (as installed now) for the main thread.
    void Raise(Callback which, std::string error = {});
    /// True while a callback can still reach a live handler.
    bool AnyoneListens() const { return registered ? !owner.expired() : true; }
    MainThreadQueue& queue;

private:
    MainThreadQueue::Lifetime owner;
    bool registered = false;
};

class AudienceNetworkClient {
public:
    virtual ~AudienceNetworkClient() = default;
    /// A new interstitial for a placement identifier; the caller owns it.
    virtual std::shared_ptr<AudienceNetworkInterstitialAd> CreateInterstitial(const std::string& placementId) = 0;
};

}  // namespace racer
