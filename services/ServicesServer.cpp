/*
 * Runs an HTTP or HTTPS server on its own thread and lets single paths be told to misbehave. Start
 * chooses the transport, registers routes, binds and returns once the loop runs; Stop wakes
 * stalled handlers, ends the loop and joins the thread. The file, ad and creative handlers count
 * the request, copy the path's mode, sit out a stall, let AnswerByMode send the fixed answers, and
 * otherwise build the content. Modes, counts and the stop flag are shared by server threads and
 * callers under one mutex; the helpers lock it themselves, so none may be called with it held.
 */
#include "services/ServicesServer.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/Certificate.h"
#include "services/Creatives.h"

namespace racer::services {

namespace {

constexpr std::string_view kOriginMark = "@ORIGIN@";

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the mark is not
    // expanded again. An empty mark would match forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ContentTypeOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".txt") return "text/plain";
    return "application/octet-stream";
}

// Bytes that are neither JSON nor any picture format: no brace, no known magic number.
std::string Garbage(std::size_t size) {
    std::string out(size, '\0');
    // The fixed seed gives the same bytes for the same size on each call. Setting the top bit
    // keeps each byte in 0x80..0xFF, so no ASCII character can appear.
    unsigned state = 0x2545F491u;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(0x80 | ((state >> 16) & 0x7f));
    }
    return out;
}

bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

std::optional<EndpointMode> EndpointMode::Parse(std::string_view text, std::string& error) {
    EndpointMode m;
    const auto colon = text.find(':');
    // Without a colon, substr(0, npos) is the whole text and value stays empty, so a bare "stall"
    // passes no branch and reaches the error at the end.
    const std::string_view kind = text.substr(0, colon);
    const std::string value = colon == std::string_view::npos ? std::string() : std::string(text.substr(colon + 1));
    if (text == "ok") return m;
    if (text == "garbage") {
        m.kind = Kind::Garbage;
        return m;
    }
    if (kind == "status" && !value.empty()) {
        char* end = nullptr;
        const long code = std::strtol(value.c_str(), &end, 10);
        if (*end == '\0' && code >= 100 && code <= 599) {
            m.kind = Kind::Status;
            m.status = static_cast<int>(code);
            return m;
        }
    }
    if (kind == "stall" && !value.empty()) {
        char* end = nullptr;
        const double s = std::strtod(value.c_str(), &end);
        // strtod also reads "inf" and "nan", hence isfinite. Without the empty check above,
        // "stall:" would convert to 0 and pass as a stall of no length.
        if (*end == '\0' && std::isfinite(s) && s >= 0.0 && s <= 3600.0) {
            m.kind = Kind::Stall;
            m.stallSeconds = s;
            return m;
        }
    }
    if (text == "nofill") {
        m.kind = Kind::NoFill;
        return m;
    }
    if (kind == "fail" && !value.empty()) {
        // For "fail:503:Ad server busy" value is "503:Ad server busy": second is 3, the code 503
        // and the text "Ad server busy". Later colons stay in the text, and "fail:503" gives an
        // empty body.
        const auto second = value.find(':');
        const std::string codeText = value.substr(0, second);
        char* end = nullptr;
        const long code = std::strtol(codeText.c_str(), &end, 10);
        if (!codeText.empty() && *end == '\0' && code >= 400 && code <= 599) {
            m.kind = Kind::Fail;
            m.status = static_cast<int>(code);
            m.text = second == std::string::npos ? std::string() : value.substr(second + 1);
            return m;
        }
    }
    if (kind == "redirect" && !value.empty()) {
        m.kind = Kind::Redirect;
        m.location = value;
        return m;
    }
    error = "mode must be ok, status:CODE, stall:SECONDS, garbage, redirect:URL, nofill or fail:CODE:TEXT, not \"" +
            std::string(text) + "\"";
    return std::nullopt;
}

// Defined here, so the header needs no condition variable; the constructor and destructor must
// stay in this file, where unique_ptr sees the complete type.
struct ServicesServer::StallWait {
    std::condition_variable wake;
};

// modes copies from the member options, already filled because it is declared first in the class.
// That copy is the live table: later switches leave options.modes unchanged.
ServicesServer::ServicesServer(ServicesOptions o)
    : options(std::move(o)), modes(options.modes), stallWait(std::make_unique<StallWait>()) {}

// The thread must be joined before the members go: destroying a joinable std::thread ends the
// process.
ServicesServer::~ServicesServer() { Stop(); }

// An IPv6 host needs brackets to set its colons apart from the port's: ::1 with port 8443 gives
// [::1]:8443. The port is final only after Start has bound.
std::string ServicesServer::Origin() const {
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    return std::string(options.plainHttp ? "http" : "https") + "://" + host + ":" + std::to_string(port);
}

