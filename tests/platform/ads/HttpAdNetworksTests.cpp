// Both ad networks over HTTPS against an in-process racer-services on 127.0.0.1: fill, no fill,
// a failure with its reason, a slow and a stalled answer, a broken picture, and no server at all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/HttpAdNetworks.h"
#include "platform/ads/InterstitialScreen.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebOpener.h"
#include "platform/ui/Widgets.h"
#include "services/ServicesServer.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using services::EndpointMode;

// Turns a mode text into the server's setting. A text that does not parse marks the test as failed
// but does not stop it; the default mode is used from there on.
EndpointMode Mode(const std::string& text) {
    std::string error;
    const auto mode = EndpointMode::Parse(text, error);
    EXPECT_TRUE(mode) << error;
    return mode.value_or(EndpointMode{});
}

// The process id keeps test programs running side by side apart. Within one process the same name
// gives the same directory, and creating it again does no harm.
std::string TempDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("racer-ads-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "site");
    return dir.string();
}

// One engine with both HTTP networks on one server; events are heard by a test-owned lifetime.
struct AdServers {
    // Comes before the opener, which is constructed with this fixture's log and must not outlive
    // it.
    test::EngineFixture f;
    std::unique_ptr<services::ServicesServer> server;
    std::unique_ptr<HttpClient> http;
    RecordingOpener opener{f.log};
    std::unique_ptr<InterstitialScreen> screen;
    std::unique_ptr<HttpAdMob> adMob;
    std::unique_ptr<HttpAudienceNetwork> audienceNetwork;
    // The number is not used; what counts is the shared pointer, which stands for the listener's
    // lifetime in the AdMob subscriptions.
    std::shared_ptr<int> listener = std::make_shared<int>(0);
    std::vector<std::string> events;

    // The server is started even when withServers is false. Only the networks' addresses are then
    // empty, so a test can ask the running server whether any request reached it.
    explicit AdServers(bool withServers = true, double timeoutSeconds = 5.0) {
        const std::string dir = TempDir("net");
        services::ServicesOptions options;
        options.filesDir = dir + "/site";
        options.certDir = dir + "/cert";
        server = std::make_unique<services::ServicesServer>(options);
        std::string error;
        // Starts before the certificate path and the origin are asked for below.
        EXPECT_TRUE(server->Start(error)) << error;
        HttpSettings settings;
        // The client is given the server's own certificate as its CA bundle, so HTTPS to the local
        // server can be verified.
        settings.caBundle = server->CertificatePath();
        settings.connectTimeoutSeconds = 2.0;
        settings.timeoutSeconds = timeoutSeconds;
        http = std::make_unique<HttpClient>(settings, f.log);
        f.engine.SetHttp(http.get());
        f.engine.SetBrowser(&opener);
        // A scene has to be active before the cover can appear, and Find looks for its buttons in
        // the active scene.
        f.Activate(f.NewScene("Screen", 2));
        screen = std::make_unique<InterstitialScreen>(f.engine, std::nullopt);
        // This address ends without a slash and the audience one below ends with it. Loads have to
        // work with both forms.
        adMob = std::make_unique<HttpAdMob>(f.engine, *screen, withServers ? server->Origin() + "/admob" : "");
        audienceNetwork = std::make_unique<HttpAudienceNetwork>(f.engine, *screen,
                                                                withServers ? server->Origin() + "/audience/" : "");
    }
    ~AdServers() {
        // Teardown runs against the order of construction: the networks refer to the screen and
        // the engine, so they go first, then the screen. The engine is made to forget the HTTP
        // client before that client is destroyed.
        audienceNetwork.reset();
        adMob.reset();
        screen.reset();
        f.engine.SetHttp(nullptr);
        http.reset();  // its kept-alive connections first, or the server waits them out
        server->Stop();
    }
    void Frame() {
        // Polled ahead of the engine frame, so that whatever the client delivers is already there
        // when the frame runs.
        http->Poll();
        f.engine.RunFrame();
    }
    /// Frames (paced to the wall clock, as a headless run's while a request is out) until done.
    bool RunUntil(const std::function<bool()>& done, double seconds = 8.0) {
        // The default of 8 s is longer than the client's default limit of 5 s, so a request that
        // hangs ends in its own failure event before this loop gives up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            // Checked after the frame, so with a positive time limit a condition that already
            // holds still normally costs one frame.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Running out of time is only reported; callers wrap the call in an assertion so that the
        // test stops there.
        return false;
    }
    std::shared_ptr<AdMobInterstitialAd> AdMobAd(const std::string& unit = "ca-app-pub-1/3") {
        // The network is initialised before the ad is created, and again on each call of this
        // helper.
        adMob->Initialize("ca-app-pub-1~2");
        auto ad = adMob->CreateInterstitial(unit);
        // Only failure, opening, closing and leaving are recorded. A successful load leaves no
        // entry, so tests poll IsLoaded instead.
        ad->onAdFailedToLoad.Subscribe(listener, [this](AdMobInterstitialAd&, const AdFailedToLoadEventArgs& a) {
            events.push_back("failed: " + a.message);
        });
        ad->onAdOpening.Subscribe(listener, [this](AdMobInterstitialAd&, const AdMobEventArgs&) { events.push_back("opening"); });
        ad->onAdClosed.Subscribe(listener, [this](AdMobInterstitialAd&, const AdMobEventArgs&) { events.push_back("closed"); });
        ad->onAdLeavingApplication.Subscribe(
            listener, [this](AdMobInterstitialAd&, const AdMobEventArgs&) { events.push_back("leaving"); });
        return ad;
    }
    std::shared_ptr<AudienceNetworkInterstitialAd> AudienceAd(const std::string& placement = "111_222") {
        auto ad = audienceNetwork->CreateInterstitial(placement);
        // These are plain callback members, one function for each event, with no listener lifetime
        // attached. A test that needs them tied to a scene calls Register on the ad.
        ad->interstitialAdDidLoad = [this] { events.push_back("loaded"); };
        ad->interstitialAdDidFailWithError = [this](const std::string& e) { events.push_back("failed: " + e); };
        ad->interstitialAdWillLogImpression = [this] { events.push_back("impression"); };
        ad->interstitialAdDidClick = [this] { events.push_back("clicked"); };
        ad->interstitialAdDidClose = [this] { events.push_back("closed"); };
        return ad;
    }
    Button* Find(const char* path) const {
        SceneObject* o = f.engine.ActiveScene()->FindObject(path);
        // Gives null for an object that is absent, inactive or without a button, so waiting for a
        // non-null result waits until the player could see and press it.
        return o && o->ActiveInHierarchy() ? o->GetComponent<Button>() : nullptr;
    }
};

