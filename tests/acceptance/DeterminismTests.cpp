// The same race run twice, in two processes, must be the same race to the last bit: every
// car's position, rotation and velocities, hashed every few fixed steps, match line for line.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;
using test::SummaryValue;

std::vector<std::string> HashLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("state_hash", 0) == 0) lines.push_back(line);
    return lines;
}

test::RunResult RaceWithHashes() {
    // A fresh folder each: the race stores records and credits that the next one would read.
    return RunRacer({"--headless", "--scene", "Race", "--autopilot", "--state-dir", MakeTempDir(), "--max-seconds",
                     "900", "--state-hash", "250"});
}

TEST(Determinism, TwoProcessesRunningTheSameRaceHaveBitIdenticalCarStatesThroughout) {
    const auto first = RaceWithHashes();
    const auto second = RaceWithHashes();
    ASSERT_EQ(first.exitCode, 0) << first.err.substr(0, 2000);
    ASSERT_EQ(second.exitCode, 0) << second.err.substr(0, 2000);
    ASSERT_NE(SummaryValue(first.out, "race_time_s"), "") << "the race did not finish\n" << first.out;

    const auto a = HashLines(first.out), b = HashLines(second.out);
    ASSERT_GT(a.size(), 20u) << first.out;  // a whole race is thousands of steps
    EXPECT_EQ(a.back().rfind("state_hash_end: ", 0), 0u) << a.back();
    EXPECT_EQ(a, b);
    // The hashes follow the cars: they move, so nearly every sample differs from the others.
    const std::set<std::string> distinct(a.begin(), a.end());
    EXPECT_GT(distinct.size(), a.size() * 9 / 10);
    EXPECT_EQ(SummaryValue(first.out, "race_time_s"), SummaryValue(second.out, "race_time_s"));
}

}  // namespace
}  // namespace racer