// Each failure path leaves server null, so Start can be called again after one.
bool ServicesServer::Start(std::string& error) {
    if (server) {
        error = "already started";
        return false;
    }
    if (options.plainHttp) {
        server = std::make_unique<httplib::Server>();
    } else {
        std::string cert = options.certificate;
        std::string key = options.key;
        if (cert.empty() != key.empty()) {
            error = "a given certificate needs its key, and a key its certificate";
            return false;
        }
        if (cert.empty()) {
            const auto files = EnsureCertificate(options.certDir, error);
            if (!files) return false;
            cert = files->certificate;
            key = files->key;
        }
        auto tls = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!tls->is_valid()) {
            error = "cannot use the certificate " + cert + " with the key " + key;
            return false;
        }
        certificatePath = std::filesystem::absolute(cert).string();
        server = std::move(tls);
    }
    // One request a connection: a kept-alive connection would hold Stop() up for seconds.
    server->set_keep_alive_max_count(1);
    AddRoutes();
    port = options.port == 0 ? server->bind_to_any_port(options.host)
                             : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        error = "cannot listen on " + options.host + " port " + std::to_string(options.port);
        server.reset();
        return false;
    }
    {
        std::lock_guard lock(mutex);
        // Cleared for a Start after a Stop; otherwise each stall would end at once with 503.
        stopping = false;
    }
    listenEnded = false;
    thread = std::thread([this] {
        server->listen_after_bind();
        listenEnded = true;
    });
    // A stop before the loop runs would be lost (the library ignores it), so Start returns
    // only once the server really listens.
    while (!server->is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listenEnded) {
        thread.join();
        server.reset();
        error = "the server stopped at once on " + options.host + " port " + std::to_string(port);
        return false;
    }
    return true;
}

void ServicesServer::Stop() {
    if (!server) return;
    {
        // The flag changes under the mutex so that a waiter that has just checked it cannot go to
        // sleep and miss the wake-up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // Stalls must end before the join: the listening loop waits for its handlers, and one may have
    // up to an hour left.
    stallWait->wake.notify_all();
    server->stop();
    if (thread.joinable()) thread.join();
    server.reset();
}

void ServicesServer::SetMode(const std::string& path, EndpointMode mode) {
    std::lock_guard lock(mutex);
    modes[path] = std::move(mode);
}

void ServicesServer::ResetModes() {
    std::lock_guard lock(mutex);
    modes.clear();
}

int ServicesServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex);
    const auto it = counts.find(path);
    return it == counts.end() ? 0 : it->second;
}

// Returns a copy, so the handler can use and alter it without the lock.
EndpointMode ServicesServer::ModeOf(const std::string& path) const {
    std::lock_guard lock(mutex);
    const auto it = modes.find(path);
    return it == modes.end() ? EndpointMode{} : it->second;
}

// Handlers call this first, so a request that is still stalled or ends in 404 is already counted.
void ServicesServer::CountRequest(const std::string& path) {
    std::lock_guard lock(mutex);
    ++counts[path];
}

bool ServicesServer::AnswerByMode(const EndpointMode& mode, httplib::Response& res) const {
    switch (mode.kind) {
        case EndpointMode::Kind::Status:
            res.status = mode.status;
            res.set_content("status " + std::to_string(mode.status) + "\n", "text/plain");
            return true;
        case EndpointMode::Kind::Redirect:
            // The mark is replaced for each answer, since a mode given at start is parsed before
            // the port is known.
            res.set_redirect(ReplaceAll(mode.location, kOriginMark, Origin()), 302);
            return true;
        case EndpointMode::Kind::NoFill:
            res.status = 204;
            return true;
        case EndpointMode::Kind::Fail:
            res.status = mode.status;
            res.set_content(mode.text, "text/plain");
            return true;
        // Serve and Garbage come here; the handlers have turned Stall into Serve before they call.
        default: return false;
    }
}

bool ServicesServer::WaitStall(double seconds) {
    std::unique_lock lock(mutex);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Waiting releases the mutex, so other requests and SetMode go on. The predicate covers
    // spurious wake-ups, and the steady clock ignores changes of the system time.
    stallWait->wake.wait_until(lock, until, [this] { return stopping; });
    return !stopping;
}