// Follows one ad through its life: load, show, click, destroy, close. Events are delivered by
// later frames, which is why each step waits for the list to grow before going on.
TEST(HttpAdMob, FillsFromTheServerShowsTheCreativeAndReportsOpeningLeavingAndClosing) {
    AdServers s;
    auto ad = s.AdMobAd();
    ad->LoadAd(AdRequest{});
    ASSERT_TRUE(s.RunUntil([&] { return ad->IsLoaded(); }));
    EXPECT_EQ(s.server->RequestCount("/admob/interstitial"), 1);
    EXPECT_TRUE(s.events.empty()) << "a load is learnt only by asking";
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded()) << "shown at most once";
    EXPECT_TRUE(s.events.empty()) << "never inside the call that caused it";
    ASSERT_TRUE(s.RunUntil([&] { return s.Find("Interstitial/Creative") != nullptr; }));
    s.Find("Interstitial/Creative")->Click();
    // Two entries are awaited, since the opening event and the leaving event must both have
    // arrived.
    ASSERT_TRUE(s.RunUntil([&] { return s.events.size() >= 2; }));
    ASSERT_EQ(s.opener.opened.size(), 1u);
    // Calling rfind with position 0 tests for a prefix, so whatever follows the click address is
    // left open.
    EXPECT_EQ(s.opener.opened[0].rfind(s.server->Origin() + "/ads/click", 0), 0u);
    ad->Destroy();  // as the leaving handler does: the cover stays until closed
    // Awaited separately, because the close button need not be there as soon as the creative is.
    ASSERT_TRUE(s.RunUntil([&] { return s.Find("Interstitial/Close") != nullptr; }));
    s.Find("Interstitial/Close")->Click();
    ASSERT_TRUE(s.RunUntil([&] { return s.events.size() >= 3; }));
    EXPECT_EQ(s.events, (std::vector<std::string>{"opening", "leaving", "closed"}));
    EXPECT_FALSE(s.screen->Busy());
}

