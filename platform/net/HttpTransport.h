#pragma once
// How an HttpClient's requests travel. The client keeps the rules that need no network (which
// addresses it takes) and hands every request it starts to its transport, which moves the
// transfers on when polled and completes each request exactly once (one "net: " log line).
//
// The transport is made when the first request is started, so a run that requests nothing
// never loads the network libraries: the program's own transport lives in a module loaded on
// demand (app/ProgramModules.h); tests link the curl transport itself (MakeCurlTransport).
#include <memory>
#include <string>

namespace racer {

class HttpRequest;
class Logger;
struct HttpSettings;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Starts a GET of `request`'s address (http or https, checked by the client); the request
    /// is done when a later Poll (or this call) completes it. Main thread only.
    virtual void Start(const std::shared_ptr<HttpRequest>& request) = 0;
    /// Moves the transfers on without blocking and completes the finished ones.
    virtual void Poll() = 0;
    /// True while any request is under way.
    virtual bool InFlight() const = 0;
    /// Ends every request under way at once with the error "cancelled".
    virtual void CancelAll() = 0;
};

/// Makes a client's transport with its settings and log; null, with `error` set to one line,
/// when there is none (a module that cannot be loaded).
using HttpTransportMaker = std::unique_ptr<HttpTransport> (*)(const HttpSettings& settings, Logger& log,
                                                              std::string& error);

/// The libcurl transport (platform/net/CurlTransport.cpp, its own library: linking it pulls in
/// libcurl). Never fails.
std::unique_ptr<HttpTransport> MakeCurlTransport(const HttpSettings& settings, Logger& log, std::string& error);

}  // namespace racer
