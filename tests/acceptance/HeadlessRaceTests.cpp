// Whole races of the built game, headless on the autopilot, checked through what the program
// prints and what it stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;
using test::SummaryValue;

// These tests run the game headless in separate processes and compare the summary on its standard
// output with the saved-state store and the log. Each run of a race gets a fresh state folder, so
// it starts from default credits and no records. Where several runs share a folder, the store
// carries data between them: one run writes the settings, the next races with them, and a last one
// may dump what was saved. StoredValue reads that dump, while SummaryValue reads the printed
// summary.
std::string StoredValue(const std::string& dump, const std::string& key) {
    // --dump-state prints KEY=TYPE:VALUE lines.
    const std::string prefix = key + "=";
    // The "=" in the prefix keeps a key from matching a longer one that starts the same way. A key
    // that is absent gives "", which atof would turn into 0.
    size_t at = dump.find(prefix);
    if (at == std::string::npos) return "";
    // Skips the type name: in "CreditsTotal=int:8000" the first colon after the key ends "int",
    // leaving "8000". If the last line has no newline, substr simply runs to the end of the text.
    at = dump.find(':', at) + 1;
    return dump.substr(at, dump.find('\n', at) - at);
}

// The parameter is the circuit number. The fixture holds no state, so each circuit's race uses its
// own folder.
class HeadlessRace : public ::testing::TestWithParam<int> {};

TEST_P(HeadlessRace, RunsToTheEndOfRacePanelAndStoresCreditsAndRecords) {
    const int circuit = GetParam();
    const std::string dir = MakeTempDir();
    // A run that only stores the circuit. It must come first, because the race takes its circuit
    // from the store.
    ASSERT_EQ(RunRacer({"--state-dir", dir, "--set-state", "LevelChosen=int:" + std::to_string(circuit)}).exitCode, 0);

    // Names the scene by its build index, 4 being Race, where the other tests pass the name.
    const auto race = RunRacer({"--headless", "--scene", "4", "--autopilot", "--state-dir", dir, "--max-seconds", "900"});
    ASSERT_EQ(race.exitCode, 0) << race.err.substr(0, 2000);
    // A missing value would pass through atoi as 0, so presence is checked before any number is
    // used.
    for (const char* key : {"circuit", "car_index", "position", "cars", "race_time_s", "best_lap_s", "credits_before",
                            "bonus", "credits_after", "sim_seconds", "game_seconds", "wall_seconds"})
        EXPECT_NE(SummaryValue(race.out, key), "") << key << "\n" << race.out;

    EXPECT_EQ(SummaryValue(race.out, "finished"), "yes");
    EXPECT_EQ(SummaryValue(race.out, "stopped"), "race finished");
    EXPECT_EQ(SummaryValue(race.out, "circuit"), std::to_string(circuit));
    EXPECT_EQ(SummaryValue(race.out, "car_index"), "0");
    EXPECT_EQ(SummaryValue(race.out, "cars"), "6");  // the player and five opponents
    const int position = std::atoi(SummaryValue(race.out, "position").c_str());
    // Must stay a fatal check: a position of 0 would otherwise reach the division below.
    ASSERT_GE(position, 1);
    ASSERT_LE(position, 6);
    const int before = std::atoi(SummaryValue(race.out, "credits_before").c_str());
    const int bonus = std::atoi(SummaryValue(race.out, "bonus").c_str());
    EXPECT_EQ(before, 5000);  // an empty store's wallet
    // Integer division: first place earns 3000, fourth 750 and sixth 500. Fourth place therefore
    // leaves 5000 + 750 = 5750 credits.
    EXPECT_EQ(bonus, 3000 / position);
    EXPECT_EQ(std::atoi(SummaryValue(race.out, "credits_after").c_str()), before + bonus);
    const double raceTime = std::atof(SummaryValue(race.out, "race_time_s").c_str());
    const double bestLap = std::atof(SummaryValue(race.out, "best_lap_s").c_str());
    EXPECT_GT(bestLap, 10.0);
    // The added second is leeway: for a race of 180 s, a best lap of 60.3 s passes (180.9 < 181)
    // and one of 60.4 s fails (181.2).
    EXPECT_LT(bestLap * 3.0, raceTime + 1.0);  // three laps, the best no slower than the average

    // The folder held no earlier records, so the times of this race must be the ones stored. The
    // comparisons allow 0.001 s because the summary is rounded to a thousandth.
    const auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    ASSERT_EQ(dump.exitCode, 0);
    EXPECT_EQ(StoredValue(dump.out, "CreditsTotal"), std::to_string(before + bonus)) << dump.out;
    EXPECT_NEAR(std::atof(StoredValue(dump.out, "BestLapTimeLevel" + std::to_string(circuit)).c_str()), bestLap, 0.001);
    EXPECT_NEAR(std::atof(StoredValue(dump.out, "BestRaceTimeLevel" + std::to_string(circuit)).c_str()), raceTime, 0.001);
}

