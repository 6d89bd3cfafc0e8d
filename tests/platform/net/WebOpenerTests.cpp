/*
 * Checks which addresses may be handed to a browser and how three openers treat them: one records,
 * one logs for headless runs and one starts a program. The last is tested with a small script that
 * writes down its arguments, so no real browser is started.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/net/WebOpener.h"
#include "tests/support/ServicesPeer.h"

namespace racer {
namespace {

TEST(WebOpener, OnlyPlainHttpAddressesPass) {
    struct Case {
        std::string address;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.com/racer", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/X?a=1&b=2#top", true},
        {"https://user@example.com:8443/", true},
        {"https://example.com/$(touch${IFS}x);|`id`&a='\"", true},  // odd but harmless: one argument, no shell
        {"", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https:example.com", false},
        {"https:/example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", false},
        {"-https://example.com", false},
        {"--help", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--new-window", false},
        {"https://example.com/\t", false},
        {"https://ex\xC3\xA4mple.com/", false},
        {"https://example.com/" + std::string(2048, 'a'), false},
        {"https://example.com/" + std::string(2048 - 20, 'a'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.address), c.openable) << c.address;
}

TEST(WebOpener, ARecorderKeepsWhatPassedAndARefusalIsOneLine) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    RecordingOpener recorder(log);
    EXPECT_TRUE(recorder.Open("https://example.com/promo"));
    EXPECT_FALSE(recorder.Open("file:///etc/passwd"));
    EXPECT_FALSE(recorder.Open("javascript:alert(1)\n"));
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://example.com/promo"}));
    EXPECT_EQ(recorder.refused, (std::vector<std::string>{"file:///etc/passwd", "javascript:alert(1)\n"}));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "net: not opening a web address that is not http(s): \"file:///etc/passwd\"");
    // The log shows a question mark where the address had a newline, so an address cannot break a
    // log entry in two; the recorder's own list keeps the raw text.
    EXPECT_EQ(lines[1], "net: not opening a web address that is not http(s): \"javascript:alert(1)?\"");

    LoggingOpener headless(log);
    log.ClearCapture();
    // The headless opener reports success although nothing is opened, so callers go on as they
    // would after a real one.
    EXPECT_TRUE(headless.Open("https://example.com/promo?x=1"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"net: headless run, not opening https://example.com/promo?x=1"}));
}

TEST(WebOpener, TheSystemOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    namespace fs = std::filesystem;
    const std::string dir = test::MakeNetTempDir();
    // A stand-in for xdg-open that writes down the arguments it was given.
    const std::string program = dir + "/fake-open";
    // The script writes the argument count and the first argument to a temporary name and then
    // renames it. The final file thus appears complete, and the loop below can wait for its
    // existence alone.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args.part\" && mv \"$0.args.part\" \"$0.args\"\n";
    fs::permissions(program, fs::perms::owner_all);
    // Both forms of command substitution would create the file shell-ran if a shell expanded the
    // address. ${IFS} stands where a space would be needed, since addresses with spaces are
    // refused.
    const std::string address = "https://example.com/?q=$(touch${IFS}" + dir + "/shell-ran);`touch${IFS}" + dir + "/shell-ran`";
    {
        SystemBrowserOpener opener(log, program);
        EXPECT_TRUE(opener.Open(address));
        // The program runs in its own process, so its output may appear some time after Open has
        // returned.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(program + ".args") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    }
    std::ifstream in(program + ".args");
    std::stringstream args;
    args << in.rdbuf();
    // The leading 1 is the argument count: the address arrived whole and unsplit.
    EXPECT_EQ(args.str(), "1\n" + address + "\n");
    EXPECT_FALSE(fs::exists(dir + "/shell-ran")) << "the address went through a shell";
    EXPECT_TRUE(log.Contains("net: opening " + address + " with " + program));

    // A program that cannot be started makes Open return false, even though the address itself is
    // acceptable.
    SystemBrowserOpener missing(log, dir + "/no-such-opener");
    EXPECT_FALSE(missing.Open("https://example.com/"));
    EXPECT_TRUE(log.Contains("net: cannot start " + dir + "/no-such-opener to open https://example.com/"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace racer
