// The log file stays bounded (a new file at the limit, one old one kept), lines keep their
// one-line form whichever path builds them, and held lines are never lost.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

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

// While held, neither the terminal nor the file sees a line until the flush, and then both get
// them all, in order and whole; a frame that logs more than the hold's room writes as it fills,
// a line too long to hold follows the held ones, and releasing the hold writes the rest.
TEST_F(LogFileTest, HeldLinesArriveInOrderAtTheFlushOnTheTerminalAndInTheFile) {
    ASSERT_TRUE(log.OpenFile(file.string()));
    log.SetEchoToStderr(true);
    testing::internal::CaptureStderr();
    log.Hold(true);
    log.Info("first");
    log.Infof("second %d", 2);
    EXPECT_TRUE(FileLines(file).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    log.Flush();
    EXPECT_EQ(FileLines(file), (std::vector<std::string>{"first", "second 2"}));
    const std::string busyLine(200, 'b');
    for (int i = 0; i < 1000; ++i) log.Infof("%04d %s", i, busyLine.c_str());  // 200 KB: past the hold's room
    const std::string tooLong(80 * 1024, 'L');
    log.Info(tooLong);
    log.Info("last");
    log.Hold(false);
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

TEST_F(LogFileTest, HeldLinesReachTheFileWhenTheLoggerEndsAndAtExit) {
    {
        Logger ending;
        ending.SetEchoToStderr(false);
        ASSERT_TRUE(ending.OpenFile(file.string()));
        ending.Hold(true);
        ending.Info("said just before the end");
        EXPECT_TRUE(FileLines(file).empty());
    }
    EXPECT_EQ(FileLines(file), std::vector<std::string>{"said just before the end"});

    // exit() from deep inside (a library's, a handler's) never unwinds to the logger's owner.
    fs::remove(file);
    const pid_t child = ::fork();
    if (child == 0) {
        Logger exiting;
        exiting.SetEchoToStderr(false);
        if (!exiting.OpenFile(file.string())) ::_exit(3);
        exiting.Hold(true);
        exiting.Info("said just before exit");
        std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(FileLines(file), std::vector<std::string>{"said just before exit"});
}

// Holding changes when lines are written, never where: the files at the size limit come out
// byte for byte as without a hold, whether the frame flushes often or the hold fills up.
TEST_F(LogFileTest, RotationAtTheLimitIsTheSameWithHeldLines) {
    auto logLines = [&](Logger& to, int flushEvery) {
        for (int i = 0; i < 3000; ++i) {
            to.Infof("line %04d %s", i, std::string(i % 53, 'x').c_str());
            if (flushEvery && i % flushEvery == 0) to.Flush();
        }
    };
    constexpr long kLimit = 20 * 1000;
    ASSERT_TRUE(log.OpenFile(file.string(), kLimit));
    logLines(log, 0);
    const std::vector<std::string> expectedNew = FileLines(file), expectedOld = FileLines(old);
    ASSERT_FALSE(expectedOld.empty());

    for (int flushEvery : {1, 7, 0}) {
        SCOPED_TRACE(flushEvery);
        fs::remove(file);
        fs::remove(old);
        Logger held;
        held.SetEchoToStderr(false);
        ASSERT_TRUE(held.OpenFile(file.string(), kLimit));
        held.Hold(true);
        logLines(held, flushEvery);
        held.Hold(false);
        EXPECT_EQ(FileLines(file), expectedNew);
        EXPECT_EQ(FileLines(old), expectedOld);
    }
}

enum class Death { Raise, BadWrite, Abort, Terminate };

// Forks a child that opens the log, holds it, logs `lines` lines (flushing the first half as a
// frame would) and then dies as told; returns the child's wait status.
int RunDyingChild(const fs::path& file, int lines, Death death, int signal) {
    const pid_t child = ::fork();
    if (child == 0) {
        Logger dying;
        dying.SetEchoToStderr(false);
        if (!dying.OpenFile(file.string())) ::_exit(3);
        dying.Hold(true);
        for (int i = 0; i < lines; ++i) {
            dying.Infof("line %d of the dying child", i);
            if (i == lines / 2) dying.Flush();
        }
        switch (death) {
        case Death::Raise: ::raise(signal); break;
        case Death::BadWrite: {
            // A real fault: a page the process may not touch (a null pointer would be caught
            // by the undefined-behaviour checks of a sanitizer build before it faults).
            void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page == MAP_FAILED) ::_exit(5);
            *static_cast<volatile int*>(page) = 1;
            break;
        }
        case Death::Abort: std::abort();
        case Death::Terminate: ::kill(::getpid(), signal); break;
        }
        ::_exit(4);  // not reached: every death above ends the process
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A crash or a catchable kill writes every held line before the process goes, and the signal
// still ends it (a test that only saw the lines would miss a handler that swallowed the signal).
TEST_F(LogFileTest, AProcessKilledByACatchableSignalLeavesEveryLineItLogged) {
    struct Case {
        const char* name;
        Death death;
        int signal;
    };
    const Case cases[] = {
        {"segmentation fault", Death::BadWrite, SIGSEGV}, {"raised SIGSEGV", Death::Raise, SIGSEGV},
        {"abort", Death::Abort, SIGABRT},                  {"raised SIGBUS", Death::Raise, SIGBUS},
        {"raised SIGFPE", Death::Raise, SIGFPE},           {"raised SIGILL", Death::Raise, SIGILL},
        {"SIGTERM", Death::Terminate, SIGTERM},            {"SIGINT", Death::Terminate, SIGINT},
    };
    constexpr int kLines = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        const int status = RunDyingChild(file, kLines, c.death, c.signal);
        // A sanitizer build reports memory faults itself and exits with 1 instead.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.signal) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 1))
            << "status " << status;
        const std::vector<std::string> lines = FileLines(file);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i) + " of the dying child");
    }
}

// Two games on one log (a second one refused at the lock still logs why) append whole lines:
// each flush is one write of whole lines, so no line is ever cut by the other's.
TEST_F(LogFileTest, TwoProcessesAppendingToOneFileNeverMixInsideALine) {
    constexpr int kLines = 3000;
    pid_t children[2];
    for (int which = 0; which < 2; ++which) {
        children[which] = ::fork();
        if (children[which] == 0) {
            Logger writer;
            writer.SetEchoToStderr(false);
            if (!writer.OpenFile(file.string())) ::_exit(3);
            writer.Hold(true);
            const std::string body(40 + which * 30, which ? 'b' : 'a');
            for (int i = 0; i < kLines; ++i) {
                writer.Infof("%d %05d %s", which, i, body.c_str());
                if (i % 37 == 0) writer.Flush();
            }
            writer.Hold(false);
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int next[2] = {0, 0};
    const std::vector<std::string> lines = FileLines(file);
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines) {
        const int which = line[0] == '1';
        char expected[128];
        std::snprintf(expected, sizeof expected, "%d %05d %s", which, next[which]++,
                      std::string(40 + which * 30, which ? 'b' : 'a').c_str());
        ASSERT_EQ(line, expected);
    }
}

}  // namespace
}  // namespace racer
