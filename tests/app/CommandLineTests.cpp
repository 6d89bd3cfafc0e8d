/*
 * Runs the racer program with command lines a user could type and checks its exit code, its two
 * output streams and what it leaves on disk. Runs that share a state folder see each other's saved
 * values, which is how writing state and printing it are tested together. Refused input is
 * expected to end with exit code 2 and a message on the error stream, while good runs end with 0.
 * The debug-draw test calls the option parser directly, because the chosen layers would not show
 * in a run's output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/Options.h"
#include "platform/core/DebugDraw.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

using test::MakeTempDir;
using test::RunRacer;

TEST(CommandLine, SetStateWritesAndDumpStatePrintsEveryKeyWithItsType) {
    const std::string dir = MakeTempDir();
    // The last value contains both separators again. The key has to end at the first equals sign
    // and the type at the first colon after it, with the rest kept as text.
    auto set = RunRacer({"--state-dir", dir, "--set-state", "CreditsTotal=int:4200", "--set-state",
                         "BestLapTimeLevel2=float:61.5", "--set-state", "GoogleAdsID=string:ca-app=x:y"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "");
    auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Sorted by key, not in the order set: CreditsTotal was given first but comes second.
    EXPECT_EQ(dump.out,
              "BestLapTimeLevel2=float:61.5\n"
              "CreditsTotal=int:4200\n"
              "GoogleAdsID=string:ca-app=x:y\n");
    struct stat st{};
    ASSERT_EQ(::stat((dir + "/state.db").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CommandLine, DumpStateOfAFolderWithoutStateSaysSoAndCreatesNothing) {
    // The temporary folder exists but the one inside it does not, as after a mistyped path.
    const std::string missing = MakeTempDir() + "/typo";
    auto dump = RunRacer({"--state-dir", missing, "--dump-state"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // The note goes to the error stream, so whatever reads the dump from standard output gets an
    // empty one.
    EXPECT_EQ(dump.out, "");
    EXPECT_NE(dump.err.find("no saved state in"), std::string::npos) << dump.err;
    struct stat st{};
    EXPECT_NE(::stat(missing.c_str(), &st), 0) << "the folder was created";
}

TEST(CommandLine, HeadlessRunOfTheFirstSceneIsBoundedAndExitsZero) {
    const std::string dir = MakeTempDir();
    // The bound is given in seconds here and in frames in the second run, so both ways of ending a
    // headless run are covered.
    auto r = RunRacer({"--headless", "--state-dir", dir, "--max-seconds", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("headless run ended after 3"), std::string::npos) << r.err;
    auto frames = RunRacer({"--headless", "--state-dir", dir, "--frames", "10", "--scene", "MainMenu"});
    EXPECT_EQ(frames.exitCode, 0) << frames.err;
    EXPECT_NE(frames.err.find("in scene MainMenu"), std::string::npos) << frames.err;
}

// expected is a fragment to be found in the error output, so the wording around it may change
// freely.
struct BadArgs {
    std::vector<std::string> args;
    const char* expected;
};

TEST(CommandLine, BadArgumentsSayWhatIsWrongInOneLineAndExitTwo) {
    const std::string dir = MakeTempDir();
    std::ofstream(dir + "/axis.txt") << "wait 1\naxis Nope 1\n";
    std::ofstream(dir + "/value.txt") << "axis Vertical full\n";
    // Several cases sit at an edge: 99999999999 is a number but exceeds the 32-bit limit of
    // 2147483647, inf reads as a number but is refused, a trailing comma leaves an empty layer
    // name, and remoteConfigURL shows that upper and lower case matter in setting names.
    const BadArgs cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--max-seconds", "soon"}, "--max-seconds needs a positive number"},
        {{"--frames", "-3"}, "--frames needs a positive whole number"},
        {{"--state-hash", "0"}, "--state-hash needs a positive whole number"},
        {{"--set-state", "Credits"}, "--set-state needs KEY=int:V"},
        {{"--set-state", "Credits=int:lots"}, "not a 32-bit integer"},
        {{"--set-state", "Credits=int:99999999999"}, "not a 32-bit integer"},
        {{"--set-state", "Credits=double:1"}, "type must be int, float or string"},
        {{"--headless", "--state-dir", dir, "--scene", "Nowhere"}, "no scene named \"Nowhere\""},
        {{"--headless", "--state-dir", dir, "--scene", "99"}, "no scene with build index 99"},
        {{"--headless", "--state-dir", ""}, "--state-dir needs a folder"},
        {{"--window", "1280"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "0x720"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "1280x720x2"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "wide"}, "--window needs WIDTHxHEIGHT"},
        {{"--window", "99999x720"}, "--window needs WIDTHxHEIGHT"},
        {{"--window"}, "--window needs a value"},
        {{"--safe-area", "10,0,10"}, "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"},
        {{"--safe-area", "-1,0,0,0"}, "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"},
        {{"--debug-draw", "paths,sparks"}, "--debug-draw needs a comma list of paths, rays, triggers or all"},
        {{"--debug-draw", "rays,"}, "--debug-draw needs a comma list"},
        {{"--setting", "remoteConfigUrl"}, "--setting needs KEY=VALUE"},
        {{"--setting", "=x"}, "--setting needs KEY=VALUE"},
        {{"--setting", "remoteConfigURL=https://127.0.0.1/"}, "unknown setting \"remoteConfigURL\""},
        {{"--setting", "httpTimeoutSeconds=soon"}, "httpTimeoutSeconds needs a number of seconds above 0"},
        {{"--setting", "httpConnectTimeoutSeconds=0"}, "httpConnectTimeoutSeconds needs a number of seconds above 0"},
        {{"--setting", "httpTimeoutSeconds=inf"}, "httpTimeoutSeconds needs a number of seconds above 0"},
        {{"--headless", "--data-dir", ""}, "--data-dir needs a folder, not an empty path"},
        {{"--headless", "--screenshot", dir + "/shot.png"}, "--screenshot needs a window run"},
        {{"--headless", "--state-dir", dir, "--script", dir}, "is a folder, not a script file"},
        {{"--headless", "--state-dir", dir, "--script", dir + "/axis.txt"},
         "axis.txt: line 2: unknown axis \"Nope\" (the axes are Horizontal, Vertical, Jump"},
        {{"--headless", "--state-dir", dir, "--script", dir + "/value.txt"}, "value.txt: line 1: cannot read"},
    };
    for (const auto& c : cases) {
        auto r = RunRacer(c.args);
        // The fragment is printed on failure to identify the case, as the table entries have no
        // names.
        EXPECT_EQ(r.exitCode, 2) << c.expected;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
}

TEST(CommandLine, DebugDrawNamesTheLayersShownFromTheStart) {
    // Each name stands for a bit and a list combines them, so the result for two names is the OR
    // of both.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"paths", kDebugDrawPaths},
        {"rays,triggers", kDebugDrawRays | kDebugDrawTriggers},
        {"all", kDebugDrawAll},
    };
    for (const auto& [list, layers] : cases) {
        // argv needs writable characters, which string literals do not give. The strings live
        // until the end of the loop's turn, so the pointers taken from them stay valid while
        // parsing.
        std::string arg0 = "racer", flag = "--debug-draw", value = list, error;
        char* argv[] = {arg0.data(), flag.data(), value.data()};
        const auto o = ParseOptions(3, argv, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->debugDraw, layers) << list;
    }
    std::string arg0 = "racer", error;
    char* argv[] = {arg0.data()};
    EXPECT_EQ(ParseOptions(1, argv, error)->debugDraw, 0u) << "off by default";
}

TEST(CommandLine, HelpListsTheOptions) {
    // Help is asked for, not an error, so it is expected on standard output with exit code 0.
    auto r = RunRacer({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* opt : {"--headless", "--max-seconds", "--frames", "--state-dir", "--set-state", "--dump-state",
                            "--scene", "--autopilot", "--window", "--safe-area",
                            "--state-hash", "--debug-draw", "--setting"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    // The setting names are part of the help too, so a new key that should be listed belongs in
    // this loop.
    for (const char* key : {"remoteConfigUrl", "caBundle", "httpConnectTimeoutSeconds", "httpTimeoutSeconds",
                            "admobDefaultAppId", "admobDefaultInterstitial1", "admobDefaultInterstitial2"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

TEST(CommandLine, ABrokenSettingsFileIsRefusedInOneLineWithExitTwoAndGoodSettingsRun) {
    namespace fs = std::filesystem;
    // A data folder like the shipped one but for its settings file.
    const std::string data = MakeTempDir();
    // Links every entry except settings.json. If that were linked as well, the writes below would
    // go through the link into the real data folder.
    for (const auto& entry : fs::directory_iterator(RACER_DATA_DIR))
        if (entry.path().filename() != "settings.json") fs::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
    const std::string state = MakeTempDir();
    const std::vector<std::pair<std::string, const char*>> broken = {
        {"{\"remoteConfigUrl\": 3}", "setting remoteConfigUrl needs a value of type text"},
        {"{\"httpTimeoutSeconds\": -1}", "setting httpTimeoutSeconds needs a number of seconds above 0"},
        {"{\"noSuchKey\": \"\"}", "unknown setting \"noSuchKey\""},
        {"{\"caBundle\": ", "not a JSON object"},
    };
    for (const auto& [text, expected] : broken) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the program starts. Opening it again replaces the previous case's content.
        std::ofstream(data + "/settings.json") << text;
        auto r = RunRacer({"--headless", "--state-dir", state, "--data-dir", data, "--frames", "2"});
        EXPECT_EQ(r.exitCode, 2) << text;
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
        // The message must name the file as well as the fault, since the same settings can also
        // come from the command line.
        EXPECT_NE(r.err.find("settings.json"), std::string::npos) << r.err;
    }
    std::ofstream(data + "/settings.json") << "{\"httpTimeoutSeconds\": 0.5}";
    // httpTimeoutSeconds is set both in the file and on the command line, which must not count as
    // an error. The test checks that the run succeeds, not which value wins.
    auto r = RunRacer({"--headless", "--state-dir", state, "--data-dir", data, "--frames", "2", "--setting",
                       "caBundle=some.pem", "--setting", "httpTimeoutSeconds=2.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace racer
