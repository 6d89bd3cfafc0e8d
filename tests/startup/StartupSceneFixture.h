#pragma once
// The shipped start-up and loading scenes in a running engine on the simulated clock, with a
// real HTTP client, a recording web-address opener and (when a test starts one) a local
// services server on 127.0.0.1 serving a document and a banner picture from a test folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stb/stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ads/Registration.h"
#include "platform/core/GameSettings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebOpener.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Widgets.h"
#include "services/Certificate.h"
#include "services/ServicesServer.h"
#include "startup/Initialization.h"
#include "startup/Registration.h"
#include "state/SavedStateKeys.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RunRacer.h"

namespace racer::test {

/// A picture file of this size in pixels (PNG), every pixel the same colour.
inline std::string PngBytes(int width, int height) {
    std::string rgba(static_cast<std::size_t>(width) * height * 4, '\0');
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = '\x20';
        rgba[i + 1] = '\x80';
        rgba[i + 2] = '\xe0';
        rgba[i + 3] = '\xff';
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

/// A port on 127.0.0.1 that nothing listens on: bound once to learn it, then closed.
inline int UnusedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

/// A document of the expected shape; the banner's address names the server's own picture.
inline std::string GoodDocument() {
    return R"({
  "AdGroup": [
    { "Ads": { "facebook_id": "fb-app", "facebook_inter_1": "fb-inter-1", "facebook_inter_2": "fb-inter-2" } },
    { "Ads": { "google_id": "ca-app-pub-doc~1", "google_inter_1": "ca-app-pub-doc/2", "google_inter_2": "ca-app-pub-doc/3" } },
    { "Anything": [1, 2, {"x": null}] },
    { "Ads": { "Imagen": "@ORIGIN@/banner.png", "URL": "https://127.0.0.1/promo?from=racer" } }
  ]
})";
}

struct StartupFixture {
    EngineFixture f;
    ComponentRegistry registry;
    SceneLoader loader{registry, f.log, RACER_DATA_DIR};
    BuildOrder order{loader, f.log};
    RecordingOpener opener{f.log};
    std::unique_ptr<HttpClient> http;
    std::string dir = MakeTempDir();
    std::unique_ptr<services::ServicesServer> server;

    StartupFixture() {
        RegisterUiComponents(registry);
        RegisterStartupComponents(registry);
        RegisterAdsComponents(registry);
        // The shipped start-up and loading scenes, and a main menu that is not there yet.
        order.SetEntries({{0, "Startup", "scenes/startup.json"},
                          {1, "Loading", "scenes/loading.json"},
                          {2, "MainMenu", "scenes/no-such-menu.json"}});
        f.engine.SetSceneProvider(&order);
        f.engine.SetBrowser(&opener);
        std::filesystem::create_directories(dir + "/site");
        WriteFile("config.json", GoodDocument());
        WriteFile("banner.png", PngBytes(64, 32));
    }
    ~StartupFixture() {
        // The client first: the connections it keeps alive would hold the server's stop for
        // the server's keep-alive time.
        http.reset();
        if (server) server->Stop();
        std::filesystem::remove_all(dir);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/site/" + name, std::ios::binary) << bytes;
    }
    /// Starts the local server (HTTPS with its own certificate) and points the settings at it.
    void StartServer() {
        services::ServicesOptions options;
        options.filesDir = dir + "/site";
        options.certDir = dir + "/cert";
        server = std::make_unique<services::ServicesServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        Settings().SetString(settings::kRemoteConfigUrl, server->Origin() + "/config.json");
        Settings().SetString(settings::kCaBundle, server->CertificatePath());
    }
    GameSettings& Settings() { return f.engine.MutableGameSettings(); }
    /// Makes the client from the settings as they stand and lends it to the engine, which
    /// polls it every frame.
    void MakeClient() {
        http = std::make_unique<HttpClient>(HttpSettings::From(f.engine.GameSettings()), f.log);
        http->AttachTo(f.engine);
    }
    /// Builds and activates the start-up scene.
    void StartScene() {
        if (!http) MakeClient();
        auto prepared = order.Prepare(0);
        auto scene = order.Build(f.engine, 0, prepared);
        ASSERT_TRUE(scene);
        f.engine.SetActiveScene(std::move(scene));
    }
    void Frame() { f.engine.RunFrame(); }
    /// Runs frames until `done` holds or this much wall time has passed; false on the limit.
    bool RunUntil(const std::function<bool()>& done, double wallSeconds = 15.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            if (http && http->InFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool RunUntilScene(int index) { return RunUntil([&] { return f.engine.ActiveSceneIndex() == index; }); }

    Initialization* Startup() const {
        Scene* scene = f.engine.ActiveScene();
        return scene && scene->BuildIndex() == 0 ? scene->Find<Initialization>() : nullptr;
    }
    SceneObject* Object(const std::string& path) const {
        Scene* scene = f.engine.ActiveScene();
        return scene ? scene->FindObject(path) : nullptr;
    }
    bool Shown(const std::string& path) const {
        SceneObject* o = Object(path);
        return o && o->ActiveInHierarchy();
    }
    bool Logged(const std::string& text) const { return f.log.Contains(text); }
    std::string Stored(std::string_view key) const { return f.store.GetString(key, "(absent)"); }
    /// The six identifier keys as stored, in their writing order.
    std::vector<std::string> StoredIds() const {
        std::vector<std::string> ids;
        for (std::string_view key : kAdIdentifierKeys) ids.push_back(Stored(key));
        return ids;
    }
    std::vector<std::string> DefaultIds() const {
        const GameSettings& s = f.engine.GameSettings();
        return {s.String(settings::kAdmobDefaultAppId), s.String(settings::kAdmobDefaultInterstitial1),
                s.String(settings::kAdmobDefaultInterstitial2), "00000", "00000", "00000"};
    }
    void StoreIds(const std::vector<std::string>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) f.store.SetString(kAdIdentifierKeys[i], ids[i]);
    }
};

inline const std::vector<std::string> kDocumentIds = {"ca-app-pub-doc~1", "ca-app-pub-doc/2", "ca-app-pub-doc/3",
                                                      "fb-app",           "fb-inter-1",       "fb-inter-2"};
inline const std::vector<std::string> kEarlierIds = {"earlier-g", "earlier-g1", "earlier-g2",
                                                     "earlier-f", "earlier-f1", "earlier-f2"};

}  // namespace racer::test
