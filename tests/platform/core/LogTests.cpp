// The log file stays bounded (a new file at the limit, one old one kept), and lines keep
// their one-line form whichever path builds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FileLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct LogFileTest : ::testing::Test {
    std::string dir = test::MakeTempDir();
    fs::path file = fs::path(dir) / "racer.log";
    fs::path old = fs::path(dir) / "racer.log.1";
    Logger log;
    LogFileTest() { log.SetEchoToStderr(false); }
    ~LogFileTest() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(LogFileTest, StartsANewFileAtTheLimitAndKeepsOneOldOne) {
    constexpr long kLimit = 1000;
    ASSERT_TRUE(log.OpenFile(file.string(), kLimit));
    // 49-byte lines: about 20 a file, so 100 lines make five files, of which two remain.
    for (int i = 0; i < 100; ++i) log.Infof("line %03d %s", i, std::string(39, 'x').c_str());

    ASSERT_TRUE(fs::exists(old));
    EXPECT_LE(static_cast<long>(fs::file_size(file)), kLimit);
    EXPECT_LE(static_cast<long>(fs::file_size(old)), kLimit);
    EXPECT_FALSE(fs::exists(fs::path(dir) / "racer.log.2"));
    // The two files hold the latest lines, in order, none lost between them.
    std::vector<std::string> lines = FileLines(old);
    for (const std::string& l : FileLines(file)) lines.push_back(l);
    ASSERT_GE(lines.size(), 21u);
    EXPECT_EQ(lines.back().substr(0, 8), "line 099");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::stoi(lines[i].substr(5, 3)), std::stoi(lines[i - 1].substr(5, 3)) + 1) << lines[i];
}

TEST_F(LogFileTest, AFileLeftByAnEarlierRunCountsTowardsTheLimit) {
    { std::ofstream(file) << std::string(990, 'e') << '\n'; }
    ASSERT_TRUE(log.OpenFile(file.string(), 1000));
    log.Info("the first line of this run");
    EXPECT_EQ(FileLines(file), std::vector<std::string>{"the first line of this run"});
    EXPECT_EQ(fs::file_size(old), 991u);
}

TEST_F(LogFileTest, EveryPathWritesOneLine) {
    ASSERT_TRUE(log.OpenFile(file.string()));
    log.BeginCapture();
    log.Info("two\nlines");
    log.Infof("value %d and %s", 42, "text\nmore");
    const std::string longLine(3 * Logger::kLineRoom, 'L');
    log.Info(longLine);                                  // longer than the fixed buffer: kept whole
    log.Infof("%s", longLine.c_str());                   // cut to the buffer
    const std::vector<std::string> lines = FileLines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "two\\nlines");
    EXPECT_EQ(lines[1], "value 42 and text\\nmore");
    EXPECT_EQ(lines[2], longLine);
    EXPECT_EQ(lines[3], longLine.substr(0, Logger::kLineRoom - 1));
    EXPECT_EQ(log.Lines(), lines);
}

// While the terminal copy is held, the file has every line at once and the terminal gets them
// all, in order and whole, at the flush; a frame that logs more than the hold's room writes as
// it fills, still in order.
TEST_F(LogFileTest, HeldTerminalLinesArriveInOrderAtTheFlushWhileTheFileHasThemAtOnce) {
    ASSERT_TRUE(log.OpenFile(file.string()));
    log.SetEchoToStderr(true);
    testing::internal::CaptureStderr();
    log.HoldEcho(true);
    log.Info("first");
    log.Infof("second %d", 2);
    EXPECT_EQ(FileLines(file), (std::vector<std::string>{"first", "second 2"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // held
    testing::internal::CaptureStderr();
    log.FlushEcho();
    const std::string busyLine(200, 'b');
    for (int i = 0; i < 1000; ++i) log.Infof("%04d %s", i, busyLine.c_str());  // 200 KB: past the hold's room
    const std::string tooLong(80 * 1024, 'L');
    log.Info(tooLong);
    log.Info("last");
    log.HoldEcho(false);
    log.Info("after the hold");
    const std::string echoed = testing::internal::GetCapturedStderr();

    std::vector<std::string> lines;
    std::istringstream in(echoed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1005u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second 2");
    for (int i = 0; i < 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d ", i);
        ASSERT_EQ(lines[2 + i], number + busyLine);
    }
    EXPECT_EQ(lines[1002], tooLong);
    EXPECT_EQ(lines[1003], "last");
    EXPECT_EQ(lines[1004], "after the hold");
    EXPECT_EQ(FileLines(file), lines);
}

}  // namespace
}  // namespace racer
