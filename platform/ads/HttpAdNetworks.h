#pragma once
// Both ad networks over HTTP(S), the form they take on this platform. Each network is an ad
// server at an address from the settings (admobServer, audienceNetworkServer). A load is
//
//   GET <server>/interstitial?app=<application id>&unit=<unit or placement id>
//
// with both values percent-encoded (AdMob sends the identifier it was initialised with,
// Audience Network an empty app). The server answers 200 with {"image": URL, "click": URL},
// 204 for no fill, or an error status whose body is the reason. Then the image is fetched and
// decoded; the interstitial has loaded once it has. Every failure reaches the game as the
// network's failed-to-load event with one line of text.
//
// An empty server address means no network: every load fails at once (the event still comes
// at the start of the next frame) and no request is made, so headless races stay the same and
// no run reaches for an outside address.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/AdMob.h"
#include "platform/ads/AudienceNetwork.h"
#include "platform/core/Engine.h"
#include "platform/net/ImageDecoder.h"

namespace racer {

class GameSettings;
class HttpRequest;
class InterstitialScreen;
struct AdCreativeFetch;

/// RFC 3986 percent-encoding: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view text);

/// One network's server and the loads under way, advanced once a frame.
class AdServerLink final : public FrameService {
public:
    /// `network` names it in error lines, `setting` is the key of its address.
    AdServerLink(Engine& engine, std::string network, std::string setting, std::string server);
    ~AdServerLink() override;
    AdServerLink(const AdServerLink&) = delete;
    AdServerLink& operator=(const AdServerLink&) = delete;

    /// What a finished load gives.
    struct Result {
        bool ok = false;
        std::string error;      ///< one line when !ok
        DecodedImage picture;
        std::string clickUrl;
    };
    /// A load under way; its owner keeps it and reads `done`/`result` (PollFrame fills them).
    struct Load {
        bool done = false;
        Result result;
        std::shared_ptr<HttpRequest> document;
        std::shared_ptr<HttpRequest> image;
    };
    /// Starts a load; an empty server (or no HTTP client) gives a load that is done and failed.
    std::shared_ptr<Load> Start(const std::string& app, const std::string& unit);
    /// The registered owner is told once its load is done.
    void Watch(std::shared_ptr<Load> load, std::function<void()> done);

    void PollFrame() override;
    Engine& Owner() const { return engine; }
    const std::string& Network() const { return network; }

private:
    void Advance(Load& load);
    Engine& engine;
    std::string network;
    std::string setting;
    std::string server;
    struct Watched {
        std::weak_ptr<Load> load;
        std::function<void()> done;
    };
    std::vector<Watched> watched;
};

class HttpAdMob final : public AdMobClient {
public:
    HttpAdMob(Engine& engine, InterstitialScreen& screen, std::string server);
    void Initialize(const std::string& appId) override { this->appId = appId; }
    std::shared_ptr<AdMobInterstitialAd> CreateInterstitial(const std::string& unitId) override;

private:
    AdServerLink link;
    InterstitialScreen& screen;
    std::string appId;
};

class HttpAudienceNetwork final : public AudienceNetworkClient {
public:
    HttpAudienceNetwork(Engine& engine, InterstitialScreen& screen, std::string server);
    std::shared_ptr<AudienceNetworkInterstitialAd> CreateInterstitial(const std::string& placementId) override;

private:
    AdServerLink link;
    InterstitialScreen& screen;
};

/// What a run of the game lends its engine: the interstitial screen and both networks on the
/// servers of the settings, taken back from the engine when this goes.
class RunAdNetworks {
public:
    /// `closesItself`: a run without a player (headless) closes an advertisement after the
    /// interstitialAutoCloseSeconds setting.
    RunAdNetworks(Engine& engine, const GameSettings& settings, bool closesItself);
    ~RunAdNetworks();
    RunAdNetworks(const RunAdNetworks&) = delete;
    RunAdNetworks& operator=(const RunAdNetworks&) = delete;

private:
    Engine& engine;
    std::unique_ptr<InterstitialScreen> screen;
    std::unique_ptr<HttpAdMob> adMob;
    std::unique_ptr<HttpAudienceNetwork> audienceNetwork;
};

}  // namespace racer
