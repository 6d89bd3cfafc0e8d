/*
 * Stands in for both ad networks so that a test can play the network and the player. A client
 * makes each interstitial with its current mode, keeps a shared pointer to it and lends it the
 * client's list of calls, so creating, loading, showing and disposing end up in one ordered
 * record. A test sets the mode before the game code asks for an ad, or picks up the latest ad
 * through Last() and finishes, fails, clicks or closes it by hand. The engine and the client must
 * outlive the use of the ads.
 */
#pragma once
// In-test ad networks: each interstitial loads, fails or stalls on the test's command (or as the
// client's mode says at LoadAd), and its events go through the real main-thread queue, so the
// components' handlers run at the start of the next frame as with the real clients.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Engine.h"

namespace racer::test {

/// What a load does when it is asked for.
enum class FakeLoad { Stall, Fill, Fail };

class FakeAdMobAd final : public AdMobInterstitialAd {
public:
    FakeAdMobAd(MainThreadQueue& queue, std::string unit, std::vector<std::string>& calls)
        : AdMobInterstitialAd(queue), unit(std::move(unit)), calls(calls) {}
    // The outcome is settled inside the call: Fill makes the ad ready at once, Fail raises the
    // failure event, and Stall does neither until the test calls FinishLoading or FailLoading.
    void LoadAd(const AdRequest&) override {
        calls.push_back("AdMob load " + unit);
        ++loads;
        if (mode == FakeLoad::Fill) FinishLoading();
        if (mode == FakeLoad::Fail) FailLoading(failMessage);
    }
    bool IsLoaded() const override { return loaded && !destroyed; }
    // Showing uses up the load: a second Show does nothing, and is not recorded, until the ad has
    // finished loading again.
    void Show() override {
        if (!IsLoaded()) return;
        calls.push_back("AdMob show");
        loaded = false;
        onScreen = true;
        ++shown;
        RaiseOpening();
    }
    void Destroy() override {
        calls.push_back("AdMob destroy");
        destroyed = true;
    }

    // The network's side, on command.
    void FinishLoading() {
        // A load that finishes after Destroy is dropped. No event is raised for a finished load,
        // so readiness is seen through IsLoaded.
        if (!destroyed) loaded = true;
    }
    void FailLoading(const std::string& message) { RaiseFailedToLoad(message); }
    void PlayerCloses() {
        onScreen = false;
        RaiseClosed();
    }
    void PlayerLeaves() { RaiseLeavingApplication(); }
    bool Listened() const { return AnyoneListens(); }

    std::string unit;
    FakeLoad mode = FakeLoad::Stall;
    std::string failMessage;
    int loads = 0;
    int shown = 0;
    bool loaded = false;
    bool destroyed = false;
    bool onScreen = false;

private:
    // Refers to the client's list, so the ad must not be used after its client is gone.
    std::vector<std::string>& calls;
};

class FakeAdMob final : public AdMobClient {
public:
    explicit FakeAdMob(Engine& engine) : engine(engine) {}
    void Initialize(const std::string& appId) override { calls.push_back("AdMob initialize " + appId); }
    // Mode and message are copied into the ad here; changing them on the client later affects the
    // next ad, not those already made.
    std::shared_ptr<AdMobInterstitialAd> CreateInterstitial(const std::string& unitId) override {
        calls.push_back("AdMob create " + unitId);
        auto ad = std::make_shared<FakeAdMobAd>(engine.MainThread(), unitId, calls);
        ad->mode = mode;
        ad->failMessage = failMessage;
        ads.push_back(ad);
        return ad;
    }
    /// The latest interstitial, null if none was made.
    FakeAdMobAd* Last() const { return ads.empty() ? nullptr : ads.back().get(); }

    FakeLoad mode = FakeLoad::Stall;
    std::string failMessage = "No fill";
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<FakeAdMobAd>> ads;  // kept to drive them after their owner went

private:
    Engine& engine;
};

class FakeAudienceNetworkAd final : public AudienceNetworkInterstitialAd {
public:
    FakeAudienceNetworkAd(MainThreadQueue& queue, std::string placement, std::vector<std::string>& calls)
        : AudienceNetworkInterstitialAd(queue), placement(std::move(placement)), calls(calls) {}
    void LoadAd() override {
        calls.push_back("AN load " + placement);
        ++loads;
        if (mode == FakeLoad::Fill) FinishLoading();
        if (mode == FakeLoad::Fail) FailLoading(failMessage);
    }
    // A refused Show returns false and leaves no entry in the calls, so "AN show" in the list
    // means that the ad really went on screen.
    bool Show() override {
        if (!loaded || disposed) return false;
        calls.push_back("AN show");
        loaded = false;
        onScreen = true;
        ++shown;
        return true;
    }
    // Takes the ad off the screen without raising Closed; that event comes from PlayerCloses.
    void Dispose() override {
        calls.push_back("AN dispose");
        disposed = true;
        onScreen = false;
    }
    bool IsValid() const override { return !disposed; }

    // Unlike the AdMob fake, this raises an event when the load finishes, and does so even after
    // Dispose; Show still refuses a disposed ad.
    void FinishLoading() {
        loaded = true;
        Raise(Callback::Loaded);
    }
    void FailLoading(const std::string& error) { Raise(Callback::Failed, error); }
    void Impression() { Raise(Callback::Impression); }
    void PlayerClicks() { Raise(Callback::Clicked); }
    void PlayerCloses() {
        onScreen = false;
        Raise(Callback::Closed);
    }

    std::string placement;
    FakeLoad mode = FakeLoad::Stall;
    std::string failMessage;
    int loads = 0;
    int shown = 0;
    bool loaded = false;
    bool disposed = false;
    bool onScreen = false;

private:
    std::vector<std::string>& calls;
};

class FakeAudienceNetwork final : public AudienceNetworkClient {
public:
    explicit FakeAudienceNetwork(Engine& engine) : engine(engine) {}
    std::shared_ptr<AudienceNetworkInterstitialAd> CreateInterstitial(const std::string& placementId) override {
        calls.push_back("AN create " + placementId);
        auto ad = std::make_shared<FakeAudienceNetworkAd>(engine.MainThread(), placementId, calls);
        ad->mode = mode;
        ad->failMessage = failMessage;
        ads.push_back(ad);
        return ad;
    }
    // The pointer is borrowed: the list's shared pointer keeps the ad alive after the game code
    // has let go of it. Null until the first ad is created.
    FakeAudienceNetworkAd* Last() const { return ads.empty() ? nullptr : ads.back().get(); }
    FakeLoad mode = FakeLoad::Stall;
    std::string failMessage = "No fill";
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<FakeAudienceNetworkAd>> ads;

private:
    Engine& engine;
};

}  // namespace racer::test
