/*
 * Checks work handed from other threads to the thread that runs the frames, and services the
 * engine polls once a frame. The first tests drive a bare queue, where posting only stores a
 * handler and RunPending runs it on the calling thread and returns how many ran. The later ones go
 * through a whole engine, whose frame drains its own queue before the fixed steps. Handlers posted
 * with an owner run only if that owner still lives when the queue is drained.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

TEST(MainThreadQueue, RunsWhatSeveralThreadsPostOnceEachInEachThreadsOrder) {
    MainThreadQueue queue;
    constexpr int kThreads = 6;
    constexpr int kEach = 2000;
    std::vector<std::vector<int>> seen(kThreads);  // touched only by the main thread
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A starting gate: no thread posts until all six have arrived, so their posts overlap
            // instead of coming one thread after another.
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) queue.Post([&seen, t, i] { seen[t].push_back(i); });
        });
    // The main thread drains while the others still post.
    std::size_t ran = 0;
    while (ran < static_cast<std::size_t>(kThreads * kEach)) ran += queue.RunPending();
    for (auto& th : threads) th.join();
    // The loop above stops at 6 * 2000 = 12000 handlers, so a lost one would keep it spinning and
    // a duplicate could show up here or in the sizes below.
    EXPECT_EQ(queue.RunPending(), 0u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadQueue, WorkPostedByAHandlerWaitsForTheNextRun) {
    MainThreadQueue queue;
    int runs = 0;
    // Reposts itself on every run: a drain that went on until the queue was empty would never
    // return.
    std::function<void()> again = [&] {
        ++runs;
        queue.Post(again);
    };
    queue.Post(again);
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainThreadQueue, DropsHandlersWhoseOwnerHasGone) {
    MainThreadQueue queue;
    auto owner = std::make_shared<int>(0);
    std::vector<int> ran;
    queue.Post(owner, [&] { ran.push_back(1); });
    queue.Post([&] { ran.push_back(2); });
    owner.reset();
    // An empty weak_ptr counts as an owner that has gone, not as work without an owner, so only
    // handler 2 runs.
    queue.Post(std::weak_ptr<const void>(), [&] { ran.push_back(3); });  // never had an owner
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(ran, std::vector<int>{2});
}

struct Marks final : Component {
    std::vector<std::string>* log = nullptr;
    void OnFixedStep() override { log->push_back("fixed"); }
    void OnFrame() override { log->push_back("frame"); }
};

TEST(MainThreadQueue, RunsAtTheStartOfTheFrameBeforeTheFixedSteps) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    auto scene = f.NewScene();
    std::vector<std::string> order;
    scene->CreateObject("M").AddComponent<Marks>().log = &order;
    f.Activate(std::move(scene));
    f.engine.RunFrame();
    // Forgets the marks of the first frame; at 0.02 seconds the next one adds a single fixed step.
    order.clear();
    std::thread([&] { f.engine.MainThread().Post([&] { order.push_back("posted"); }); }).join();
    f.engine.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "fixed", "frame"}));
}

TEST(MainThreadQueue, WorkPostedForASceneThatIsGoneDoesNotRun) {
    EngineFixture f;
    Scene& first = f.Activate(f.NewScene("First", 0));
    int ranForFirst = 0;
    int ranForSecond = 0;
    // Taken while the first scene is still the running one, to be used after the switch.
    const auto firstLife = first.Lifetime();
    f.engine.RunFrame();
    Scene& second = f.Activate(f.NewScene("Second", 1));
    // Posted from another thread after the switch, as a late network answer would be.
    std::thread([&] {
        f.engine.MainThread().Post(firstLife, [&] { ++ranForFirst; });
        f.engine.MainThread().Post(second.Lifetime(), [&] { ++ranForSecond; });
    }).join();
    f.engine.RunFrame();
    EXPECT_EQ(ranForFirst, 0);
    EXPECT_EQ(ranForSecond, 1);
}

struct CountingService final : FrameService {
    Engine* engine = nullptr;
    int polls = 0;
    long lastFrame = -1;
    // Polls are counted from 1 before the comparison, so -1 never matches and the service stays.
    int removeAfter = -1;
    void PollFrame() override {
        ++polls;
        lastFrame = engine->Time().FrameCount();
        if (polls == removeAfter) engine->RemoveFrameService(*this);
    }
};

TEST(FrameServices, ArePolledOnceAFrameUntilRemovedEvenFromTheirOwnPoll) {
    EngineFixture f;
    f.Activate(f.NewScene());
    CountingService a, b;
    a.engine = b.engine = &f.engine;
    b.removeAfter = 2;
    f.engine.AddFrameService(a);
    f.engine.AddFrameService(a);  // once only
    f.engine.AddFrameService(b);
    f.engine.RunFrames(5);
    EXPECT_EQ(a.polls, 5);
    EXPECT_EQ(a.lastFrame, f.engine.Time().FrameCount());
    EXPECT_EQ(b.polls, 2);
    // With b already removed by its second poll, the engine polls neither from here on.
    f.engine.RemoveFrameService(a);
    f.engine.RunFrames(1);
    EXPECT_EQ(a.polls, 5);
}

}  // namespace
}  // namespace racer
