// What a run gives the network side: the engine's settings, client and opener, and a headless
// frame paced to the wall clock only while a request is out.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/RunLoop.h"
#include "app/RunObservers.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebOpener.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

// A listener on 127.0.0.1 that takes connections and never answers: a request to it stays out.
struct SilentPeer {
    // Nothing here calls accept: the system completes the handshake for connections waiting in the
    // listen queue, so a client connects, sends its request and then waits.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentPeer() {
        // Zeroing the address leaves the port at 0, which asks the system for a free one;
        // getsockname then reads back the port it chose.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(socket, 4), 0);
        socklen_t length = sizeof a;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~SilentPeer() { ::close(socket); }
};

// The start of each frame is taken before RunFrame, so the time spent on the frame's own work
// counts towards its paced length. The steady clock keeps the measurement free of system time
// changes.
double WallSecondsOfFrames(Engine& engine, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        const auto frameStart = std::chrono::steady_clock::now();
        engine.RunFrame();
        PaceHeadlessFrame(engine, frameStart);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HeadlessPacing, FramesLastTheirSimulatedLengthOnlyWhileARequestIsOut) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    test::EngineFixture f;
    f.Activate(f.NewScene());
    SilentPeer silent;
    HttpSettings limits;
    // Far longer than the half second measured below, so the request cannot time out and end the
    // pacing early.
    limits.timeoutSeconds = 30.0;
    auto http = std::make_unique<HttpClient>(limits, f.log);
    http->AttachTo(f.engine);
    EXPECT_EQ(f.engine.Http(), http.get());

    // 30 frames of 1/60 s with nothing out run unpaced: well under their half second.
    EXPECT_LT(WallSecondsOfFrames(f.engine, 30), 0.25);

    auto request = http->GetText("http://127.0.0.1:" + std::to_string(silent.port) + "/config.json");
    // 30 frames of 1/60 s are 0.5 s of simulated time; the 0.45 bound leaves a little room for
    // timing error.
    const double paced = WallSecondsOfFrames(f.engine, 30);
    // Still out after the last frame, so a request was pending for the whole measurement.
    EXPECT_FALSE(request->IsDone());
    EXPECT_GE(paced, 0.45) << "30 frames with a request out took less than their 0.5 simulated seconds";

    // Destroying the client also cancels what it had out. The request handle stays usable
    // afterwards, and the frames at the end run without a client.
    http.reset();  // the engine forgets a client that has gone
    EXPECT_EQ(f.engine.Http(), nullptr);
    EXPECT_EQ(request->Error(), "cancelled");
    f.engine.RunFrames(2);
}

// Records what its engine lends it when its scene starts.
struct NetworkProbe final : Component {
    // Static because the component is created from the scene file inside RunGame, where the test
    // has no hold on the instance; the values must outlive the scene to be checked.
    static inline bool sawClient = false;
    static inline bool sawOpener = false;
    static inline double timeout = 0.0;
    void OnStart() override {
        sawClient = Engine().Http() != nullptr;
        sawOpener = Engine().Browser() != nullptr;
        timeout = Engine().GameSettings().Number(settings::kHttpTimeoutSeconds);
        if (Engine().Browser()) Engine().Browser()->Open("https://example.com/promo");
    }
};

// The smallest front end that lets a run finish: KeepRunning stays true and the time limit is
// infinite, so the limit of two frames ends it. That is enough for the probe's OnStart to run.
struct Quits final : FrontEnd {
    SimulatedClock clock;
    Clock& FrameClock() override { return clock; }
    bool WaitsForBackgroundLoads() const override { return true; }
    std::optional<long> FrameLimit() const override { return 2; }
    float TimeLimit() const override { return std::numeric_limits<float>::infinity(); }
    void Attach(Engine&) override {}
    void SceneChanged(Scene&) override {}
    bool KeepRunning() const override { return true; }
    void BeforeFrame(Engine&) override {}
    void AfterFrame(Engine&, long) override {}
    int Finish(Engine&, RunObservers&, long, double) override { return 0; }
};

TEST(RunLoop, LendsTheEngineTheSettingsAClientAndAnOpenerThatOnlyLogsInAHeadlessRun) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    MemoryStore store;
    ComponentRegistry registry;
    // The name must match the "type" written in the scene file below.
    registry.Register<NetworkProbe>("NetworkProbe");
    const std::string dir = test::MakeTempDir();
    std::ofstream(dir + "/a.json") << R"({"objects": [{"name": "P", "components": [{"type": "NetworkProbe"}]}]})";
    SceneLoader loader(registry, log, dir);
    BuildOrder order(loader, log);
    order.SetEntries({{0, "A", "a.json"}});
    Options options;
    options.headless = true;
    GameSettings given;
    // 1.5 has an exact binary value, so the probe's reading can be compared with plain equality.
    given.SetNumber(settings::kHttpTimeoutSeconds, 1.5);
    Quits front;
    EXPECT_EQ(RunGame(options, order, log, store, 0, front, given), 0);
    EXPECT_TRUE(NetworkProbe::sawClient);
    EXPECT_TRUE(NetworkProbe::sawOpener);
    EXPECT_EQ(NetworkProbe::timeout, 1.5);
    // The probe's Open call leaves this line, which shows that the address reached the opener and
    // was only logged.
    EXPECT_TRUE(log.Contains("net: headless run, not opening https://example.com/promo"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace racer
