// A running race allocates nothing in the race components' per-step code: clocks, lap and
// position tracking, the HUD's labels and the pace control reuse what they built at start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/race/RaceSceneFixture.h"
#include "tests/support/AllocationCount.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

// The counter itself: a string too long for its own buffer, and a vector, each allocate once;
// nothing is counted while counting is off.
TEST(RaceAllocations, TheCounterSeesAllocationsOnlyWhileOn) {
    test::TakeAllocationCount();
    auto* early = new std::string(64, 'x');
    test::CountAllocations(true);
    auto* counted = new std::string(64, 'y');
    std::vector<int> numbers(100);
    test::CountAllocations(false);
    auto* late = new std::string(64, 'z');
    EXPECT_EQ(test::TakeAllocationCount(), 3) << "the string object, its text and the vector's room";
    EXPECT_EQ(numbers.size() + counted->size(), 164u);
    delete early;
    delete counted;
    delete late;
    EXPECT_EQ(test::TakeAllocationCount(), 0);
}

TEST(RaceAllocations, NoneWhileTheRaceRunsOnceTheFirstLapHasStarted) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 5});
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.Run(120);  // one second: the clock strings and labels have reached their running lengths

    test::TakeAllocationCount();
    test::CountAllocations(true);
    r.Run(600);  // ten seconds of racing: position checks, clocks, HUD refreshes, releases
    test::CountAllocations(false);
    EXPECT_EQ(test::TakeAllocationCount(), 0);
}

}  // namespace
}  // namespace racer
