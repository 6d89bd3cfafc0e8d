/*
 * Runs the HTTP client against servers on the loopback interface and checks the body, image,
 * status, error text and log line that requests end with. The fixture gives a test its own peer
 * and a capturing logger. A test typically puts files and per-path modes on the peer, builds a
 * client from settings that trust the peer, starts a request and polls the client until that
 * request is done. Error texts are compared with literals, so their wording and the limits printed
 * in them are fixed here. The last tests swap in a factory that yields no transport, and check how
 * settings reach the client.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <stb/stb_image_write.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/core/GameSettings.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "tests/support/ServicesPeer.h"

namespace racer {
namespace {

using test::Mode;
using test::PollUntilDone;
using test::ServicesPeer;

// Builds the picture in memory instead of keeping a binary file beside the tests. The stb writer
// takes a plain C function pointer, so the lambda captures nothing and gets the output string
// through the context argument; it appends, so output that comes in several pieces stays whole.
std::string Png(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    // Pixels are four bytes each: red becomes 200 and alpha 255, while green and blue keep the 0
    // from the constructor. A test below looks for that 200 in the first decoded byte.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 3] = 255;
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

// The logger and the peer are members, so they outlive the clients that the test bodies create as
// locals with a reference to the logger.
struct HttpClientTest : ::testing::Test {
    Logger log;
    ServicesPeer peer;
    HttpClientTest() {
        // Many requests here fail on purpose, so the echo is off to keep their lines out of the
        // test output. Capturing starts before any request, because the tests search the captured
        // lines.
        log.SetEchoToStderr(false);
        log.BeginCapture();
    }
    // Starts a request and polls the client until it is done, so the caller gets a finished
    // request with nothing left in flight from it. Document and Image differ in the call used, and
    // with it in the size limit and in whether the body is decoded.
    std::shared_ptr<HttpRequest> Fetch(HttpClient& http, const std::string& url, HttpBodyKind kind) {
        auto r = kind == HttpBodyKind::Image ? http.GetImage(url) : http.GetText(url);
        // A non-fatal check is needed: gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(PollUntilDone(http, *r)) << url;
        return r;
    }
};

TEST_F(HttpClientTest, ATextAndAnImageArriveAndAreOnlyReadOnceDone) {
    ASSERT_TRUE(peer.started);
    // The peer puts its own origin in place of @ORIGIN@ when it serves the file; the expected body
    // below is built on that, since the port is not known beforehand.
    peer.WriteFile("config.json", R"({"Imagen": "@ORIGIN@/banner.png"})");
    peer.WriteFile("banner.png", Png(3, 2));
    HttpClient http(peer.Trusting(), log);

    auto text = http.GetText(peer.Url("/config.json"));
    // A request that has been started stays unfinished until the client is polled, so this holds
    // however quickly the peer answers.
    EXPECT_FALSE(text->IsDone());
    EXPECT_TRUE(http.InFlight());
    ASSERT_TRUE(PollUntilDone(http, *text));
    EXPECT_FALSE(http.InFlight());
    ASSERT_TRUE(text->Succeeded()) << text->Error();
    EXPECT_EQ(text->Status(), 200);
    EXPECT_EQ(text->Body(), "{\"Imagen\": \"" + peer.server->Origin() + "/banner.png\"}");
    EXPECT_TRUE(text->Image().Empty());

    auto image = Fetch(http, peer.Url("/banner.png"), HttpBodyKind::Image);
    ASSERT_TRUE(image->Succeeded()) << image->Error();
    EXPECT_EQ(image->Image().width, 3);
    EXPECT_EQ(image->Image().height, 2);
    ASSERT_EQ(image->Image().rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(image->Image().rgba[0], 200);
    EXPECT_TRUE(log.Contains("net: GET " + peer.server->Origin() + "/banner.png: HTTP 200"));
}

TEST_F(HttpClientTest, ErrorStatusesAndBrokenBodiesGiveTheRequestsErrorText) {
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{}");
    // One byte over the limit, and in the next file exactly the limit, pin the boundary: 262144
    // bytes pass and 262145 fail.
    peer.WriteFile("big.json", std::string(kDocumentBodyLimit + 1, ' '));
    peer.WriteFile("justfits.json", std::string(kDocumentBodyLimit, ' '));
    // One side is a pixel over the limit and the other is 1, so width and height are tested apart
    // and the files stay small.
    peer.WriteFile("wide.png", Png(kMaxImageSide + 1, 1));
    peer.WriteFile("tall.png", Png(1, kMaxImageSide + 1));
    peer.WriteFile("banner.png", Png(4, 4));
    peer.server->SetMode("/gone.json", Mode("status:404"));
    peer.server->SetMode("/broken.json", Mode("status:500"));
    peer.server->SetMode("/garbage.png", Mode("garbage"));
    // The mode wins over the file: a valid 4 x 4 picture was written to this path above, yet the
    // request must end with "not an image".
    peer.server->SetMode("/banner.png", Mode("garbage"));

    struct Case {
        std::string path;
        HttpBodyKind kind;
        std::string error;  // "" = succeeds
        // The status of the answer is kept even when the body is then refused, which is why size
        // and decoding failures expect 200 along with an error.
        long status;
    };
    const Case cases[] = {
        {"/gone.json", HttpBodyKind::Document, "HTTP 404", 404},
        {"/broken.json", HttpBodyKind::Document, "HTTP 500", 500},
        {"/missing.json", HttpBodyKind::Document, "HTTP 404", 404},
        {"/big.json", HttpBodyKind::Document, "body larger than 262144 bytes", 200},
        {"/justfits.json", HttpBodyKind::Document, "", 200},
        {"/big.json", HttpBodyKind::Image, "not an image", 200},  // images may be larger, but this is none
        {"/banner.png", HttpBodyKind::Image, "not an image", 200},
        {"/wide.png", HttpBodyKind::Image, "image too large: 4097 x 1 pixels", 200},
        {"/tall.png", HttpBodyKind::Image, "image too large: 1 x 4097 pixels", 200},
    };
    // One client serves the whole table, so a failed request must leave it able to carry out the
    // next one.
    HttpClient http(peer.Trusting(), log);
    for (const Case& c : cases) {
        auto r = Fetch(http, peer.Url(c.path), c.kind);
        EXPECT_EQ(r->Status(), c.status) << c.path;
        if (c.error.empty()) {
            EXPECT_TRUE(r->Succeeded()) << c.path << ": " << r->Error();
            continue;
        }
        EXPECT_FALSE(r->Succeeded()) << c.path;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. It lets the decoder add its own reason after "not an image".
        EXPECT_EQ(r->Error().rfind(c.error, 0), 0u) << c.path << " gave: " << r->Error();
        EXPECT_TRUE(r->Body().empty()) << "a failed request keeps no body: " << c.path;
        EXPECT_TRUE(r->Image().Empty()) << c.path;
        EXPECT_TRUE(log.Contains("net: GET " + peer.server->Origin() + c.path + " failed: " + c.error)) << c.path;
    }
}

TEST_F(HttpClientTest, AnEndlessBodyStopsAtItsLimitWhileArriving) {
    // No length announced: only counting what arrives can stop it.
    test::BypassProxiesForLoopback();
    // A server of its own is used because the body must have no end. It speaks plain http, so the
    // default settings are enough for the client below.
    httplib::Server endless;
    endless.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        // The provider is called again for as long as it returns true, and the write reports false
        // once the client has gone, which ends the response. With chunks of 16384 bytes, 16 of
        // them fill the document limit of 262144 exactly and the next one breaks it; the image
        // limit of 4194304 takes 256.
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            const std::string chunk(16 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // Binding before the thread starts makes the port known here and lets early connections queue.
    // The check on it must also come before the thread exists, since leaving the test with a
    // joinable thread would terminate the program.
    const int port = endless.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { endless.listen_after_bind(); });
    HttpClient http(HttpSettings{}, log);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/endless";
    auto doc = Fetch(http, url, HttpBodyKind::Document);
    auto image = Fetch(http, url, HttpBodyKind::Image);
    // Stopping comes before joining, because the listening call returns only after a stop. Both
    // requests are finished by now, as Fetch waits for them.
    endless.stop();
    serving.join();
    EXPECT_EQ(doc->Error(), "body larger than 262144 bytes");
    EXPECT_EQ(image->Error(), "body larger than 4194304 bytes");
}

TEST_F(HttpClientTest, NoAnswerEndsAtTheLimitsWithCurlsMessage) {
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{}");
    peer.server->SetMode("/config.json", Mode("stall:10"));
    // The argument is the limit for the whole request in seconds, kept short so that the stalled
    // answer runs into it.
    HttpClient http(peer.Trusting(0.3), log);
    const auto start = std::chrono::steady_clock::now();
    auto stalled = Fetch(http, peer.Url("/config.json"), HttpBodyKind::Document);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(stalled->Succeeded());
    EXPECT_NE(stalled->Error().find("timed out"), std::string::npos) << stalled->Error();
    // Zero means that no status line was received, which tells a transport failure from an HTTP
    // error.
    EXPECT_EQ(stalled->Status(), 0);
    EXPECT_LT(took, 3.0);
    // The lower bound shows that the request really waited for its 0.3 s limit and did not fail at
    // once for another reason; it sits a little below to allow for timer rounding.
    EXPECT_GE(took, 0.25);

    // A peer that takes the connection but never answers the TLS greeting: the connect limit
    // (which covers the handshake) ends it long before the whole-request limit.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one; getsockname
    // below reads back which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once the socket listens, the system completes TCP connections into the backlog by itself.
    // The client therefore connects although accept is never called, and then waits for a TLS
    // reply.
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    // The two limits lie far apart, 10 s for the request and 0.2 s for connecting, so a wait under
    // 3 s can only come from the connect limit.
    HttpSettings quickConnect = peer.Trusting(10.0);
    quickConnect.connectTimeoutSeconds = 0.2;
    HttpClient impatient(quickConnect, log);
    const auto connectStart = std::chrono::steady_clock::now();
    auto unanswered =
        Fetch(impatient, "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x", HttpBodyKind::Document);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - connectStart).count();
    ::close(silent);
    EXPECT_TRUE(unanswered->Error().find("timeout") != std::string::npos ||
                unanswered->Error().find("timed out") != std::string::npos)
        << unanswered->Error();
    EXPECT_LT(waited, 3.0);

    // Nobody listening: a refused connection.
    int freePort = 0;
    {
        // This peer exists to obtain a port number. It is destroyed at the end of the block, which
        // leaves the port with nobody listening.
        ServicesPeer gone;
        freePort = gone.server->Port();
    }
    auto refused = Fetch(http, "https://127.0.0.1:" + std::to_string(freePort) + "/config.json", HttpBodyKind::Document);
    EXPECT_FALSE(refused->Succeeded());
    // The missing first letter makes the search match both "Connect" and "connect".
    EXPECT_NE(refused->Error().find("onnect"), std::string::npos) << refused->Error();
    EXPECT_EQ(refused->Status(), 0);
}

TEST_F(HttpClientTest, OnlyTheTrustedCertificateIsAccepted) {
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{}");
    ServicesPeer other;  // a certificate of its own, which the client below does not trust
    ASSERT_TRUE(other.started);
    other.WriteFile("config.json", "{}");
    HttpClient http(peer.Trusting(), log);
    auto trusted = Fetch(http, peer.Url("/config.json"), HttpBodyKind::Document);
    EXPECT_TRUE(trusted->Succeeded()) << trusted->Error();
    auto untrusted = Fetch(http, other.Url("/config.json"), HttpBodyKind::Document);
    EXPECT_FALSE(untrusted->Succeeded());
    EXPECT_FALSE(untrusted->Error().empty());
    EXPECT_EQ(untrusted->Status(), 0);
    // The certificate is checked during the TLS handshake, before any HTTP request is sent, so the
    // peer must not have counted one.
    EXPECT_EQ(other.server->RequestCount("/config.json"), 0) << "nothing was asked of an untrusted peer";

    // The system's store knows neither.
    HttpClient system(HttpSettings{}, log);
    // The same address succeeded above with the peer's certificate trusted, so the default trust
    // settings are what makes it fail here.
    auto unknown = Fetch(system, peer.Url("/config.json"), HttpBodyKind::Document);
    EXPECT_FALSE(unknown->Succeeded());

    // A missing CA bundle fails the request rather than trusting anything.
    HttpSettings missing = peer.Trusting();
    missing.caBundle = peer.root + "/no-such.pem";
    HttpClient nowhere(missing, log);
    auto none = Fetch(nowhere, peer.Url("/config.json"), HttpBodyKind::Document);
    EXPECT_FALSE(none->Succeeded());
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToThreeAndNeverDownToHttpOrOtherSchemes) {
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{\"ok\": 1}");
    ServicesPeer plain(true);  // plain http on another port
    ASSERT_TRUE(plain.started);
    plain.WriteFile("config.json", "{}");
    auto& s = *peer.server;
    // The modes form one chain, /r0 to /r1 to /r2 to /r3 to /config.json. Entering at /r1 takes
    // three redirects and is allowed; entering at /r0 takes a fourth and is refused.
    s.SetMode("/r1", Mode("redirect:@ORIGIN@/r2"));
    s.SetMode("/r2", Mode("redirect:/r3"));  // relative locations too
    s.SetMode("/r3", Mode("redirect:@ORIGIN@/config.json"));
    s.SetMode("/r0", Mode("redirect:@ORIGIN@/r1"));
    s.SetMode("/down", Mode("redirect:" + plain.Url("/config.json")));
    s.SetMode("/file", Mode("redirect:file:///etc/passwd"));
    s.SetMode("/loop", Mode("redirect:/loop"));

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"/r3", ""},
        {"/r1", ""},  // three redirects
        {"/r0", "too many redirects (more than 3)"},
        {"/loop", "too many redirects (more than 3)"},
        {"/down", "redirect from https to http refused"},
        {"/file", "redirect to a scheme other than http(s) refused"},
    };
    HttpClient http(peer.Trusting(), log);
    for (const Case& c : cases) {
        auto r = Fetch(http, peer.Url(c.path), HttpBodyKind::Document);
        // A successful request has an empty error text, so one comparison covers both outcomes.
        EXPECT_EQ(r->Error(), c.error) << c.path;
        if (c.error.empty()) {
            EXPECT_EQ(r->Body(), "{\"ok\": 1}") << c.path;
        }
    }
    EXPECT_EQ(plain.server->RequestCount("/config.json"), 0) << "the http hop was never made";

    // From plain http, going up to https is allowed, and from there not down again.
    plain.server->SetMode("/up", Mode("redirect:" + peer.Url("/down")));
    plain.server->SetMode("/secure", Mode("redirect:" + peer.Url("/config.json")));
    auto up = Fetch(http, plain.Url("/secure"), HttpBodyKind::Document);
    EXPECT_TRUE(up->Succeeded()) << up->Error();
    // This goes from http to https /down and then back towards http. The rule looks at the hop
    // being made, so having started on plain http does not permit the last step.
    auto upAndDown = Fetch(http, plain.Url("/up"), HttpBodyKind::Document);
    EXPECT_EQ(upAndDown->Error(), "redirect from https to http refused");
}

TEST_F(HttpClientTest, OnlyHttpAddressesAreAskedForAndUnfinishedRequestsEndWithTheClient) {
    ASSERT_TRUE(peer.started);
    // Declared outside the block so that this reference outlives the client and the request can
    // still be read afterwards.
    std::shared_ptr<HttpRequest> stalled;
    {
        HttpClient http(peer.Trusting(), log);
        for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x",
                                "javascript:alert(1)"}) {
            auto r = http.GetText(url);
            // A refused address finishes the request inside GetText itself, with no Poll in
            // between, so callers must be ready for a request that is already done when they get
            // it.
            EXPECT_TRUE(r->IsDone()) << url;
            EXPECT_EQ(r->Error(), "not an http(s) address") << url;
        }
        EXPECT_FALSE(http.InFlight());
        peer.server->SetMode("/slow.json", Mode("stall:10"));
        stalled = http.GetText(peer.Url("/slow.json"));
        http.Poll();
        EXPECT_FALSE(stalled->IsDone());
    }
    // Destroying the client ends what was in flight, so a holder waiting for the request to be
    // done is not left waiting.
    EXPECT_TRUE(stalled->IsDone());
    EXPECT_EQ(stalled->Error(), "cancelled");
}

// The program's transport is a module that may be missing from a broken install: the client
// makes it only when a request needs it, and without it every request fails at once, with one
// line saying why rather than one per request, and nothing waits on it.
int transportsAskedFor = 0;
// Takes the place of the client's transport factory. A null result with a reason in the error text
// is how a factory reports failure; the client puts "request failed: " in front of that reason.
// The counter shows how often it was asked.
std::unique_ptr<HttpTransport> NoTransport(const HttpSettings&, Logger&, std::string& error) {
    ++transportsAskedFor;
    error = "racer-net.so not found";
    return nullptr;
}

TEST_F(HttpClientTest, WithoutATransportEveryRequestFailsAtOnceAfterOneLine) {
    // The counter is global and keeps its value when the tests are repeated in one process.
    transportsAskedFor = 0;
    HttpClient http(peer.Trusting(), log, NoTransport);
    http.Poll();
    EXPECT_EQ(transportsAskedFor, 0) << "made before any request";
    auto text = http.GetText(peer.Url("/config.json"));
    auto image = http.GetImage(peer.Url("/banner.png"));
    // Two requests lead to one call: the client remembers the failure instead of trying the
    // factory again.
    EXPECT_EQ(transportsAskedFor, 1);
    for (const auto& r : {text, image}) {
        EXPECT_TRUE(r->IsDone());
        EXPECT_FALSE(r->Succeeded());
        EXPECT_EQ(r->Error(), "request failed: racer-net.so not found");
        EXPECT_EQ(r->Status(), 0);
    }
    EXPECT_FALSE(http.InFlight());
    http.Poll();
    const auto lines = log.Lines();
    // The reason is logged once for the client, while a request still gets its own "failed" line,
    // as the last check shows for the second one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("net: no requests can be made") != std::string::npos; }),
              1);
    EXPECT_TRUE(log.Contains("net: GET " + peer.Url("/banner.png") + " failed: request failed"));
}

TEST_F(HttpClientTest, SettingsGiveTheClientItsTrustAndLimits) {
    GameSettings s;
    std::string error;
    ASSERT_TRUE(s.SetFromText(settings::kCaBundle, "/x/ca.pem", error));
    ASSERT_TRUE(s.SetFromText(settings::kHttpTimeoutSeconds, "0.5", error));
    const HttpSettings h = HttpSettings::From(s);
    // These values can be compared exactly because 0.5 and 10.0 have exact binary forms. The
    // connect limit keeps its 10 s even though the whole request was set shorter.
    EXPECT_EQ(h.caBundle, "/x/ca.pem");
    EXPECT_EQ(h.timeoutSeconds, 0.5);
    EXPECT_EQ(h.connectTimeoutSeconds, 10.0);
}

}  // namespace
}  // namespace racer