void ServicesServer::AddRoutes() {
    AddAdRoutes();
    // Files of the folder, by plain name only (no sub-folders, nothing outside the folder).
    server->Get(R"(/([A-Za-z0-9_.-]+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.path;
        CountRequest(path);
        EndpointMode mode = ModeOf(path);
        if (mode.kind == EndpointMode::Kind::Stall) {
            if (!WaitStall(mode.stallSeconds)) {
                res.status = 503;
                return;
            }
            mode.kind = EndpointMode::Kind::Serve;
        }
        if (AnswerByMode(mode, res)) return;
        const std::string name = req.matches[1];
        const std::filesystem::path file = std::filesystem::path(options.filesDir) / name;
        std::error_code ec;
        std::string body;
        // The route's pattern has no slash but lets ".." through, so a leading dot is refused,
        // which also hides dot files. The pattern needs at least one character, so front() is
        // valid.
        if (name.front() == '.' || !std::filesystem::is_regular_file(file, ec) || !ReadFile(file, body)) {
            res.status = 404;
            res.set_content("no such file\n", "text/plain");
            return;
        }
        const std::string type = ContentTypeOf(file);
        if (mode.kind == EndpointMode::Kind::Garbage) {
            // The real file's type is kept, so only the body is wrong; a missing file has already
            // given 404. Small files still yield 64 bytes.
            res.set_content(Garbage(std::max<std::size_t>(body.size(), 64)), type);
            return;
        }
        if (type == "application/json") body = ReplaceAll(std::move(body), kOriginMark, Origin());
        res.set_content(body, type);
    });

    // The control routes look up no mode, so a mode set on their own paths cannot block a reset. A
    // path that no route serves is accepted and merely stored.
    server->Post("/control/mode", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.get_param_value("path");
        std::string error;
        const auto mode = EndpointMode::Parse(req.get_param_value("mode"), error);
        if (path.empty() || path.front() != '/' || !mode) {
            res.status = 400;
            res.set_content((path.empty() || path.front() != '/' ? "path must begin with /" : error) + "\n",
                            "text/plain");
            return;
        }
        SetMode(path, *mode);
        res.set_content("ok\n", "text/plain");
    });
    server->Post("/control/reset", [this](const httplib::Request&, httplib::Response& res) {
        ResetModes();
        res.set_content("ok\n", "text/plain");
    });
}

void ServicesServer::AddAdRoutes() {
    // The creatives are drawn once per server.
    auto creatives = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < kCreativeCount; ++i) creatives->push_back(CreativePng(i));

    // One handler per network; `needsApp`: AdMob sends its application identifier.
    auto network = [this](const std::string& path, const std::string& name, bool needsApp) {
        server->Get(path, [this, path, name, needsApp](const httplib::Request& req, httplib::Response& res) {
            CountRequest(path);
            EndpointMode mode = ModeOf(path);
            if (mode.kind == EndpointMode::Kind::Stall) {
                if (!WaitStall(mode.stallSeconds)) {
                    res.status = 503;
                    return;
                }
                mode.kind = EndpointMode::Kind::Serve;
            }
            // Fixed answers come before the parameter checks: with nofill, even a request without
            // a unit gets 204. Garbage is sent only to a valid request.
            if (AnswerByMode(mode, res)) return;
            const std::string unit = req.get_param_value("unit");
            const std::string app = req.get_param_value("app");
            if (unit.empty() || (needsApp && app.empty())) {
                res.status = 400;
                res.set_content(unit.empty() ? "Invalid request: no unit identifier" : "Invalid request: no app identifier",
                                "text/plain");
                return;
            }
            if (mode.kind == EndpointMode::Kind::Garbage) {
                res.set_content(Garbage(64), "application/json");
                return;
            }
            // The hash picks 1..3, the same for one unit throughout a run: a hash of 7 gives 7 % 3
            // + 1 = 2, creative-2.png. std::hash may differ in another run.
            const int n = static_cast<int>(std::hash<std::string>{}(unit) % kCreativeCount) + 1;
            const std::string click = Origin() + "/ads/click?network=" + name;
            res.set_content("{\"image\": \"" + Origin() + "/ads/creative-" + std::to_string(n) + ".png\", \"click\": \"" +
                                click + "\"}",
                            "application/json");
        });
    };
    network("/admob/interstitial", "admob", true);
    network("/audience/interstitial", "audience", false);

    server->Get(R"(/ads/creative-([0-9]+)\.png)", [this, creatives](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.path;
        CountRequest(path);
        EndpointMode mode = ModeOf(path);
        if (mode.kind == EndpointMode::Kind::Stall) {
            if (!WaitStall(mode.stallSeconds)) {
                res.status = 503;
                return;
            }
            mode.kind = EndpointMode::Kind::Serve;
        }
        if (AnswerByMode(mode, res)) return;
        // Names count from 1 and the vector from 0: creative-1.png is element 0, while 0 and 4
        // give 404.
        const int n = std::atoi(std::string(req.matches[1]).c_str());
        if (n < 1 || n > kCreativeCount) {
            res.status = 404;
            res.set_content("no such creative\n", "text/plain");
            return;
        }
        if (mode.kind == EndpointMode::Kind::Garbage) res.set_content(Garbage(256), "image/png");
        else res.set_content((*creatives)[std::size_t(n - 1)], "image/png");
    });
    server->Get("/ads/click", [this](const httplib::Request& req, httplib::Response& res) {
        // req.path leaves out the query, so clicks from both networks share one count.
        CountRequest(req.path);
        res.set_content("<!doctype html><title>racer</title><p>Thanks for looking at racer's advertisement.</p>\n",
                        "text/html");
    });
}

}  // namespace racer::services
