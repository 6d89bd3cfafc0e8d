// The loop a player lives in, driven through the built game by scripts as an acceptance run
// does: main menu, showroom, purchase, circuit selection, a race on the autopilot, the end
// panel, back to the main menu, and a second launch that remembers it all.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;
using test::SummaryValue;

// The path and the closing newline pin the match to one whole printed value: "0 cr" with its
// opening quote can't match inside "5000 cr", and a line that goes on with " (hidden)" doesn't
// pass for the plain one. The search covers the log from its start, so when a path is printed
// several times it tells that a value appeared, not at which print.
bool Printed(const std::string& log, const std::string& path, const std::string& shown) {
    return log.find("print " + path + ": " + shown + "\n") != std::string::npos;
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned, so the game launched next reads the complete script. Reusing a name
// in the same directory overwrites the earlier script.
std::string Script(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Every launch here shares one state directory, so their order matters: each finds what the one
// before it stored, and the checks on the last launch rest on the purchase, the switches and the
// race of the second.
TEST(MenuLoop, ShowroomPurchaseCircuitSelectionRaceAndBackRememberedAtTheNextLaunch) {
    const std::string dir = MakeTempDir();

    // An empty store: the wallet's 5000 credits.
    const auto first = RunRacer({"--headless", "--scene", "MainMenu", "--state-dir", dir, "--script",
                                 Script(dir, "first.txt", "print Canvas/MainMenu/Credits\nquit\n")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(Printed(first.err, "Canvas/MainMenu/Credits", "\"5000 cr\"")) << first.err;

    // Exactly what the second car costs.
    ASSERT_EQ(RunRacer({"--state-dir", dir, "--set-state", "CreditsTotal=int:8000"}).exitCode, 0);
    // Values that change are printed at each stage: Credits after the purchase and again after the
    // race, Difficulty before and after Next. The waitlog line holds the script until the
    // opponent's result is logged, since the end panel's button can't be pressed usefully while
    // the race is still on.
    const std::string loop = Script(dir, "loop.txt",
                                    "waitscene MainMenu\n"
                                    "press Canvas/MainMenu/MusicToggle\n"
                                    "press Canvas/MainMenu/SoundToggle\n"
                                    "press Canvas/MainMenu/Showroom\n"
                                    "wait 0.5\n"
                                    "press Canvas/CarSelection/NextCar\n"
                                    "print Canvas/CarSelection/Price\n"
                                    "press Canvas/CarSelection/BuyCar\n"
                                    "wait 0.2\n"
                                    "print Canvas/MainMenu/Credits\n"
                                    "print Canvas/CarSelection/BuyCar\n"
                                    "press Canvas/CarSelection/Back\n"
                                    "wait 0.2\n"
                                    "press Canvas/MainMenu/Play\n"
                                    "waitscene LevelSelection\n"
                                    "print Canvas/LevelSelection/Difficulty\n"
                                    "press Canvas/LevelSelection/Next\n"
                                    "print Canvas/LevelSelection/Difficulty\n"
                                    "press Canvas/LevelSelection/Play\n"
                                    "waitscene Race\n"
                                    "waitlog race: Opponent5\n"
                                    "wait 1\n"
                                    "press Canvas/EndRace/MainMenu\n"
                                    "waitscene MainMenu\n"
                                    "print Canvas/MainMenu/Credits\n"
                                    "quit\n");
    // The script has no driving commands, so the autopilot has to finish the race; the time limit
    // ends a run in which the awaited scene or log line doesn't come.
    const auto run = RunRacer({"--headless", "--autopilot", "--scene", "MainMenu", "--state-dir", dir, "--script", loop,
                               "--max-seconds", "900"});
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 3000);
    // One press of NextCar from the first car must land on the one priced at 8000, the amount
    // stored above.
    EXPECT_TRUE(Printed(run.err, "Canvas/CarSelection/Price", "\"Price: 8000 cr\"")) << run.err.substr(0, 3000);
    EXPECT_TRUE(Printed(run.err, "Canvas/MainMenu/Credits", "\"0 cr\""));
    // Once bought, the car can't be bought again: the button keeps its label but is hidden and
    // refuses input.
    EXPECT_TRUE(Printed(run.err, "Canvas/CarSelection/BuyCar", "button \"Buy\" (not taking input) (hidden)"));
    EXPECT_TRUE(Printed(run.err, "Canvas/LevelSelection/Difficulty", "\"Easy\""));
    EXPECT_TRUE(Printed(run.err, "Canvas/LevelSelection/Difficulty", "\"Medium\""));
    // The two numberings differ: one press of Next, from Easy to Medium, gives circuit 2, while
    // one press of NextCar gives car_index 1, since cars count from 0.
    EXPECT_EQ(SummaryValue(run.out, "circuit"), "2") << run.out;
    EXPECT_EQ(SummaryValue(run.out, "car_index"), "1") << "the car just bought";
    EXPECT_EQ(SummaryValue(run.out, "credits_before"), "0");
    // The winnings aren't fixed here; the summary's figure is kept as the reference for the menu
    // label now and at the next launch. An empty string means the summary lacked the key, and the
    // test stops there because the later comparisons would have nothing to compare with.
    const std::string after = SummaryValue(run.out, "credits_after");
    ASSERT_NE(after, "");
    // The race began with 0 credits, so a positive balance is what the race paid.
    EXPECT_GT(std::atoi(after.c_str()), 0);
    // The menu is printed near the end of the run, so a failure shows the log's tail: 10000
    // characters are shown from 7000 on. A shorter log is shown whole, because the unsigned
    // subtraction would wrap around.
    EXPECT_TRUE(Printed(run.err, "Canvas/MainMenu/Credits", "\"" + after + " cr\"")) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);

    // The next launch remembers the car, the credits, the records and both switches.
    const auto next = RunRacer({"--headless", "--scene", "MainMenu", "--state-dir", dir, "--script",
                                Script(dir, "next.txt",
                                       "waitscene MainMenu\n"
                                       "print Canvas/MainMenu/Credits\n"
                                       "print Canvas/MainMenu/MusicToggle\n"
                                       "print Canvas/MainMenu/SoundToggle\n"
                                       "print MenuMusic\n"
                                       "press Canvas/MainMenu/Showroom\n"
                                       "wait 0.5\n"
                                       "print Canvas/CarSelection/Price\n"
                                       "print Canvas/CarSelection/PrevCar\n"
                                       "press Canvas/CarSelection/Play\n"
                                       "waitscene LevelSelection\n"
                                       "press Canvas/LevelSelection/Next\n"
                                       "print Canvas/LevelSelection/BestRace\n"
                                       "print Canvas/LevelSelection/BestLap\n"
                                       "quit\n")});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(Printed(next.err, "Canvas/MainMenu/Credits", "\"" + after + " cr\"")) << next.err;
    // Each toggle was pressed once in the previous launch and isn't touched in this one, so "off"
    // has to come from the store.
    EXPECT_TRUE(Printed(next.err, "Canvas/MainMenu/MusicToggle", "toggle off"));
    EXPECT_TRUE(Printed(next.err, "Canvas/MainMenu/SoundToggle", "toggle off"));
    // The switch must also act on the music object itself, not just on the toggle's display.
    EXPECT_TRUE(Printed(next.err, "MenuMusic", "(no label, button or toggle) (hidden)"));
    EXPECT_TRUE(Printed(next.err, "Canvas/CarSelection/Price", "\"\"")) << "the bought car, owned, is on display";
    // The line must end right after the label, so the arrow is neither hidden nor refusing input:
    // there is a car before the one on display.
    EXPECT_TRUE(Printed(next.err, "Canvas/CarSelection/PrevCar", "button \"<\"")) << "not car 0";
    // The script pressed Next once, as before the race, to reach the raced circuit; a zero time
    // there would mean that its record was not kept.
    EXPECT_FALSE(Printed(next.err, "Canvas/LevelSelection/BestRace", "\"00:00:00\"")) << next.err;
    EXPECT_FALSE(Printed(next.err, "Canvas/LevelSelection/BestLap", "\"00:00:00\""));
}

// Runs on a fresh store with keys alone, so each Enter acts on whatever the preceding arrow keys
// focused. Adding or reordering buttons on these screens changes what the script presses.
TEST(MenuLoop, KeyboardReachesTheShowroomAndBacksOutWithEscape) {
    const std::string dir = MakeTempDir();
    const auto run = RunRacer({"--headless", "--scene", "MainMenu", "--state-dir", dir, "--script",
                               Script(dir, "keys.txt",
                                      "waitscene MainMenu\n"
                                      "key Down\n"   // focus on Play
                                      "key Down\n"   // Showroom
                                      "key Enter\n"
                                      "wait 0.3\n"
                                      "key Right\n"  // a new screen: its first button (Back)
                                      "key Right\n"  // the next-car arrow
                                      "key Enter\n"
                                      "print Canvas/CarSelection/Price\n"
                                      "key Escape\n"  // Back
                                      "wait 0.3\n"
                                      "key Escape\n"  // the main menu's way out: the quit question
                                      "print Canvas/QuitMenu/Question\n"
                                      "key Escape\n"  // No
                                      "print Canvas/QuitMenu/Question\n"
                                      "quit\n")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Proves that the second Down moved the focus on to the showroom button before Enter was
    // pressed.
    EXPECT_NE(run.err.find("key Down: focus on Canvas/MainMenu/Showroom"), std::string::npos) << run.err;
    // The second car's price shows that Enter worked the next-car arrow.
    EXPECT_TRUE(Printed(run.err, "Canvas/CarSelection/Price", "\"Price: 8000 cr\"")) << run.err;
    // The question is printed once while open and once after the last Escape. The newline Printed
    // requires keeps the two apart, so the hidden line can't satisfy the check for the open one.
    EXPECT_TRUE(Printed(run.err, "Canvas/QuitMenu/Question", "\"Quit the game?\""));
    EXPECT_TRUE(Printed(run.err, "Canvas/QuitMenu/Question", "\"Quit the game?\" (hidden)"));
}

}  // namespace
}  // namespace racer
