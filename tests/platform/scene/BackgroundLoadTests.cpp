// Background scene loads: the new scene is read and built on a worker thread while the old one
// runs on, and switched in on the main thread; on the simulated clock the switch frame does not
// depend on how fast the worker is.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/SceneLoader.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

// Notes the thread and the order of its hooks, and counts the frames it ran.
struct Probe final : Component {
    std::string label;
    std::vector<std::string>* events = nullptr;
    std::thread::id initThread;
    int frames = 0;
    void OnFirstInit() override {
        initThread = std::this_thread::get_id();
        if (events) events->push_back(label + " first init");
    }
    void OnStart() override {
        if (events) events->push_back(label + " start");
    }
    void OnFrame() override { ++frames; }
};

// Scenes from JSON texts, built through the real loader. A build can be held at a gate until
// the test opens it, or delayed, and notes the thread it ran on.
struct GatedScenes final : SceneProvider {
    SceneLoader& loader;
    std::vector<std::pair<std::string, std::string>> scenes;  // name, json
    std::shared_future<void> gate;  // when valid, builds of "New" wait for it (set before any load)
    std::chrono::milliseconds delay{0};
    std::mutex mutex;
    std::vector<std::thread::id> buildThreads;

    explicit GatedScenes(SceneLoader& l) : loader(l) {}
    int SceneCount() const override { return static_cast<int>(scenes.size()); }
    int IndexOf(std::string_view n) const override {
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i].first == n) return static_cast<int>(i);
        return -1;
    }
    std::string NameOf(int i) const override { return scenes[static_cast<size_t>(i)].first; }
    std::shared_ptr<void> Prepare(int i) override {
        if (i == 1 && gate.valid()) gate.wait();
        std::this_thread::sleep_for(delay);
        return loader.ParseText(scenes[static_cast<size_t>(i)].second, NameOf(i));
    }
    std::unique_ptr<Scene> Build(Engine& e, int i, std::shared_ptr<void> p) override {
        {
            std::lock_guard lock(mutex);
            buildThreads.push_back(std::this_thread::get_id());
        }
        return loader.Build(e, NameOf(i), i, p);
    }
};

constexpr const char* kProbeScene = R"({"objects": [{"name": "P", "components": [{"type": "Probe", "label": "new"}]}]})";

struct Fixture : EngineFixture {
    ComponentRegistry registry;
    SceneLoader loader{registry, log, "unused"};
    GatedScenes provider{loader};
    std::vector<std::string> events;
    Probe* oldProbe = nullptr;

