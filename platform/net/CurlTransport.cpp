// The libcurl side of HttpClient: the transfers of one client on a curl multi handle.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/NetText.h"

namespace racer {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Milliseconds for curl, at least 1 (0 would mean "no limit").
long Millis(double seconds) { return std::max(1L, static_cast<long>(std::lround(seconds * 1000.0))); }

// One request's curl side. Redirects are followed here rather than by curl, so every hop is
// checked against the rules (count, schemes, never from https down to http) and the whole
// request keeps one time limit across its hops.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    std::string currentUrl;
    std::size_t limit = 0;          // bytes of body kept at most
    int redirects = 0;              // hops followed so far
    bool secure = false;            // some hop so far was https: no way back to http
    bool overLimit = false;         // the body went past the limit (transfer aborted)
    bool abortedOnStatus = false;   // an error status arrived with a body (transfer aborted)
    SteadyTime started;
    std::string body;
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) {
            // An error's body is wanted only as a short reason (an ad server's); past that, stop
            // rather than read on.
            if (bytes > kErrorBodyLimit - std::min(t.body.size(), kErrorBodyLimit)) {
                t.abortedOnStatus = true;
                return 0;
            }
            t.body.append(data, bytes);
            return bytes;
        }
        if (IsRedirectStatus(status)) return bytes;  // a redirect's body is passed over
        if (bytes > t.limit - t.body.size()) {
            t.overLimit = true;
            return 0;
        }
        t.body.append(data, bytes);
        return bytes;
    }
};

}  // namespace

// The transfers of one client on a curl multi handle.
class CurlTransport final : public HttpTransport {
public:
    CurlTransport(const HttpSettings& settings, Logger& log) : settings(settings), log(log) {
        InitCurlOnce();
        multi = curl_multi_init();
    }
    ~CurlTransport() override {
        CancelAll();
        if (multi) curl_multi_cleanup(multi);
    }
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(const std::shared_ptr<HttpRequest>& request) override;
    void Poll() override;
    bool InFlight() const override { return !transfers.empty(); }
    void CancelAll() override {
        for (auto& t : transfers) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->request->error = "cancelled";
            t->request->done = true;
        }
        transfers.clear();
    }

private:
    void Finish(Transfer& transfer, int curlCode);

    HttpSettings settings;
    Logger& log;
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
};

void CurlTransport::Start(const std::shared_ptr<HttpRequest>& request) {
    const std::string& url = request->url;
    const HttpBodyKind kind = request->kind;
    const std::string scheme = net::SchemeOf(url);
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->currentUrl = url;
    t->limit = kind == HttpBodyKind::Image ? kImageBodyLimit : kDocumentBodyLimit;
    t->secure = scheme == "https";
    t->started = std::chrono::steady_clock::now();
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t->secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caBundle.empty()) {
        // Only the given bundle: the system's store is not consulted as well.
        curl_easy_setopt(e, CURLOPT_CAINFO, settings.caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->limit));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "racer");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, t->secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(settings.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(settings.timeoutSeconds));
    curl_multi_add_handle(multi, e);
    transfers.push_back(std::move(t));
    // Starts name lookup and connection now rather than a frame later.
    int running = 0;
    curl_multi_perform(multi, &running);
}


void CurlTransport::Poll() {
    if (transfers.empty()) return;
    auto* m = multi;
    int running = 0;
    curl_multi_perform(m, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t) Finish(*t, static_cast<int>(msg->data.result));
    }
}

void CurlTransport::Finish(Transfer& t, int curlCode) {
    auto* m = multi;
    HttpRequest& r = *t.request;
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;

    std::string error;
    if (status >= 400) {
        // Whatever happened to an error's body, the status is what went wrong.
        error = "HTTP " + std::to_string(status);
        r.errorBody = t.body.substr(0, std::min(t.body.size(), kErrorBodyLimit));
    } else if (t.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        error = "body larger than " + std::to_string(t.limit) + " bytes";
    } else if (code != CURLE_OK) {
        error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
    } else if (IsRedirectStatus(status)) {
        const char* location = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        const std::string next = location ? location : "";
        const std::string scheme = net::SchemeOf(next);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t.started).count();
        if (next.empty()) {
            error = "HTTP " + std::to_string(status) + " without a usable Location";
        } else if (t.redirects >= kMaxRedirects) {
            error = "too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
        } else if (scheme != "http" && scheme != "https") {
            error = "redirect to a scheme other than http(s) refused";
        } else if (t.secure && scheme == "http") {
            error = "redirect from https to http refused";
        } else if (elapsed >= settings.timeoutSeconds) {
            error = "Operation timed out after " + std::to_string(Millis(elapsed)) + " milliseconds (redirects)";
        } else {
            // The next hop: same handle, the time that is left, and no way back from https.
            ++t.redirects;
            t.currentUrl = next;
            t.secure = t.secure || scheme == "https";
            t.body.clear();
            t.errorText[0] = '\0';
            const double left = settings.timeoutSeconds - elapsed;
            curl_multi_remove_handle(m, t.easy);
            curl_easy_setopt(t.easy, CURLOPT_URL, t.currentUrl.c_str());
            curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, t.secure ? "https" : "http,https");
            curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, t.secure ? "https" : "http,https");
            curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, Millis(left));
            curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(std::min(left, settings.connectTimeoutSeconds)));
            curl_multi_add_handle(m, t.easy);
            return;
        }
    } else if (status < 200 || status >= 300) {
        error = "HTTP " + std::to_string(status);
    }

    if (error.empty()) {
        if (r.kind == HttpBodyKind::Image) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(t.body.data());
            std::string why;
            if (auto image = DecodeImage({bytes, t.body.size()}, why))
                r.image = std::move(*image);
            else
                error = why;
        }
    }
    if (error.empty()) {
        r.body = std::move(t.body);
        log.Info("net: GET " + net::LoggableUrl(r.url) + ": HTTP " + std::to_string(status) + ", " +
                 std::to_string(r.body.size()) + " bytes");
    } else {
        r.error = error;
        log.Info("net: GET " + net::LoggableUrl(r.url) + " failed: " + error);
    }
    r.done = true;

    curl_multi_remove_handle(m, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    const auto it = std::find_if(transfers.begin(), transfers.end(), [&](const auto& p) { return p.get() == &t; });
    if (it != transfers.end()) transfers.erase(it);
}

std::unique_ptr<HttpTransport> MakeCurlTransport(const HttpSettings& settings, Logger& log, std::string&) {
    return std::make_unique<CurlTransport>(settings, log);
}

}  // namespace racer
