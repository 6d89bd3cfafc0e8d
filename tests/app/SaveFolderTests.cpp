// The racer program and its state folder under faults: one game per folder, a listing that
// changes nothing, --set-state that says when nothing was stored, play on a full disk, and
// SIGKILL at random moments of races. After each, every key stored before is still there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/FolderLock.h"
#include "tests/support/FaultDisk.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

namespace fs = std::filesystem;
using test::MakeTempDir;
using test::RunRacer;

constexpr int kFolderBusy = 3;

// A temporary directory that lives as long as the test's variable. Removal takes an error_code
// because an exception leaving a destructor would end the whole test program.
struct Folder {
    std::string dir = MakeTempDir();
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

std::vector<std::string> RaceArgs(const std::string& dir) {
    return {"--headless", "--autopilot", "--quiet", "--scene", "Race", "--state-dir", dir};
}

// Starts racer with its output discarded; returns its process id.
pid_t StartRacer(const std::vector<std::string>& args) {
    // Unlike RunRacer, this returns while the program is still running, so the caller can kill it
    // and must reap it with waitpid.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // execv takes pointers to writable characters, so the arguments are copied. The pointers
        // in argv lead into bin and copy, which must not change after this until execv.
        std::vector<std::string> copy = args;
        std::string bin = RACER_BINARY;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and the buffered output the
        // child inherited from the test process.
        _exit(127);
    }
    return pid;
}

// Lists the folder through the program itself and splits each line at its first '=', so a value
// may hold further ones: "A=string:b=c" gives key "A" and value "string:b=c". Lines without '='
// are skipped. The exit code goes to the caller only if asked for.
std::map<std::string, std::string> Dump(const std::string& dir, int* exitCode = nullptr) {
    const auto dump = RunRacer({"--state-dir", dir, "--dump-state"});
    if (exitCode) *exitCode = dump.exitCode;
    std::map<std::string, std::string> keys;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// A set, because directory order is unspecified and two listings are compared for equality.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

bool AnyMovedAside(const std::string& dir) {
    for (const std::string& name : Names(dir))
        if (name.find(".corrupt-") != std::string::npos) return true;
    return false;
}

// A file that cannot be opened reads as an empty string, so comparing two results does not by
// itself prove that the file exists.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OneGamePerFolder, ASecondRacerOnAHeldFolderRefusesWithOneLineAndAListingStillReads) {
    Folder f;
    ASSERT_EQ(RunRacer({"--state-dir", f.dir, "--set-state", "CreditsTotal=int:7777"}).exitCode, 0);
    FolderLock held;  // what a running game holds
    std::string reason;
    ASSERT_EQ(held.Take(f.dir, reason), FolderLock::Outcome::Held) << reason;

    // Both kinds of run that write are tried, a stored setting and a race; the listing, which only
    // reads, comes after the loop with the lock still held.
    for (const auto& args : {std::vector<std::string>{"--state-dir", f.dir, "--set-state", "CreditsTotal=int:1"},
                             RaceArgs(f.dir)}) {
        const auto second = RunRacer(args);
        EXPECT_EQ(second.exitCode, kFolderBusy) << second.err;
        EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
        EXPECT_NE(second.err.find("another racer"), std::string::npos) << second.err;
        EXPECT_EQ(second.out, "");
    }
    int code = -1;
    // Dump fills code before the next line looks at it. A key that is not listed reads as "" here
    // and fails the comparison.
    EXPECT_EQ(Dump(f.dir, &code)["CreditsTotal"], "int:7777");
    EXPECT_EQ(code, 0);

    held = FolderLock();  // the game ended
    EXPECT_EQ(RunRacer({"--state-dir", f.dir, "--set-state", "CreditsTotal=int:1"}).exitCode, 0);
    EXPECT_EQ(Dump(f.dir)["CreditsTotal"], "int:1");
}

