// The race's panels driven through the built game by a script, as an acceptance run does:
// pause, the quit question answered "no", resume, then quit through the question.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;

TEST(ScriptedPanels, PauseQuitQuestionAndQuitThroughThePanels) {
    const std::string dir = MakeTempDir();
    const std::string script = dir + "/panels.txt";
    std::ofstream(script) << "press Canvas/PauseMenu/Resume\n"  // not shown yet: said, does nothing
                             "wait 6\n"  // past the countdown
                             "press Canvas/HUD/PauseButton\n"
                             "wait 1\n"
                             "press Canvas/PauseMenu/Quit\n"
                             "wait 0.5\n"
                             "press Canvas/QuitMenu/No\n"
                             "wait 0.5\n"
                             "press Canvas/PauseMenu/Resume\n"
                             "wait 2\n"
                             "press Canvas/HUD/PauseButton\n"
                             "wait 0.5\n"
                             "press Canvas/PauseMenu/Quit\n"
                             "wait 0.5\n"
                             "press Canvas/QuitMenu/Yes\n";
    const auto run = RunRacer({"--headless", "--scene", "Race", "--autopilot", "--state-dir", dir, "--script", script,
                               "--max-seconds", "60"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Canvas/PauseMenu/Resume is hidden or not taking input"), std::string::npos) << run.err;
    // Quit by the question's "yes", well before the time limit and before the race's end: the
    // summary says the race did not finish and why the run stopped.
    EXPECT_EQ(run.err.find("after 60"), std::string::npos) << run.err;
    EXPECT_EQ(test::SummaryValue(run.out, "finished"), "no") << run.out;
    EXPECT_EQ(test::SummaryValue(run.out, "stopped"), "quit") << run.out;
    EXPECT_EQ(test::SummaryValue(run.out, "bonus"), "0") << run.out;
}

}  // namespace
}  // namespace racer
