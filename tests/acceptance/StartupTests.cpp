// A launch as a player makes it: no scene named, no remote configuration address (the shipped
// settings), no server anywhere. The start-up scene moves on to the loading scene, and that to
// the main menu.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;

TEST(Launch, WithoutAServerReachesTheLoadingSceneThenTheMainMenu) {
    const std::string dir = MakeTempDir();
    const std::string script = dir + "/launch.txt";
    std::ofstream(script) << "waitscene Loading\n"
                             "waitscene MainMenu\n"
                             "quit\n";
    const auto run = RunRacer({"--headless", "--state-dir", dir, "--script", script, "--max-seconds", "30"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Carga Loading Scene..."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("in scene MainMenu"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("after 30"), std::string::npos) << run.err;  // got there, not timed out

    // The six identifiers are stored with their built-in values on a first launch.
    const auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    EXPECT_NE(dump.out.find("FacebookAdsID"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("00000"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("GoogleInterstitial2"), std::string::npos) << dump.out;
}

}  // namespace
}  // namespace racer