// Ten races started at once on one folder: those that run pay their bonus on top of each
// other's; none is lost to another process's write.
TEST(OneGamePerFolder, RacesStartedTogetherNeverLoseCredits) {
    Folder f;
    ASSERT_EQ(RunRacer({"--state-dir", f.dir, "--set-state", "CreditsTotal=int:7777"}).exitCode, 0);
    std::vector<std::thread> runs;
    // Sized before the threads start and never resized, so each thread keeps a valid reference to
    // its own element and no lock is needed. The results are read only after all the joins.
    std::vector<test::RunResult> results(10);
    for (auto& r : results) runs.emplace_back([&r, &f] { r = RunRacer(RaceArgs(f.dir)); });
    for (auto& t : runs) t.join();
    int expected = 7777, ran = 0;
    for (const auto& r : results) {
        // How many races find the folder busy depends on timing, so they are left out of the sum.
        // If two ran with bonuses of 100 and 250, the total must be 7777 + 350 = 8127.
        if (r.exitCode == kFolderBusy) continue;
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ++ran;
        expected += std::stoi(test::SummaryValue(r.out, "bonus"));
    }
    // Without this, ten refusals would leave the total at 7777 and pass.
    EXPECT_GE(ran, 1);
    EXPECT_EQ(Dump(f.dir)["CreditsTotal"], "int:" + std::to_string(expected));
}

TEST(StateFolder, AListingChangesNothingInTheFolder) {
    Folder f;
    ASSERT_EQ(RunRacer({"--state-dir", f.dir, "--set-state", "CreditsTotal=int:6000"}).exitCode, 0);
    // The --set-state run may have left these two. With them gone, a listing that creates either
    // one changes the set of names.
    fs::remove(f.dir + "/racer.log");
    fs::remove(f.dir + "/racer.lock");
    const auto names = Names(f.dir);
    const std::string bytes = ReadBytes(f.dir + "/state.db");
    int code = -1;
    EXPECT_EQ(Dump(f.dir, &code)["CreditsTotal"], "int:6000");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Names(f.dir), names);
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
    EXPECT_TRUE(ReadBytes(f.dir + "/state.db") == bytes);
}

