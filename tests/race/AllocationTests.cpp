// A running race allocates nothing in the race components' per-step code: clocks, lap and
// position tracking, the HUD's labels and the pace control reuse what they built at start.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/race/RaceSceneFixture.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replacement pair takes memory from malloc and gives it back with free, which is what
// GCC's mismatch warning cannot see through at inlined call sites.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

TEST(RaceAllocations, NoneWhileTheRaceRunsOnceTheFirstLapHasStarted) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 5});
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.Run(120);  // one second: the clock strings and labels have reached their running lengths

    allocations = 0;
    counting = true;
    r.Run(600);  // ten seconds of racing: position checks, clocks, HUD refreshes, releases
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace racer
