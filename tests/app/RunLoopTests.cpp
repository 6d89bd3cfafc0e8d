// The one run loop over a recording front end: what a front end is told, and in what order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/RunLoop.h"
#include "app/RunObservers.h"
#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

// Asks for the next scene in its second frame, in the background or at once.
struct LoadsNext final : Component {
    bool background = false;
    int frames = 0;
    void OnFrame() override {
        // The count equals 2 only once, so the scene is asked for a single time. The first frame
        // passes untouched, which puts an ordinary "after 1" ahead of the switch.
        if (++frames != 2) return;
        if (background) Engine().LoadSceneInBackground("B");
        else Engine().LoadScene("B");
    }
};

struct RecordingFrontEnd final : FrontEnd {
    SimulatedClock clock;
    // The one limit a test sets: KeepRunning stays true and TimeLimit is infinite, so neither of
    // those ends a run.
    std::optional<long> frameLimit;
    std::vector<std::string> calls;
    Clock& FrameClock() override { return clock; }
    bool WaitsForBackgroundLoads() const override { return true; }
    std::optional<long> FrameLimit() const override { return frameLimit; }
    float TimeLimit() const override { return std::numeric_limits<float>::infinity(); }
    void Attach(Engine&) override { calls.push_back("attach"); }
    void SceneChanged(Scene& s) override {
        // The frame count is read at the moment of the call, so the text records when the switch
        // was reported, not just that it was.
        calls.push_back("scene " + s.Name() + " in frame " + std::to_string(s.Engine().Time().FrameCount()));
    }
    bool KeepRunning() const override { return true; }
    void BeforeFrame(Engine&) override {}
    void AfterFrame(Engine&, long frames) override { calls.push_back("after " + std::to_string(frames)); }
    int Finish(Engine&, RunObservers&, long frames, double) override {
        calls.push_back("finish " + std::to_string(frames));
        // Neither 0 nor 1, so a test can tell this result from RunGame's own.
        return 7;
    }
};

// Members are built in the order declared: loader needs registry, log and dir, and order needs
// loader, so they must stay above their users.
struct Game {
    Logger log;
    MemoryStore store;
    ComponentRegistry registry;
    std::string dir = test::MakeTempDir();
    SceneLoader loader{registry, log, dir};
    BuildOrder order{loader, log};
    Options options;

    explicit Game(bool background) {
        log.SetEchoToStderr(false);
        registry.Register<LoadsNext>("LoadsNext").Field("background", &LoadsNext::background);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a scene is loaded from it.
        std::ofstream(dir + "/a.json") << R"({"objects": [{"name": "L", "components": [{"type": "LoadsNext", "background": )"
                                       << (background ? "true" : "false") << "}]}]}";
        std::ofstream(dir + "/b.json") << "{}";
        order.SetEntries({{0, "A", "a.json"}, {1, "B", "b.json"}});
    }
    ~Game() { std::filesystem::remove_all(dir); }
};

TEST(RunLoop, TellsTheFrontEndOfEverySceneChangeAtTheEndOfTheFrameThatSwitched) {
    for (const bool background : {false, true}) {
        Game game(background);
        RecordingFrontEnd front;
        front.frameLimit = 4;
        EXPECT_EQ(RunGame(game.options, game.order, game.log, game.store, 0, front), 7);
        // At once: the switch ends the asking frame; in the background: the frame after it.
        const std::string switchFrame = background ? "3" : "2";
        std::vector<std::string> expected = {"attach", "scene A in frame 0", "after 1"};
        if (background) expected.push_back("after 2");
        expected.push_back("scene B in frame " + switchFrame);
        // In the background the tail is "after 2", "scene B in frame 3", "after 3", "after 4"; at
        // once it is "scene B in frame 2", then "after 2" to "after 4".
        for (int f = background ? 3 : 2; f <= 4; ++f) expected.push_back("after " + std::to_string(f));
        expected.push_back("finish 4");
        EXPECT_EQ(front.calls, expected) << (background ? "background" : "at once");
    }
}

TEST(RunLoop, AFirstSceneThatCannotBeBuiltEndsTheRunBeforeAnyFrame) {
    Game game(false);
    // Opening the stream truncates the valid scene the constructor wrote, leaving text that is not
    // JSON.
    std::ofstream(game.dir + "/a.json") << "{nope";
    RecordingFrontEnd front;
    EXPECT_EQ(RunGame(game.options, game.order, game.log, game.store, 0, front), 1);
    // Not even "attach" is recorded, so the front end hears nothing of a run that fails here.
    EXPECT_TRUE(front.calls.empty());
}

}  // namespace
}  // namespace racer