TEST(StateFolder, QuietKeepsTheLogOffTheTerminalButInTheFileAndTheSummaryOnStandardOutput) {
    Folder f;
    const auto race = RunRacer(RaceArgs(f.dir));
    ASSERT_EQ(race.exitCode, 0) << race.err;
    EXPECT_EQ(race.err, "");
    EXPECT_NE(test::SummaryValue(race.out, "position"), "");
    const std::string log = ReadBytes(f.dir + "/racer.log");
    EXPECT_NE(log.find("racer: headless run ended"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// A full disk and a read-only filesystem, with the program itself.

struct ProgramOnSmallDisk : ::testing::Test {
    void SetUp() override {
        std::string whyNot;
        disk = test::SmallDisk::Mount(256 * 1024, whyNot);
        // A skip in SetUp also keeps the test body from running, so the tests can use disk without
        // checking it.
        if (!disk) GTEST_SKIP() << "needs a private tmpfs: " << whyNot;
        dir = disk->Path() + "/save";
        ASSERT_EQ(RunRacer({"--state-dir", dir, "--set-state", "CreditsTotal=int:7777", "--set-state",
                            "BestLapTimeLevel1=float:37.5", "--set-state", "OwnedCarNumber2=int:1"})
                      .exitCode,
                  0);
        fs::remove(dir + "/racer.log");
        before = Dump(dir);
        // The tests compare later listings with this one; an empty map here would let the loop
        // over its keys pass without checking anything.
        ASSERT_EQ(before.size(), 3u);
    }
    std::unique_ptr<test::SmallDisk> disk;
    std::string dir;
    std::map<std::string, std::string> before;
};

TEST_F(ProgramOnSmallDisk, AFullDiskShowsTheProgressPlaysOnAndLosesNothing) {
    ASSERT_TRUE(disk->Fill(8 * 1024));
    int code = -1;
    EXPECT_EQ(Dump(dir, &code), before);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(AnyMovedAside(dir));

    // The value alone is 20000 bytes, more than twice the 8 * 1024 handed to Fill.
    const auto set = RunRacer({"--state-dir", dir, "--set-state", "GoogleAdsID=string:" + std::string(20000, 'x')});
    EXPECT_EQ(set.exitCode, 1) << "nothing was stored";
    EXPECT_NE(set.err.find("--set-state GoogleAdsID: not stored"), std::string::npos) << set.err;

    // A race must still finish with exit code 0 on the full disk, and credits_before proves it
    // started from the saved total and not from a fresh state.
    const auto race = RunRacer(RaceArgs(dir));
    EXPECT_EQ(race.exitCode, 0) << race.err;
    EXPECT_EQ(test::SummaryValue(race.out, "credits_before"), "7777");
    EXPECT_FALSE(AnyMovedAside(dir));

    disk->Unfill();
    const auto after = Dump(dir);
    // Only the keys from before are compared, so anything the race managed to add does not matter.
    // A lost key makes at() throw, which fails the test.
    for (const auto& [key, value] : before) EXPECT_EQ(after.at(key), value) << key;
    EXPECT_EQ(after.count("GoogleAdsID"), 0u);
}

TEST_F(ProgramOnSmallDisk, AReadOnlyFilesystemShowsTheProgressAndSetStateFails) {
    ASSERT_TRUE(disk->SetReadOnly(true));
    EXPECT_EQ(Dump(dir), before);
    const auto set = RunRacer({"--state-dir", dir, "--set-state", "CreditsTotal=int:1"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_NE(set.err.find("--set-state CreditsTotal: not stored"), std::string::npos) << set.err;
    const auto race = RunRacer(RaceArgs(dir));
    EXPECT_EQ(race.exitCode, 0) << race.err;
    EXPECT_EQ(test::SummaryValue(race.out, "credits_before"), "7777");
    // The race's pay was kept for the session only: the panel showed it, the disk did not change.
    EXPECT_EQ(Dump(dir), before);
    disk->SetReadOnly(false);
    // Listed again once writing is allowed, to show that neither the refused setting nor the
    // race's pay turns up afterwards.
    EXPECT_EQ(Dump(dir), before);
}

// ---------------------------------------------------------------------------------------
// Saves of another user, as the player meets them (root reads and writes anything, so the
// program runs as another user here).

struct AsOtherUser {
    int exitCode = -1;
    std::string out;
};

// Runs racer as test::kOtherUid with standard output captured; nullopt-like exitCode -2 when
// this process cannot change user.
AsOtherUser RunRacerAsOtherUser(const std::vector<std::string>& args) {
    AsOtherUser result;
    // Only root can switch to another user. The -2 stays distinct from the -1 left by a failed
    // pipe and from real exit codes, which are not negative.
    if (geteuid() != 0) {
        result.exitCode = -2;
        return result;
    }
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(fds[1], 1);
        dup2(null, 2);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Code 126 tells a failed switch from a failed execv, 127.
        if (setgroups(0, nullptr) != 0 || setgid(test::kOtherGid) != 0 || setuid(test::kOtherUid) != 0) _exit(126);
        std::vector<std::string> copy = args;
        std::string bin = RACER_BINARY;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    // The parent must close its own writing end, or the read below would never see the end of the
    // output.
    close(fds[1]);
    char buffer[4096];
    // The pipe is emptied before waitpid. Waiting first could hang both sides, with the child
    // blocked on a full pipe and the parent on the child.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as the shell does it: SIGKILL, 9, becomes 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

struct OtherUsersSave : ::testing::Test {
    Folder f;
    std::string dir = f.dir + "/save";
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
        // The other user has to pass through this parent directory to reach the save inside it.
        chmod(f.dir.c_str(), 0755);
        ASSERT_EQ(RunRacer({"--state-dir", dir, "--set-state", "CreditsTotal=int:7777", "--set-state",
                            "BestLapTimeLevel1=float:37.5"})
                      .exitCode,
                  0);
        // Root's run may have left these as root's own files; the tests are to start without them.
        fs::remove(dir + "/racer.log");
        fs::remove(dir + "/racer.lock");
        for (const std::string& path : {dir, dir + "/state.db"}) chown(path.c_str(), test::kOtherUid, test::kOtherGid);
    }
};

TEST_F(OtherUsersSave, AFileTheyCannotReadIsNeverMovedAside) {
    // The directory still belongs to the other user, who may therefore rename the file without
    // being able to read it. That is what makes moving it aside possible, and what the test rules
    // out.
    chown((dir + "/state.db").c_str(), 0, 0);
    chmod((dir + "/state.db").c_str(), 0400);
    // This process is root, so it can read the file in spite of its owner and mode.
    const std::string bytes = ReadBytes(dir + "/state.db");
    for (const auto& args : {std::vector<std::string>{"--state-dir", dir, "--dump-state"}, RaceArgs(dir)}) {
        const auto run = RunRacerAsOtherUser(args);
        EXPECT_EQ(run.exitCode, 0);
    }
    EXPECT_FALSE(AnyMovedAside(dir));
    EXPECT_TRUE(ReadBytes(dir + "/state.db") == bytes);
    EXPECT_EQ(Dump(dir)["CreditsTotal"], "int:7777");
}

TEST_F(OtherUsersSave, ForeignWalAndShmLeaveTheProgressShownAndTheSaveUntouched) {
    // A killed game of root's left its -wal and -shm, root's own, beside the player's file.
    const pid_t pid = StartRacer({"--headless", "--autopilot", "--quiet", "--scene", "Race", "--state-dir", dir});
    // Long enough for the race to have opened its files, short enough that it is normally still
    // running. The check for -shm below skips the test when the timing missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!fs::exists(dir + "/state.db-shm")) GTEST_SKIP() << "the killed game left no -shm";
    // Mode 0600 under root shuts the other user out of both files. Only -shm is known to exist;
    // for an absent -wal the two calls fail without effect.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string path = dir + "/state.db" + suffix;
        chown(path.c_str(), 0, 0);
        chmod(path.c_str(), 0600);
    }
    // Lock and log are handed to the player, so that -wal and -shm are the only foreign files
    // among them.
    chown((dir + "/racer.lock").c_str(), test::kOtherUid, test::kOtherGid);
    chown((dir + "/racer.log").c_str(), test::kOtherUid, test::kOtherGid);
    const std::string bytes = ReadBytes(dir + "/state.db");

    const auto dump = RunRacerAsOtherUser({"--state-dir", dir, "--dump-state"});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_NE(dump.out.find("CreditsTotal=int:7777"), std::string::npos) << dump.out;
    const auto race = RunRacerAsOtherUser(RaceArgs(dir));
    EXPECT_EQ(race.exitCode, 0);
    EXPECT_EQ(test::SummaryValue(race.out, "credits_before"), "7777");
    EXPECT_FALSE(AnyMovedAside(dir));
    EXPECT_TRUE(ReadBytes(dir + "/state.db") == bytes);
    EXPECT_EQ(Dump(dir)["CreditsTotal"], "int:7777");
}

// ---------------------------------------------------------------------------------------

// Races killed at random moments (start-up, mid-race, while the end of the race is stored),
// one after another on one folder: each leaves every key stored before it, and the file opens
// cleanly for the next.
TEST(StateFolder, SigkillAtRandomPointsOfRacesLosesNoStoredKey) {
    Folder f;
    // The fixed seed repeats the same delays in every run of the test, though where in a race each
    // kill lands still varies with the machine's load.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> killAfterMs(0, 400);  // a whole race takes about 200 ms: some end and store
    std::map<std::string, std::string> stored;
    // Below any total, so the first one listed passes the comparison.
    int credits = -1;
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string key = "Run" + std::to_string(run);
        // This also checks the kill before it: exit code 0, not kFolderBusy, means the dead race
        // no longer holds the folder and the file takes a new write.
        ASSERT_EQ(RunRacer({"--state-dir", f.dir, "--set-state", key + "=int:" + std::to_string(run)}).exitCode, 0);
        stored[key] = "int:" + std::to_string(run);
        const pid_t pid = StartRacer(RaceArgs(f.dir));
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        // The race may already have ended. Until waitpid reaps it the process id stays taken, so
        // the signal cannot reach another process.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        int code = -1;
        const auto now = Dump(f.dir, &code);
        ASSERT_EQ(code, 0);
        // The whole history is checked each time: after run 2, the keys Run0, Run1 and Run2 must
        // all have their values.
        for (const auto& [k, v] : stored) ASSERT_EQ(now.count(k) ? now.at(k) : "(missing)", v) << k;
        // Credits only ever grow, by whole race bonuses.
        if (auto it = now.find("CreditsTotal"); it != now.end()) {
            // Drops the four characters of "int:", so "int:250" gives 250.
            const int value = std::stoi(it->second.substr(4));
            EXPECT_GE(value, credits);
            credits = value;
        }
        ASSERT_FALSE(AnyMovedAside(f.dir));
    }
}

}  // namespace
}  // namespace racer
