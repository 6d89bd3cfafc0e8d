// A race restarted from the end-of-race panel or the pause panel runs exactly as the first race
// of a fresh launch: the new scene does not inherit the old scene's slow motion or pause.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;
using test::SummaryValue;

// The summaries a run printed, one per race scene (at its panel, or when it was left), in order.
std::vector<std::string> Summaries(const std::string& out) {
    std::vector<std::string> list;
    std::size_t at = out.find("circuit: ");
    while (at != std::string::npos) {
        const std::size_t next = out.find("\ncircuit: ", at);
        list.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return list;
}

// What a race itself decides; credits and clocks since launch naturally go on across races.
void ExpectSameRace(const std::string& restarted, const std::string& fresh) {
    for (const char* key : {"circuit", "car_index", "position", "cars", "race_time_s", "best_lap_s", "bonus"})
        EXPECT_EQ(SummaryValue(restarted, key), SummaryValue(fresh, key)) << key << "\nrestarted:\n"
                                                                          << restarted << "fresh:\n"
                                                                          << fresh;
}

// The car-state hashes printed after each fixed step, without their step numbers.
std::vector<std::string> Hashes(const std::string& out) {
    std::vector<std::string> list;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("state_hash: ", 0) == 0) list.push_back(line.substr(line.rfind(' ') + 1));
    return list;
}

std::string StoreWithCircuit(int circuit) {
    const std::string dir = MakeTempDir();
    EXPECT_EQ(RunRacer({"--state-dir", dir, "--set-state", "LevelChosen=int:" + std::to_string(circuit)}).exitCode, 0);
    return dir;
}

test::RunResult ScriptedRace(const std::string& dir, const std::string& script) {
    const std::string file = dir + "/script.txt";
    std::ofstream(file) << script;
    return RunRacer({"--headless", "--scene", "Race", "--autopilot", "--state-dir", dir, "--script", file,
                     "--max-seconds", "1000", "--state-hash", "1"});
}

class RestartFromTheEndPanel : public ::testing::TestWithParam<int> {};

TEST_P(RestartFromTheEndPanel, RunsTheRaceAgainExactlyAsTheFirst) {
    const std::string dir = StoreWithCircuit(GetParam());
    const auto run = ScriptedRace(dir,
                                  "waitlog race: Opponent1\n"  // the panel has opened
                                  "wait 1\n"
                                  "press Canvas/EndRace/Restart\n"
                                  "wait 1\n"
                                  "waitlog race: Opponent1\n"
                                  "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    const auto races = Summaries(run.out);
    ASSERT_EQ(races.size(), 2u) << run.out.substr(0, 2000);
    ExpectSameRace(races[1], races[0]);

    // Step by step, every car of the restarted race is where it was in the first: the second
    // race's hashes begin where the first race's first hash comes round again.
    const auto hashes = Hashes(run.out);
    ASSERT_GT(hashes.size(), 10000u);
    std::size_t second = 1;
    while (second < hashes.size() && hashes[second] != hashes[0]) ++second;
    ASSERT_LT(second, hashes.size()) << "the restarted race never passed through the first race's first state";
    const std::size_t length = hashes.size() - second;
    ASSERT_GT(length, 5000u);
    for (std::size_t i = 0; i < length && i < second; ++i)
        ASSERT_EQ(hashes[second + i], hashes[i]) << "the races part after " << i << " fixed steps";
}

INSTANTIATE_TEST_SUITE_P(EveryCircuit, RestartFromTheEndPanel, ::testing::Values(1, 2, 3));

TEST(RestartFromThePausePanel, RunsTheRaceAsAFreshLaunchDoes) {
    const std::string freshDir = StoreWithCircuit(1);
    const auto fresh = RunRacer({"--headless", "--scene", "Race", "--autopilot", "--state-dir", freshDir,
                                 "--max-seconds", "1000"});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err.substr(0, 2000);

    const std::string dir = StoreWithCircuit(1);
    const auto run = ScriptedRace(dir,
                                  "wait 10\n"  // racing, past the countdown
                                  "press Canvas/HUD/PauseButton\n"
                                  "wait 1\n"
                                  "press Canvas/PauseMenu/Restart\n"
                                  "waitlog race: Opponent1\n"
                                  "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    // The race left from the pause panel has its summary too, saying so.
    const auto races = Summaries(run.out);
    ASSERT_EQ(races.size(), 2u) << run.out;
    EXPECT_EQ(SummaryValue(races[0], "finished"), "no");
    EXPECT_EQ(SummaryValue(races[0], "stopped"), "left the race");
    EXPECT_EQ(SummaryValue(races[1], "finished"), "yes");
    ExpectSameRace(races[1], fresh.out);
    EXPECT_EQ(SummaryValue(races[1], "credits_before"), SummaryValue(fresh.out, "credits_before"));
}

}  // namespace
}  // namespace racer
