#pragma once
// HTTP(S) GET requests for the game, on libcurl's multi interface driven from the main thread:
// Poll() moves every transfer on without blocking and completes the finished ones, so a request
// is only ever touched on the main thread and nothing needs a lock. The transfers go through an
// HttpTransport (platform/net/HttpTransport.h) made at the first request, so a run that makes
// none never loads libcurl. A timed routine waits on a
// request like on any engine operation:
//
//   auto request = Engine().Http()->GetText(url);       // null Http(): no network in this run
//   co_await WaitFor(request);
//   if (!request->Succeeded()) { Log("... " + request->Error()); co_return; }
//   Use(request->Body());
//
// Safety, always on and not switchable: certificate and host-name checks; only http and https,
// also across redirects (at most kMaxRedirects, and never from https down to http); a connect
// limit and a whole-request limit (HttpSettings); a body limit per kind (kDocumentBodyLimit,
// kImageBodyLimit) enforced while receiving, so an endless body stops at the limit. Proxies
// come from the environment as curl reads them (http_proxy, https_proxy, no_proxy...).
//
// Who polls: the engine, once AttachTo(engine) has lent it the client: the client is one of its
// frame services, polled at the start of every frame, so a completion is seen by every hook and
// routine of that frame. A client that is not attached (a test of its own) is polled by calling
// Poll(); polling more often than once a frame is harmless. Limits are wall-clock time (curl's),
// which is why a headless run paces its simulated frames to the wall clock while InFlight()
// (app/RunLoop.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Routine.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/ImageDecoder.h"

namespace racer {

class GameSettings;
class Logger;

/// What a request fetches; decides its body limit and what is made of the body.
enum class HttpBodyKind : std::uint8_t {
    Document,  ///< text (a JSON document), at most kDocumentBodyLimit bytes
    Image,     ///< a picture file, at most kImageBodyLimit bytes, decoded when it arrives
};

inline constexpr std::size_t kDocumentBodyLimit = 256 * 1024;    ///< bytes
inline constexpr std::size_t kImageBodyLimit = 4 * 1024 * 1024;  ///< bytes
inline constexpr std::size_t kErrorBodyLimit = 1024;              ///< bytes of an error status's body kept
inline constexpr int kMaxRedirects = 3;                           ///< redirects followed per request

/// Trust and time limits of one client (tests make clients with their own CA and short limits).
struct HttpSettings {
    std::string caBundle;                 ///< PEM file of the only CAs trusted; empty: the system's
    double connectTimeoutSeconds = 10.0;  ///< name lookup, TCP and TLS set-up; wall-clock seconds > 0
    double timeoutSeconds = 20.0;         ///< the whole request, redirects included; wall-clock seconds > 0
    /// The settings caBundle, httpConnectTimeoutSeconds and httpTimeoutSeconds.
    static HttpSettings From(const GameSettings& settings);
};

/// One GET request, shared between the client and whoever asked for it. Read it on the main
/// thread once IsDone(); it never changes afterwards. Dropping every reference to a request
/// before it is done does not stop it (the client keeps it until it ends), so no callback can
/// reach a routine or component that has gone.
class HttpRequest final : public PendingOperation {
public:
    bool IsDone() const override { return done; }
    /// Done with a usable result: no transport error, an HTTP status below 400, the body within
    /// its limit and, for an image, decoded.
    bool Succeeded() const { return done && error.empty(); }
    /// Why it failed, one line: curl's own message ("Could not connect to server", "SSL peer
    /// certificate or SSH remote key was not OK", "Operation timed out after 250 milliseconds
    /// with 0 bytes received"...), "HTTP 404" for an error status, "body larger than 262144
    /// bytes", or the decoder's line for an image. Empty while in flight and on success.
    const std::string& Error() const { return error; }
    /// The last response's HTTP status (after redirects); 0 if no response arrived.
    long Status() const { return status; }
    /// The address as asked for.
    const std::string& Url() const { return url; }
    HttpBodyKind Kind() const { return kind; }
    /// The received body on success (the document's text as bytes, or the image file); empty
    /// otherwise.
    const std::string& Body() const { return body; }
    /// The decoded picture of a successful image request; empty (0 x 0) otherwise.
    const DecodedImage& Image() const { return image; }
    /// The body that came with an error status (a server's reason), at most kErrorBodyLimit
    /// bytes (a longer one is cut off there); empty otherwise.
    const std::string& ErrorBody() const { return errorBody; }

    HttpRequest(std::string url, HttpBodyKind kind) : url(std::move(url)), kind(kind) {}

private:
    friend class HttpClient;
    friend class CurlTransport;
    std::string url;
    HttpBodyKind kind;
    bool done = false;
    long status = 0;
    std::string error;
    std::string body;
    std::string errorBody;
    DecodedImage image;
};

class HttpClient final : public FrameService {
public:
    /// Asserts that both time limits are above 0 and finite. `transport` makes the transport at
    /// the first request (the program passes its module's; a maker that fails makes every
    /// request fail at once, after one log line saying why).
    HttpClient(HttpSettings settings, Logger& log, HttpTransportMaker transport = MakeCurlTransport);
    /// Requests still in flight end at once with the error "cancelled"; an engine it is attached
    /// to forgets it.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a GET of a text body. An address that is not http(s) fails at once (the request
    /// is done when returned). The caller shares the returned request.
    std::shared_ptr<HttpRequest> GetText(const std::string& url);
    /// Starts a GET of a picture, decoded (DecodeImage) once the body has arrived.
    std::shared_ptr<HttpRequest> GetImage(const std::string& url);

    /// Lends the client to the engine (Engine::Http()) and has the engine poll it every frame,
    /// until the client is destroyed, which takes it out of the engine again: the engine must
    /// outlive the client (make the client after the engine). At most one engine.
    void AttachTo(Engine& engine);

    /// Moves the transfers on without blocking and completes the finished ones (one "net: "
    /// log line each). Main thread only.
    void Poll();
    void PollFrame() override { Poll(); }
    /// True while any request is under way (started and not yet done).
    bool InFlight() const;
    const HttpSettings& Settings() const { return settings; }

private:
    std::shared_ptr<HttpRequest> Start(const std::string& url, HttpBodyKind kind);
    static void Fail(HttpRequest& request, std::string error, Logger& log);

    HttpSettings settings;
    Logger& log;
    Engine* attached = nullptr;
    HttpTransportMaker makeTransport;
    std::unique_ptr<HttpTransport> transport;  // made at the first request
    std::string transportError;                // why there is none, once making it failed
};

}  // namespace racer
