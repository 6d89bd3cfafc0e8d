/*
 * Fetches interstitial ads over HTTP and drives them from request to closing for two ad networks.
 * An interstitial's LoadAd starts a Load on its network's AdServerLink, which PollFrame moves on
 * each frame from the JSON document to the picture. When the Load is done, the interstitial's
 * Finished takes the result and raises events, which the main-thread queue delivers later. Show
 * then hands the picture to the InterstitialScreen shared by both networks. RunAdNetworks owns the
 * screen and both clients and lends the clients to the engine for its own lifetime.
 */
#include "platform/ads/HttpAdNetworks.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/ads/InterstitialScreen.h"
#include "platform/core/GameSettings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetText.h"

namespace racer {

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. A space (0x20)
// gives %20 and a slash (0x2F) gives %2F, so an identifier cannot add parameters or path parts to
// the query it is put in.
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // A plain char may be negative for bytes above 127, and the shift below would then index
        // in front of the table.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The server link: document, then picture.

namespace {
// An error status's body is the server's reason; without one, the status or transport error.
std::string FailureText(const HttpRequest& request) {
    // Trailing question marks and spaces are cut, so "bad unit? " becomes "bad unit". A body made
    // only of these ends up empty and gives way to the request's own error.
    std::string reason = net::PrintableText(request.ErrorBody());
    while (!reason.empty() && (reason.back() == '?' || reason.back() == ' ')) reason.pop_back();
    return reason.empty() ? request.Error() : reason;
}
}  // namespace

// Trailing slashes go so that appending "/interstitial" does not double them. The body needs
// this->server because the parameter of the same name has already been moved from. The setting
// name is used only in the error text for an empty server.
AdServerLink::AdServerLink(Engine& engine, std::string network, std::string setting, std::string server)
    : engine(engine), network(std::move(network)), setting(std::move(setting)), server(std::move(server)) {
    while (!this->server.empty() && this->server.back() == '/') this->server.pop_back();
    engine.AddFrameService(*this);
}

AdServerLink::~AdServerLink() { engine.RemoveFrameService(*this); }

// Never returns null: a failure known at once comes back as a Load with done already set. The
// caller must therefore check done before calling Watch, as both LoadAd methods do.
std::shared_ptr<AdServerLink::Load> AdServerLink::Start(const std::string& app, const std::string& unit) {
    auto load = std::make_shared<Load>();
    if (server.empty()) {
        load->done = true;
        load->result.error = network + ": no ad server in this run (setting " + setting + " is empty)";
        return load;
    }
    HttpClient* http = engine.Http();
    if (!http) {
        load->done = true;
        load->result.error = network + ": no network in this run";
        return load;
    }
    load->document = http->GetText(server + "/interstitial?app=" + PercentEncode(app) + "&unit=" + PercentEncode(unit));
    Advance(*load);  // an address the client refuses is done at once
    return load;
}

// The list holds the Load weakly, so the caller must keep its own pointer. Dropping that pointer
// cancels the callback.
void AdServerLink::Watch(std::shared_ptr<Load> load, std::function<void()> done) {
    watched.push_back(Watched{load, std::move(done)});
}

// Takes a Load as far as it can go without waiting. An image request means the document stage is
// over; otherwise the document is still awaited. Calling it on a finished Load changes nothing.
void AdServerLink::Advance(Load& load) {
    if (load.done) return;
    if (load.image) {
        if (!load.image->IsDone()) return;
        load.done = true;
        if (load.image->Succeeded()) {
            load.result.ok = true;
            load.result.picture = load.image->Image();
        } else {
            load.result.error = "the advertisement's image did not arrive: " + FailureText(*load.image);
        }
        load.image.reset();
        return;
    }
    if (!load.document || !load.document->IsDone()) return;
    const HttpRequest& doc = *load.document;
    // Releases the document, so doc must not be used after a call to fail. The reason is a string
    // of its own and outlives it.
    auto fail = [&](std::string why) {
        load.done = true;
        load.result.error = std::move(why);
        load.document.reset();
    };
    if (!doc.Succeeded()) return fail(FailureText(doc));
    // Status 204 counts as success but carries no body, so it has to be caught before the parse,
    // which would report a malformed answer instead.
    if (doc.Status() == 204) return fail("No fill");
    // The false argument turns off exceptions; broken JSON gives a discarded value, which fails
    // the is_object test below.
    const auto json = nlohmann::json::parse(doc.Body(), nullptr, false);
    if (!json.is_object() || !json.contains("image") || !json["image"].is_string() || !json.contains("click") ||
        !json["click"].is_string())
        return fail(network + ": the ad server's answer is not {\"image\": ..., \"click\": ...}");
    load.result.clickUrl = json["click"].get<std::string>();
    const std::string imageUrl = json["image"].get<std::string>();
    load.document.reset();
    HttpClient* http = engine.Http();
    if (!http) return fail(network + ": no network in this run");
    load.image = http->GetImage(imageUrl);
    // An image request that is already finished, such as a refused address, settles the Load in
    // this same call.
    Advance(load);
}

// The index moves on only past entries that stay, since erasing shifts the next one into place.
void AdServerLink::PollFrame() {
    // Completions found here are reported through the network's events, which the main-thread
    // queue runs right after the frame services.
    for (std::size_t i = 0; i < watched.size();) {
        // This pointer also keeps the Load alive while the callback makes its owner let go of it.
        auto load = watched[i].load.lock();
        if (!load) {
            watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Advance(*load);
        if (!load->done) {
            ++i;
            continue;
        }
        // The callback is moved out and its entry erased before it runs, because it may call Watch
        // and so change the list.
        auto done = std::move(watched[i].done);
        watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
        if (done) done();
    }
}

// ---------------------------------------------------------------------------------------------
// AdMob.

namespace {

// Its state is held in load, loaded, shown and destroyed. A successful load goes from load to
// loaded to shown, and shown is never cleared, so a shown interstitial cannot load again. A failed
// load leaves all of them clear, so LoadAd may be called again.
class HttpAdMobInterstitial final : public AdMobInterstitialAd {
public:
    HttpAdMobInterstitial(AdServerLink& link, InterstitialScreen& screen, std::string appId, std::string unitId)
        : AdMobInterstitialAd(link.Owner().MainThread()),
          link(link),
          screen(screen),
          appId(std::move(appId)),
          unitId(std::move(unitId)) {}

    void LoadAd(const AdRequest&) override {
        if (destroyed || load || loaded || shown) return;  // one load per interstitial
        load = link.Start(appId, unitId);
        // Held weakly so that a pending load does not keep alive an interstitial the game has
        // dropped.
        std::weak_ptr<AdMobInterstitialAd> self = weak_from_this();
        auto finish = [self] {
            if (auto s = self.lock()) static_cast<HttpAdMobInterstitial&>(*s).Finished();
        };
        // Even a failure known at once is an event of a later frame: raising only queues it.
        if (load->done) Finished();
        else link.Watch(load, finish);
    }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override {
        if (!IsLoaded()) return;
        loaded = false;
        shown = true;
        // The show's callbacks hold a strong pointer, so the interstitial can still report touches
        // and closing after the game lets go of it.
        auto self = std::static_pointer_cast<HttpAdMobInterstitial>(shared_from_this());
        InterstitialShow show;
        show.network = "AdMob";
        show.picture = std::move(creative.picture);
        show.clickUrl = creative.clickUrl;
        show.onTouched = [self] { self->RaiseLeavingApplication(); };  // the cover stays until closed
        show.onClosed = [self] { self->RaiseClosed(); };
        screen.Show(std::move(show));
        RaiseOpening();
    }
    // Letting go of the Load makes its watch entry expire, and PollFrame then removes it without
    // calling back. The screen is not touched.
    void Destroy() override {
        destroyed = true;
        load.reset();
        creative = {};
    }

private:
    // Success raises no event here; the game learns of it through IsLoaded. The result is moved
    // out before the Load is released.
    void Finished() {
        if (!load || destroyed) return;
        AdServerLink::Result result = std::move(load->result);
        load.reset();
        if (result.ok) {
            loaded = true;
            creative = std::move(result);
        } else {
            RaiseFailedToLoad(result.error);
        }
    }

    AdServerLink& link;
    InterstitialScreen& screen;
    std::string appId;
    std::string unitId;
    std::shared_ptr<AdServerLink::Load> load;
    AdServerLink::Result creative;
    bool loaded = false;
    bool shown = false;
    bool destroyed = false;
};

// ---------------------------------------------------------------------------------------------
// Audience Network.

class HttpAudienceNetworkInterstitial final : public AudienceNetworkInterstitialAd {
public:
    HttpAudienceNetworkInterstitial(AdServerLink& link, InterstitialScreen& screen, std::string placementId)
        : AudienceNetworkInterstitialAd(link.Owner().MainThread()),
          link(link),
          screen(screen),
          placementId(std::move(placementId)) {}

    // A shown interstitial blocks loading only while it is on screen, since closing sets shownId
    // back to zero; the AdMob one stays blocked for good.
    void LoadAd() override {
        if (disposed || load || loaded || shownId) return;
        load = link.Start("", placementId);
        std::weak_ptr<AudienceNetworkInterstitialAd> self = weak_from_this();
        auto finish = [self] {
            if (auto s = self.lock()) static_cast<HttpAudienceNetworkInterstitial&>(*s).Finished();
        };
        if (load->done) Finished();
        else link.Watch(load, finish);
    }
    bool Show() override {
        if (disposed || !loaded) return false;
        loaded = false;
        auto self = std::static_pointer_cast<HttpAudienceNetworkInterstitial>(shared_from_this());
        InterstitialShow show;
        show.network = "Audience Network";
        show.picture = std::move(creative.picture);
        show.clickUrl = creative.clickUrl;
        show.onScreen = [self] { self->Raise(Callback::Impression); };
        show.onTouched = [self] {
            self->Raise(Callback::Clicked);
            // The clicked handler disposes of it, which takes it off the screen; with no handler
            // left to hear the click, it goes now.
            if (!self->AnyoneListens()) self->Dispose();
        };
        show.onClosed = [self] {
            self->shownId = 0;
            self->Raise(Callback::Closed);
        };
        shownId = screen.Show(std::move(show));
        return true;
    }
    // shownId is cleared before Remove, so a Dispose reached again from there finds nothing left
    // to remove.
    void Dispose() override {
        disposed = true;
        load.reset();
        creative = {};
        if (shownId) {
            const int id = shownId;
            shownId = 0;
            screen.Remove(id);
        }
    }
    bool IsValid() const override { return !disposed; }

private:
    // Both outcomes raise a callback here, so the game need not poll for a finished load.
    void Finished() {
        if (!load || disposed) return;
        AdServerLink::Result result = std::move(load->result);
        load.reset();
        if (result.ok) {
            loaded = true;
            creative = std::move(result);
            Raise(Callback::Loaded);
        } else {
            Raise(Callback::Failed, result.error);
        }
    }

    AdServerLink& link;
    InterstitialScreen& screen;
    std::string placementId;
    std::shared_ptr<AdServerLink::Load> load;
    AdServerLink::Result creative;
    bool loaded = false;
    bool disposed = false;
    // Zero means not on screen; otherwise the number the screen gave out, needed to remove it.
    int shownId = 0;
};

}  // namespace

HttpAdMob::HttpAdMob(Engine& engine, InterstitialScreen& screen, std::string server)
    : link(engine, "AdMob", "admobServer", std::move(server)), screen(screen) {}

// The application identifier is copied into the interstitial, so a later change reaches only those
// created afterwards.
std::shared_ptr<AdMobInterstitialAd> HttpAdMob::CreateInterstitial(const std::string& unitId) {
    return std::make_shared<HttpAdMobInterstitial>(link, screen, appId, unitId);
}

HttpAudienceNetwork::HttpAudienceNetwork(Engine& engine, InterstitialScreen& screen, std::string server)
    : link(engine, "Audience Network", "audienceNetworkServer", std::move(server)), screen(screen) {}

std::shared_ptr<AudienceNetworkInterstitialAd> HttpAudienceNetwork::CreateInterstitial(const std::string& placementId) {
    return std::make_shared<HttpAudienceNetworkInterstitial>(link, screen, placementId);
}

// The screen is made first because both clients keep a reference to it. Without closesItself the
// configured delay is not passed on, and the screen gets no automatic closing time.
RunAdNetworks::RunAdNetworks(Engine& engine, const GameSettings& settings, bool closesItself) : engine(engine) {
    const double autoClose = settings.Number(settings::kInterstitialAutoCloseSeconds);
    screen = std::make_unique<InterstitialScreen>(engine, closesItself ? std::optional<double>(autoClose) : std::nullopt);
    adMob = std::make_unique<HttpAdMob>(engine, *screen, settings.String(settings::kAdmobServer));
    audienceNetwork = std::make_unique<HttpAudienceNetwork>(engine, *screen, settings.String(settings::kAudienceNetworkServer));
    engine.SetAdNetworks(adMob.get(), audienceNetwork.get());
}

RunAdNetworks::~RunAdNetworks() {
    // The scenes that outlive this find no network rather than a dead one.
    engine.SetAdNetworks(nullptr, nullptr);
}

}  // namespace racer
