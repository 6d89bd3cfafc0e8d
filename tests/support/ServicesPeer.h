#pragma once
// An in-process racer-services on 127.0.0.1 for network tests: a fresh folder of files, a
// freshly made certificate, any free port. Header-only: a test binary that includes it links
// racer_services (tests/CMakeLists.txt does so for platform_net and services).
//
//   test::ServicesPeer peer;                       // serves peer.Site() at peer.Url("/NAME")
//   peer.WriteFile("config.json", "{...}");
//   HttpClient http(peer.Trusting(), log);         // trusts only the peer's certificate
//   peer.server->SetMode("/config.json", test::Mode("status:404"));
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/HttpClient.h"
#include "services/Certificate.h"
#include "services/ServicesServer.h"

namespace racer::test {

/// A fresh empty folder under the system's temporary folder.
inline std::string MakeNetTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "racer-net-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

/// Curl reads proxies from the environment; a test's own 127.0.0.1 server is never reached
/// through one.
inline void BypassProxiesForLoopback() {
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost,::1", 1);
}

inline services::EndpointMode Mode(const std::string& text) {
    std::string error;
    auto mode = services::EndpointMode::Parse(text, error);
    EXPECT_TRUE(mode.has_value()) << error;
    return mode.value_or(services::EndpointMode{});
}

struct ServicesPeer {
    std::string root = MakeNetTempDir();
    std::unique_ptr<services::ServicesServer> server;

    explicit ServicesPeer(bool plainHttp = false) {
        BypassProxiesForLoopback();
        std::filesystem::create_directories(Site());
        services::ServicesOptions o;
        o.filesDir = Site();
        o.certDir = root + "/cert";
        o.plainHttp = plainHttp;
        server = std::make_unique<services::ServicesServer>(o);
        std::string error;
        started = server->Start(error);
        EXPECT_TRUE(started) << error;
    }
    ~ServicesPeer() {
        server->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string Site() const { return root + "/site"; }
    std::string Url(const std::string& path) const { return server->Origin() + path; }
    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(Site() + "/" + name, std::ios::binary) << bytes;
    }
    /// Client settings that trust only this peer's certificate, with short limits.
    HttpSettings Trusting(double timeoutSeconds = 5.0) const {
        HttpSettings s;
        s.caBundle = server->CertificatePath();
        s.connectTimeoutSeconds = 2.0;
        s.timeoutSeconds = timeoutSeconds;
        return s;
    }
    bool started = false;
};

/// Polls the client until the request is done or `seconds` of wall time have passed.
inline bool PollUntilDone(HttpClient& http, const HttpRequest& request, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!request.IsDone() && std::chrono::steady_clock::now() < end) {
        http.Poll();
        if (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return request.IsDone();
}

}  // namespace racer::test