// Each row switches one server path to a mode, loads once and expects exactly one failure. The
// mode fail:503:Ad server busy must surface as the server's reason, while status:500 has no reason
// to give and falls back to the status itself.
TEST(HttpAdMob, EveryWayALoadFailsReachesTheFailureEventWithOneClearLine) {
    struct Case {
        const char* name;
        std::string path;
        std::string mode;
        std::string unit;
        std::string expected;  // the failure's text begins with this
    };
    const std::vector<Case> cases = {
        {"no fill", "/admob/interstitial", "nofill", "u", "No fill"},
        {"a failure with its reason", "/admob/interstitial", "fail:503:Ad server busy", "u", "Ad server busy"},
        {"a status without a body", "/admob/interstitial", "status:500", "u", "status 500"},
        {"the network rejects an empty unit", "/admob/interstitial", "ok", "", "Invalid request: no unit identifier"},
        {"a broken answer", "/admob/interstitial", "garbage", "u", "AdMob: the ad server's answer is not"},
        {"a picture that is none", "/ads/creative-1.png", "garbage", "u",
         "the advertisement's image did not arrive: not an image"},
        {"a picture that is gone", "/ads/creative-1.png", "status:404", "u",
         "the advertisement's image did not arrive: status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdServers s;
        s.server->SetMode(c.path, Mode(c.mode));
        // Every unit is served creative 1 or another; the picture cases need the one switched.
        if (c.path.rfind("/ads/", 0) == 0)
            for (int n = 2; n <= 3; ++n) s.server->SetMode("/ads/creative-" + std::to_string(n) + ".png", Mode(c.mode));
        auto ad = s.AdMobAd(c.unit);
        ad->LoadAd(AdRequest{});
        ASSERT_TRUE(s.RunUntil([&] { return !s.events.empty(); }));
        // Exactly one event: a load that fails must not report it twice.
        ASSERT_EQ(s.events.size(), 1u);
        // Only the beginning is compared, so a message may carry further detail after it.
        EXPECT_EQ(s.events[0].rfind("failed: " + c.expected, 0), 0u) << s.events[0];
        EXPECT_FALSE(ad->IsLoaded());
    }
}

TEST(HttpAdMob, ASlowAnswerStillLoadsAndAStalledOneEndsAtTheClientsLimit) {
    {
        AdServers s;
        // A delay of 0.3 s is well inside the client's 5 s, so the answer is late but still
        // counts.
        s.server->SetMode("/admob/interstitial", Mode("stall:0.3"));
        auto ad = s.AdMobAd();
        ad->LoadAd(AdRequest{});
        ASSERT_TRUE(s.RunUntil([&] { return ad->IsLoaded(); }));
    }
    {
        // The limit drops to 0.5 s against a stall of 60 s, so only the client's own timeout can
        // end the load within the time RunUntil allows.
        AdServers s(true, 0.5);
        s.server->SetMode("/admob/interstitial", Mode("stall:60"));
        auto ad = s.AdMobAd();
        ad->LoadAd(AdRequest{});
        ASSERT_TRUE(s.RunUntil([&] { return !s.events.empty(); }));
        EXPECT_NE(s.events[0].find("timed out"), std::string::npos) << s.events[0];
    }
}

// An empty address is a failure known at once, yet it follows the same rule as the others: the
// callback waits for a later frame, so a caller is never re-entered from inside LoadAd.
TEST(HttpAdNetworks, WithNoServerEveryLoadFailsAtOnceWithoutARequestAndNotInsideTheCall) {
    AdServers s(false);
    auto admob = s.AdMobAd();
    auto audience = s.AudienceAd();
    admob->LoadAd(AdRequest{});
    audience->LoadAd();
    EXPECT_TRUE(s.events.empty()) << "not inside the call";
    EXPECT_FALSE(s.http->InFlight());
    // One frame delivers both failures, in the order in which the loads were asked for.
    s.Frame();
    EXPECT_EQ(s.events,
              (std::vector<std::string>{"failed: AdMob: no ad server in this run (setting admobServer is empty)",
                                        "failed: Audience Network: no ad server in this run (setting "
                                        "audienceNetworkServer is empty)"}));
    // The server is running in this test, so a sum of 0 shows that no request was sent to either
    // path.
    EXPECT_EQ(s.server->RequestCount("/admob/interstitial") + s.server->RequestCount("/audience/interstitial"), 0);
}

// Unlike the AdMob ad, this one announces its load through a callback, and Show tells by its
// result whether it was accepted.
TEST(HttpAudienceNetwork, LoadsReportsImpressionAndClickAndGoesWhenDisposed) {
    AdServers s;
    auto ad = s.AudienceAd();
    ad->LoadAd();
    ASSERT_TRUE(s.RunUntil([&] { return !s.events.empty(); }));
    EXPECT_EQ(s.events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(ad->Show());
    EXPECT_FALSE(ad->Show()) << "shown once";
    // The impression comes from a later frame and not from inside Show.
    ASSERT_TRUE(s.RunUntil([&] { return s.events.size() >= 2; }));
    ASSERT_TRUE(s.RunUntil([&] { return s.Find("Interstitial/Creative") != nullptr; }));
    s.Find("Interstitial/Creative")->Click();
    ASSERT_TRUE(s.RunUntil([&] { return s.events.size() >= 3; }));
    EXPECT_EQ(s.events, (std::vector<std::string>{"loaded", "impression", "clicked"}));
    // A click does not take the cover down here. Dispose does, and within the call itself, as the
    // check after it runs no frame in between.
    EXPECT_TRUE(s.screen->Busy()) << "up until disposed";
    ad->Dispose();
    EXPECT_FALSE(s.screen->Busy());
}

TEST(HttpAudienceNetwork, ClosingReportsClosedAndAClickNobodyHearsTakesItAway) {
    {
        AdServers s;
        auto ad = s.AudienceAd();
        ad->LoadAd();
        ASSERT_TRUE(s.RunUntil([&] { return !s.events.empty(); }));
        ad->Show();
        ASSERT_TRUE(s.RunUntil([&] { return s.Find("Interstitial/Close") != nullptr; }));
        s.Find("Interstitial/Close")->Click();
        // Reading the last entry is valid because the load event is already in the list. Only the
        // last is compared, since other events may come between loading and closing.
        ASSERT_TRUE(s.RunUntil([&] { return s.events.back() == "closed"; }));
        EXPECT_FALSE(s.screen->Busy());
    }
    {
        AdServers s;
        // This scene is never activated. It only owns the ad, so ending it leaves the active
        // scene, and the cover in it, in place.
        auto owner = s.f.NewScene("Owner", 3);
        auto ad = s.AudienceAd();
        // Ties the ad's callbacks to an object of the owner scene, so they stop once that scene
        // ends.
        ad->Register(owner->CreateObject("Ads"));
        ad->LoadAd();
        ASSERT_TRUE(s.RunUntil([&] { return !s.events.empty(); }));
        ad->Show();
        ASSERT_TRUE(s.RunUntil([&] { return s.Find("Interstitial/Creative") != nullptr; }));
        owner->End();  // the scene that showed it has gone
        s.Find("Interstitial/Creative")->Click();
        // With the callbacks silenced no handler can dispose of the ad, so the click itself has to
        // free the screen, or it would stay busy for the next ad.
        EXPECT_FALSE(s.screen->Busy()) << "the platform releases it itself";
        // One more frame gives any event still waiting a chance to be delivered. The list must
        // hold nothing beyond the load heard while the owner was alive.
        s.Frame();
        EXPECT_EQ(s.events, (std::vector<std::string>{"loaded"})) << "no callback of a gone scene runs";
    }
}

TEST(HttpAdNetworks, IdentifiersArePercentEncoded) {
    EXPECT_EQ(PercentEncode("ca-app-pub-1/3"), "ca-app-pub-1%2F3");
    // Letters, hyphen, underscore, dot and tilde pass unchanged. A space becomes %20 and not a
    // plus sign, and & and = are encoded so that an identifier cannot split a query into extra
    // parameters.
    EXPECT_EQ(PercentEncode("a b&unit=x~_."), "a%20b%26unit%3Dx~_.");
    // Encoding works byte by byte: a character of two UTF-8 bytes gives two escapes, in upper-case
    // hex.
    EXPECT_EQ(PercentEncode("\xC3\xB3"), "%C3%B3");
    EXPECT_EQ(PercentEncode(""), "");
}

}  // namespace
}  // namespace racer
