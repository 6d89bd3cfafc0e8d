/*
 * Hands out GET requests as shared objects that are filled in later, and passes the network work
 * to a transport made on demand. GetText and GetImage both go through Start, which returns a
 * request even on failure, already marked done with its error. Poll drives the transport, so
 * requests under way depend on it being called repeatedly.
 */
#include "platform/net/HttpClient.h"

#include <cassert>
#include <cmath>

#include "platform/core/GameSettings.h"
#include "platform/core/Log.h"
#include "platform/net/NetText.h"

namespace racer {

HttpSettings HttpSettings::From(const GameSettings& s) {
    HttpSettings out;
    out.caBundle = s.String(settings::kCaBundle);
    out.connectTimeoutSeconds = s.Number(settings::kHttpConnectTimeoutSeconds);
    out.timeoutSeconds = s.Number(settings::kHttpTimeoutSeconds);
    return out;
}

HttpClient::HttpClient(HttpSettings s, Logger& log, HttpTransportMaker transport)
    : settings(std::move(s)), log(log), makeTransport(transport) {
    // Checks the members, since the parameter s has been moved from by now.
    assert(std::isfinite(settings.connectTimeoutSeconds) && settings.connectTimeoutSeconds > 0.0);
    assert(std::isfinite(settings.timeoutSeconds) && settings.timeoutSeconds > 0.0);
    assert(makeTransport && "an HTTP client needs a way to make its transport");
}

// The destructor calls back into this engine, so the engine must outlive the client.
void HttpClient::AttachTo(Engine& engine) {
    assert((!attached || attached == &engine) && "an HTTP client serves one engine");
    attached = &engine;
    engine.SetHttp(this);
    engine.AddFrameService(*this);
}

HttpClient::~HttpClient() {
    if (attached) {
        attached->RemoveFrameService(*this);
        // Clears the engine's pointer only if it is still this client; another one may have been
        // set since.
        if (attached->Http() == this) attached->SetHttp(nullptr);
    }
    // Callers may still share requests under way; cancelling lets the transport end them before it
    // goes.
    if (transport) transport->CancelAll();
}

std::shared_ptr<HttpRequest> HttpClient::GetText(const std::string& url) { return Start(url, HttpBodyKind::Document); }

std::shared_ptr<HttpRequest> HttpClient::GetImage(const std::string& url) { return Start(url, HttpBodyKind::Image); }

bool HttpClient::InFlight() const { return transport && transport->InFlight(); }

// The error is stored before done is set, so a finished request already carries its reason.
void HttpClient::Fail(HttpRequest& request, std::string error, Logger& log) {
    request.error = std::move(error);
    request.done = true;
    log.Info("net: GET " + net::LoggableUrl(request.url) + " failed: " + request.error);
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, HttpBodyKind kind) {
    auto request = std::make_shared<HttpRequest>(url, kind);
    const std::string scheme = net::SchemeOf(url);
    // Refused before the transport is made, so a bad address alone does not create one.
    if (scheme != "http" && scheme != "https") {
        Fail(*request, "not an http(s) address", log);
        return request;
    }
    // Made at the first request only: a run that requests nothing never loads the network.
    // A failure is remembered, so it is one line however many requests follow.
    if (!transport && transportError.empty()) {
        std::string why;
        transport = makeTransport(settings, log, why);
        if (!transport) {
            // Must not stay empty: an empty transportError is what allows another attempt at
            // making the transport.
            transportError = why.empty() ? std::string("no network transport") : why;
            log.Info("net: no requests can be made: " + transportError);
        }
    }
    if (!transport) {
        Fail(*request, "request failed: " + transportError, log);
        return request;
    }
    transport->Start(request);
    return request;
}

void HttpClient::Poll() {
    // Before the first usable request there is no transport, and nothing to do.
    if (transport) transport->Poll();
}

}  // namespace racer
