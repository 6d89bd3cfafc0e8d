/*
 * Checks that a routine waiting for an HTTP request resumes in the same engine frame in which the
 * client finished it. The component starts its routine on start; the test drives frames and notes
 * when the client stops being in flight, then compares the two frame numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/HttpClient.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ServicesPeer.h"

namespace racer {
namespace {

// A component that fetches through its engine's client and waits in a timed routine.
struct Fetcher final : Component {
    std::string url;
    // A negative value means that the routine has not resumed yet; the test's loop runs on it.
    int resumedAtFrame = -1;
    bool succeeded = false;
    std::string body;

    void OnStart() override { StartRoutine(Fetch()); }
    Routine Fetch() {
        // The local shared pointer lives in the coroutine frame, so the request can still be read
        // after the wait.
        auto request = Engine().Http()->GetText(url);
        co_await WaitFor(request);
        resumedAtFrame = static_cast<int>(Engine().Time().FrameCount());
        succeeded = request->Succeeded();
        body = request->Body();
    }
};

TEST(HttpRoutineWait, AnAttachedClientIsPolledByTheEngineAndTheRoutineResumesInTheFrameThatSawItDone) {
    test::ServicesPeer peer;
    ASSERT_TRUE(peer.started);
    peer.WriteFile("config.json", "{\"AdGroup\": []}");
    test::EngineFixture f;
    HttpClient http(peer.Trusting(), f.log);
    http.AttachTo(f.engine);
    auto scene = f.NewScene();
    auto& fetcher = scene->CreateObject("F").AddComponent<Fetcher>();
    fetcher.url = peer.Url("/config.json");
    f.Activate(std::move(scene));

    // Nobody calls Poll here: the engine does, at the start of each frame.
    int completedAtFrame = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wall-clock deadline turns a routine that never resumes into a failed check instead of a
    // hang.
    while (fetcher.resumedAtFrame < 0 && std::chrono::steady_clock::now() < end) {
        // Sampled on both sides of the frame, so the change from true to false marks the frame
        // whose poll completed the request.
        const bool wasInFlight = http.InFlight();
        f.engine.RunFrame();
        if (wasInFlight && !http.InFlight()) completedAtFrame = static_cast<int>(f.engine.Time().FrameCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fetcher.resumedAtFrame, 0) << "the routine never resumed";
    EXPECT_TRUE(fetcher.succeeded);
    EXPECT_EQ(fetcher.body, "{\"AdGroup\": []}");
    EXPECT_EQ(fetcher.resumedAtFrame, completedAtFrame);
}

}  // namespace
}  // namespace racer