    ~Fixture() { engine.SetSceneProvider(nullptr); }  // waits for workers still using the provider
    Fixture() {
        registry.Register<Probe>("Probe").Field("label", &Probe::label);
        provider.scenes = {{"Old", "{}"}, {"New", kProbeScene}, {"Broken", "{\"objects\": 5}"}};
        engine.SetSceneProvider(&provider);
        clock.SetFrameSeconds(0.02f);
        auto old = NewScene("Old", 0);
        oldProbe = &old->CreateObject("P").AddComponent<Probe>();
        oldProbe->label = "old";
        Activate(std::move(old));
        engine.AddSceneChangedListener([this](Scene& s) {
            events.push_back("changed to " + s.Name());
            if (auto* p = s.Find<Probe>()) p->events = &events;
        });
    }
    // Frames on the simulated clock take microseconds: without waiting for loads, give the
    // worker real time between them.
    void RunUntil(const std::string& name, int maxFrames, bool pace = false) {
        for (int i = 0; i < maxFrames && engine.ActiveSceneName() != name; ++i) {
            engine.RunFrame();
            if (pace) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(BackgroundLoad, BuildsOnAWorkerWhileTheOldSceneRunsAndSwitchesOnTheMainThread) {
    Fixture f;
    f.engine.SetWaitForBackgroundLoads(false);  // as in the window
    std::promise<void> open;
    f.provider.gate = open.get_future().share();
    auto op = f.engine.LoadSceneInBackground("New");
    f.engine.RunFrames(30);
    // The worker is held: the old scene has run every one of those frames.
    EXPECT_EQ(f.engine.ActiveSceneName(), "Old");
    EXPECT_EQ(f.oldProbe->frames, 30);
    EXPECT_FALSE(op->IsDone());
    open.set_value();
    f.RunUntil("New", 5000, true);
    ASSERT_EQ(f.engine.ActiveSceneName(), "New");
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    ASSERT_EQ(f.provider.buildThreads.size(), 1u);
    EXPECT_NE(f.provider.buildThreads[0], std::this_thread::get_id());
    // The hooks of the new scene run on the main thread: the listener hears of the scene after
    // its first initialisation, and its starts come in its first frame.
    Probe* probe = f.engine.ActiveScene()->Find<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->initThread, std::this_thread::get_id());
    f.engine.RunFrame();
    EXPECT_EQ(f.events, (std::vector<std::string>{"changed to New", "new start"}));
}

class SwitchFrame : public ::testing::TestWithParam<int> {};

TEST_P(SwitchFrame, OnTheSimulatedClockIsTheFrameAfterTheRequestHoweverSlowTheWorker) {
    Fixture f;
    f.provider.delay = std::chrono::milliseconds(GetParam());
    f.engine.RunFrames(3);
    auto op = f.engine.LoadSceneInBackground(1);
    const long asked = f.engine.Time().FrameCount();
    long switched = -1;
    int oldFrames = -1;
    f.engine.AddSceneChangedListener([&](Scene&) {
        switched = f.engine.Time().FrameCount();
        oldFrames = f.oldProbe->frames;  // the old scene has ended but is not freed yet
    });
    f.RunUntil("New", 100);
    EXPECT_EQ(switched, asked + 1);
    EXPECT_EQ(oldFrames, asked + 1);
}

INSTANTIATE_TEST_SUITE_P(WorkerDelays, SwitchFrame, ::testing::Values(0, 5, 40));

// Asked for inside a frame (a component's fixed step), the load switches at the end of the
// next frame: the rest of that frame and the whole next one still run in the old scene.
struct Asker final : Component {
    std::shared_ptr<SceneLoadOperation> op;
    long askedIn = -1;
    void OnFixedStep() override {
        if (op) return;
        op = Engine().LoadSceneInBackground("New");
        askedIn = Time().FrameCount();
    }
};

TEST(BackgroundLoad, AskedDuringAFrameTheOldSceneStillRunsThatFrameAndTheNext) {
    Fixture f;
    f.provider.delay = std::chrono::milliseconds(20);
    auto& asker = f.engine.ActiveScene()->CreateObject("A").AddComponent<Asker>();
    Probe* old = f.oldProbe;
    f.engine.RunFrame();
    ASSERT_GE(asker.askedIn, 1);
    EXPECT_EQ(f.engine.ActiveSceneName(), "Old");
    const int framesAtRequest = old->frames;
    f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "New");
    EXPECT_EQ(framesAtRequest, 1);
    EXPECT_EQ(old->frames, 2);  // ended, freed at the start of the next frame
}

TEST(BackgroundLoad, AFailedBuildLeavesTheOldSceneWithOneLine) {
    Fixture f;
    auto op = f.engine.LoadSceneInBackground("Broken");
    f.engine.RunFrames(3);
    EXPECT_EQ(f.engine.ActiveSceneName(), "Old");
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_TRUE(f.log.Contains("scene 2 failed to load; staying in Old"));
    EXPECT_EQ(f.oldProbe->frames, 3);
}

TEST(BackgroundLoad, ALoadAtOnceWinsOverABuildStillOnItsWorkerAndALaterLoadStillWorks) {
    Fixture f;
    f.engine.SetWaitForBackgroundLoads(false);
    std::promise<void> open;
    f.provider.gate = open.get_future().share();
    auto first = f.engine.LoadSceneInBackground("New");
    f.engine.LoadScene("Broken");  // fails to build: the old scene stays, the background load goes on
    f.engine.RunFrame();
    EXPECT_FALSE(first->IsDone());
    f.provider.scenes[2].second = "{}";
    f.engine.LoadScene("Broken");  // builds now, at once
    f.engine.RunFrame();
    EXPECT_EQ(f.engine.ActiveSceneName(), "Broken");
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(first->Failed());
    EXPECT_TRUE(f.log.Contains("gave way to scene 2"));
    // The abandoned build finishes on its worker and is dropped; it never becomes active.
    open.set_value();
    auto second = f.engine.LoadSceneInBackground("New");
    EXPECT_NE(second, first);
    f.RunUntil("New", 5000, true);
    EXPECT_EQ(f.engine.ActiveSceneName(), "New");
    EXPECT_EQ(f.events, (std::vector<std::string>{"changed to Broken", "changed to New"}));
}

TEST(BackgroundLoad, AnEngineGoingAwayWaitsForTheWorkerStillBuilding) {
    Logger log;
    log.SetEchoToStderr(false);
    ComponentRegistry registry;
    registry.Register<Probe>("Probe").Field("label", &Probe::label);
    SceneLoader loader{registry, log, "unused"};
    GatedScenes provider{loader};
    provider.scenes = {{"Old", "{}"}, {"New", kProbeScene}};
    std::promise<void> open;
    provider.gate = open.get_future().share();
    auto f = std::make_unique<EngineFixture>();
    f->engine.SetSceneProvider(&provider);
    f->engine.SetWaitForBackgroundLoads(false);
    f->Activate(f->NewScene("Old", 0));
    f->engine.LoadSceneInBackground("New");
    f->engine.RunFrame();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open.set_value();
    });
    f.reset();  // waits for the worker: it must not build into a freed engine
    opener.join();
    EXPECT_EQ(provider.buildThreads.size(), 1u);
}

}  // namespace
}  // namespace racer
