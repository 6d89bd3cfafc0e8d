#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/SetupCrew.h"

namespace racer {
namespace {

// Holds whoever calls Wait() until Open().
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return open; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

TEST(SetupCrew, EveryTaskRunsOnceOnNoMoreHandsThanItsSize) {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::vector<int> runs(12, 0);
    Gate gate;
    std::vector<SetupCrew::Ticket> tickets;
    {
        SetupCrew crew(3);
        for (int i = 0; i < 12; ++i) {
            std::function<void()> work = [&, i] {
                gate.Wait();
                std::lock_guard<std::mutex> hold(lock);
                ++runs[i];
                threads.insert(std::this_thread::get_id());
            };
            tickets.push_back(crew.Post(work));
            ASSERT_NE(tickets.back(), nullptr);
        }
        gate.Open();
        for (const auto& t : tickets) EXPECT_EQ(crew.Wait(t), nullptr);
        // Each task's effect is there once Wait has returned.
        for (int r : runs) EXPECT_EQ(r, 1);
        EXPECT_LE(crew.Started(), 3);
    }
    // The hands, and any task run where it was waited for.
    EXPECT_LE(threads.size(), 4u);
}

TEST(SetupCrew, WaitingForATaskNoHandTookRunsItOnTheWaitingThread) {
    // One hand, held by a task that waits for the second to be done: without the waiter doing
    // the second itself, this would never end (a feed holding the only hand of a two-core
    // machine, and the world waiting behind it for a mesh's grid).
    SetupCrew crew(1);
    Gate firstGoing, secondDone;
    std::function<void()> first = [&] {
        firstGoing.Open();
        secondDone.Wait();
    };
    std::thread::id ranOn;
    std::function<void()> second = [&] { ranOn = std::this_thread::get_id(); };
    const SetupCrew::Ticket a = crew.Post(first);
    firstGoing.Wait();
    const SetupCrew::Ticket b = crew.Post(second);
    EXPECT_EQ(crew.Wait(b), nullptr);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    secondDone.Open();
    EXPECT_EQ(crew.Wait(a), nullptr);
    EXPECT_EQ(crew.Started(), 1);
}

TEST(SetupCrew, AFailureComesBackFromWaitAndTheOthersStillRun) {
    SetupCrew crew(2);
    std::atomic<int> ran{0};
    std::function<void()> fails = [] { throw std::runtime_error("no room for the grid"); };
    std::function<void()> fine = [&] { ++ran; };
    const auto bad = crew.Post(fails);
    const auto good = crew.Post(fine);
    const std::exception_ptr e = crew.Wait(bad);
    ASSERT_NE(e, nullptr);
    try {
        std::rethrow_exception(e);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no room for the grid");
    }
    EXPECT_EQ(crew.Wait(good), nullptr);
    EXPECT_EQ(ran.load(), 1);
}

TEST(SetupCrew, WithoutHandsPostDeclinesAndLeavesTheWork) {
    SetupCrew crew(0);
    bool ran = false;
    std::function<void()> work = [&] { ran = true; };
    EXPECT_EQ(crew.Post(work), nullptr);
    ASSERT_TRUE(work);  // still the caller's, to run in place
    work();
    EXPECT_TRUE(ran);
    EXPECT_EQ(crew.Started(), 0);
}

TEST(SetupCrew, GoingAwayFinishesWhatIsQueuedAndJoinsItsHands) {
    std::atomic<int> ran{0};
    {
        SetupCrew crew(2);
        for (int i = 0; i < 20; ++i) {
            std::function<void()> work = [&] { ++ran; };
            ASSERT_NE(crew.Post(work), nullptr);
        }
        // Nobody waits: the crew's destruction does.
    }
    EXPECT_EQ(ran.load(), 20);
    // A crew that was never given a task starts nothing.
    SetupCrew idle(4);
    EXPECT_EQ(idle.Started(), 0);
}

TEST(SetupCrew, AWarmedCrewIsUpBeforeItsWorkComes) {
    SetupCrew crew(5);
    crew.Warm();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (crew.Started() < 5 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(crew.Started(), 5);
    std::atomic<int> ran{0};
    std::function<void()> work = [&] { ++ran; };
    EXPECT_EQ(crew.Wait(crew.Post(work)), nullptr);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(crew.Started(), 5);
}

TEST(SetupCrew, ACrewNotWarmedGrowsOnlyWhileWorkIsHandedOut) {
    // Its threads are started in Post, on the caller: none starts later, while the caller may
    // be stepping a race that must not allocate.
    SetupCrew crew(4);
    std::function<void()> work = [] {};
    EXPECT_EQ(crew.Wait(crew.Post(work)), nullptr);
    const int started = crew.Started();
    EXPECT_EQ(started, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(crew.Started(), started);
}

}  // namespace
}  // namespace racer
