#pragma once
// The local services server (program racer-services; tests run it in-process): HTTPS over
// cpp-httplib, serving the files of one folder at /NAME (the remote document config.json and
// the banner banner.png in the shipped folder services/site). In files ending in .json the text
// @ORIGIN@ is replaced by the server's own origin ("https://127.0.0.1:PORT"), so a document can
// name the banner on whatever port the server got.
//
// Every path can be switched, at start (--mode PATH=MODE) or while running (the control
// endpoint, or SetMode from a test), to behave otherwise:
//   ok              serve the file (the default)
//   status:CODE     answer with that status and a short text body
//   stall:SECONDS   wait that long, then serve (Stop() ends the wait)
//   garbage         answer 200 with bytes that are neither JSON nor a picture
//   redirect:URL    answer 302 to URL (@ORIGIN@ replaced as in documents)
//   nofill          answer 204 with no body (an ad network with nothing to show)
//   fail:CODE:TEXT  answer with that status and TEXT as the body (an ad network's reason)
// Control endpoint (loopback tool, no authentication; bind only to a loopback address):
//   POST /control/mode?path=/config.json&mode=status:404
//   POST /control/reset            every path back to ok
// The two ad networks, one path each (modes switch them apart):
//   GET /admob/interstitial?app=APP&unit=UNIT     (app required)
//   GET /audience/interstitial?app=&unit=PLACEMENT
// fill with {"image": ORIGIN/ads/creative-N.png, "click": ORIGIN/ads/click?...}, N chosen by the
// unit, and answer 400 with a reason for a missing unit (or a missing AdMob app). The creatives
// (services/Creatives.h) and the click page are served under /ads/ and honour their paths' modes.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
}

namespace racer::services {

/// How one path answers.
struct EndpointMode {
    enum class Kind { Serve, Status, Stall, Garbage, Redirect, NoFill, Fail };
    Kind kind = Kind::Serve;
    int status = 200;           ///< Status: the code sent (100..599)
    double stallSeconds = 0.0;  ///< Stall: wall-clock seconds before serving
    std::string location;       ///< Redirect: where to
    std::string text;           ///< Fail: the body sent

    /// Reads "ok", "status:404", "stall:2.5", "garbage", "redirect:URL", "nofill" or
    /// "fail:503:Ad server busy"; nothing, with one
    /// line in `error`, for anything else.
    static std::optional<EndpointMode> Parse(std::string_view text, std::string& error);
};

struct ServicesOptions {
    std::string filesDir;                 ///< the folder served at /NAME
    std::string certDir;                  ///< where a certificate is made (or reused) if none is given
    std::string certificate;              ///< a given certificate (PEM); with `key`, certDir is not used
    std::string key;                      ///< its private key (PEM)
    std::string host = "127.0.0.1";       ///< address bound to
    int port = 0;                         ///< 0: any free port (see Port())
    bool plainHttp = false;               ///< serve plain HTTP instead (tests of http addresses)
    std::map<std::string, EndpointMode> modes;  ///< path ("/config.json") -> behaviour at start
};

class ServicesServer {
public:
    explicit ServicesServer(ServicesOptions options);
    /// Stops the server if it still runs.
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    /// Makes or loads the certificate, binds and starts serving on a thread of its own;
    /// returns false with one line in `error` if any of that fails.
    bool Start(std::string& error);
    /// Ends stalls, stops serving and joins the thread.
    void Stop();

    /// The bound port (after Start).
    int Port() const { return port; }
    /// "https://127.0.0.1:PORT" ("http://..." when plainHttp; "[::1]" for an IPv6 host).
    std::string Origin() const;
    /// The certificate in use (a client's CA bundle); empty when plainHttp.
    const std::string& CertificatePath() const { return certificatePath; }

    /// Switches a path's behaviour from now on; safe from any thread.
    void SetMode(const std::string& path, EndpointMode mode);
    /// Every path back to ok.
    void ResetModes();
    /// Requests answered for a path so far (any behaviour); safe from any thread.
    int RequestCount(const std::string& path) const;

private:
    void AddRoutes();
    void AddAdRoutes();
    // Answers a mode that is not about the content (status, redirect, no fill, failure); false
    // when the route must serve.
    bool AnswerByMode(const EndpointMode& mode, httplib::Response& res) const;
    EndpointMode ModeOf(const std::string& path) const;
    void CountRequest(const std::string& path);
    bool WaitStall(double seconds);  // false if stopped while waiting

    ServicesOptions options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    int port = 0;
    std::string certificatePath;
    mutable std::mutex mutex;  // modes, counts and the stop flag: server threads and callers
    std::map<std::string, EndpointMode> modes;
    std::map<std::string, int> counts;
    bool stopping = false;
    struct StallWait;
    std::unique_ptr<StallWait> stallWait;
};

}  // namespace racer::services