INSTANTIATE_TEST_SUITE_P(EveryCircuit, HeadlessRace, ::testing::Values(1, 2, 3));

// A race that does not reach its end still gets its summary, saying why the run stopped; only a
// script still waiting for something that never came makes the run fail.
struct UnfinishedCase {
    const char* name;
    // Appended to the arguments all cases share: headless, the Race scene and a fresh state
    // folder.
    std::vector<std::string> args;
    const char* script;  // nullptr: none
    const char* stopped;
    // 4 when a waitlog or waitscene is still unmet as the run reaches its limit, otherwise 0.
    int exitCode;
    const char* logLine;  // nullptr: none asked for
};

TEST(HeadlessRaceUnfinished, PrintsTheSummaryWithWhyItStoppedAndFailsOnlyOnAnUnmetScriptWait) {
    const UnfinishedCase cases[] = {
        {"no driver", {"--max-seconds", "20"}, nullptr, "time limit", 0, nullptr},
        {"frames", {"--autopilot", "--frames", "300"}, nullptr, "frame limit", 0, nullptr},
        {"waitlog", {"--autopilot", "--max-seconds", "15"}, "waitscene Race\nwaitlog no such line\n", "time limit", 4,
         "script: line 2: waitlog no such line was never met before the run's time limit"},
        {"waitscene", {"--autopilot", "--frames", "200"}, "waitscene Nowhere\n", "frame limit", 4,
         "script: line 1: waitscene Nowhere was never met before the run's frame limit"},
        {"script quit", {"--max-seconds", "30"}, "wait 2\nquit\n", "script", 0, nullptr},
        {"press that cannot land", {"--max-seconds", "10"}, "press Canvas/NoSuchButton\nwait 1\n", "time limit", 0,
         "no button or toggle at Canvas/NoSuchButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeTempDir();
        std::vector<std::string> args = {"--headless", "--scene", "Race", "--state-dir", dir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.script) {
            std::ofstream(dir + "/script.txt") << c.script;
            args.insert(args.end(), {"--script", dir + "/script.txt"});
        }
        const auto run = RunRacer(args);
        // Shows the last 3000 characters of the log, where the reason for stopping is. The size is
        // tested first because subtracting from a shorter log would wrap around.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
        // The summary's keys in their order, the new ones last.
        std::string keys;
        // Collects the text before ": " from each line, so "circuit: 1" adds "circuit ". A last
        // line without a newline has to end the loop explicitly, since npos + 1 is 0 and would
        // start the scan again.
        for (std::size_t at = 0; at < run.out.size();) {
            const std::size_t end = run.out.find('\n', at);
            const std::string line = run.out.substr(at, end - at);
            if (line.find(": ") != std::string::npos) keys += line.substr(0, line.find(": ")) + " ";
            at = end == std::string::npos ? run.out.size() : end + 1;
        }
        // Compares the whole sequence, so a key that is added, dropped or moved fails here.
        EXPECT_EQ(keys,
                  "circuit car_index position cars race_time_s best_lap_s credits_before bonus credits_after "
                  "sim_seconds game_seconds wall_seconds finished stopped ")
            << run.out;
        EXPECT_EQ(SummaryValue(run.out, "finished"), "no");
        EXPECT_EQ(SummaryValue(run.out, "stopped"), c.stopped);
        EXPECT_EQ(SummaryValue(run.out, "bonus"), "0");
        EXPECT_EQ(SummaryValue(run.out, "credits_after"), SummaryValue(run.out, "credits_before"));
        if (c.logLine) EXPECT_NE(run.err.find(c.logLine), std::string::npos) << c.logLine;
    }
}

// A headless run draws nothing, so the HUD writes its per-frame labels only when something
// reads them: what a script prints mid-race is still the race as it stands.
TEST(HeadlessRaceHud, PrintedLabelsShowTheRaceAsItStandsWhenRead) {
    const std::string dir = MakeTempDir();
    // The four prints and the quit follow each other without a wait, so the labels and the summary
    // describe the same moment of the race.
    std::ofstream(dir + "/script.txt") << "waitscene Race\nwait 20\nprint Canvas/HUD/Lap\nprint Canvas/HUD/Position\n"
                                          "print Canvas/HUD/RaceTime\nprint Canvas/HUD/Speed\nquit\n";
    const auto run = RunRacer({"--headless", "--autopilot", "--scene", "Race", "--state-dir", dir, "--script",
                               dir + "/script.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    // Returns the text between the quotes of the first matching print line. The fallback text
    // cannot equal an expected label, and it reads as 0 for the speed.
    auto printed = [&](const std::string& path) {
        const std::string prefix = "print " + path + ": \"";
        const std::size_t at = run.err.find(prefix);
        if (at == std::string::npos) return std::string("(not printed)");
        const std::size_t from = at + prefix.size();
        return run.err.substr(from, run.err.find('"', from) - from);
    };
    EXPECT_EQ(printed("Canvas/HUD/Lap"), "Lap: 1/3") << "the start line crossed once, 20 s in";
    EXPECT_EQ(printed("Canvas/HUD/Position"), "<color=#FFD900>Pos:</color> " + SummaryValue(run.out, "position") + "/" +
                                                  SummaryValue(run.out, "cars"));
    // "MM:SS:HH" of the race clock the summary gives at the same moment (hundredths truncated).
    const std::string clock = printed("Canvas/HUD/RaceTime");
    // The fixed offsets below rely on exactly two digits per part: "01:15:00" gives 1 * 60 + 15 +
    // 0 = 75 s.
    ASSERT_EQ(clock.size(), 8u) << clock;
    const double shown = std::atoi(clock.substr(0, 2).c_str()) * 60.0 + std::atoi(clock.substr(3, 2).c_str()) +
                         std::atoi(clock.substr(6, 2).c_str()) / 100.0;
    const double raceTime = std::atof(SummaryValue(run.out, "race_time_s").c_str());
    EXPECT_GT(raceTime, 5.0);
    // Truncation leaves the label up to 0.01 s behind the clock, so the check is centred 0.005 s
    // lower. A race time of 20.347 shows as 20.34, which is 0.002 from 20.342. The tolerance is
    // that 0.005 plus 0.0015 for rounding.
    EXPECT_NEAR(shown, raceTime - 0.005, 0.0065) << clock;  // the summary rounds to a thousandth
    EXPECT_GT(std::atoi(printed("Canvas/HUD/Speed").c_str()), 0) << "driving, not the 0 of the start";
}

// A damaged or older store must not leave the race without a car or a circuit.
TEST(HeadlessRaceStore, OutOfRangeCarAndCircuitFallBackToTheFirstOnes) {
    const std::string dir = MakeTempDir();
    // Both values are written in one run before the race. Circuit 7 lies outside 1 to 3, so the
    // race must report circuit 1, and car index 42 must become 0.
    ASSERT_EQ(RunRacer({"--state-dir", dir, "--set-state", "LevelChosen=int:7", "--set-state", "ActiveCar=int:42"}).exitCode, 0);
    const auto race = RunRacer({"--headless", "--scene", "Race", "--autopilot", "--state-dir", dir, "--max-seconds", "900"});
    ASSERT_EQ(race.exitCode, 0);
    EXPECT_EQ(SummaryValue(race.out, "circuit"), "1");
    EXPECT_EQ(SummaryValue(race.out, "car_index"), "0");
}

}  // namespace
}  // namespace racer
