/*
 * Checks the saved-state stores from the outside, through the Store interface, on real files in a
 * temporary folder. A typed suite runs the same contract against the memory and the SQLite store.
 * A second fixture then covers what concerns the file itself: reopening, a killed writer, file
 * modes, damaged content and rows written by another program. Its tests use a dynamic_cast to tell
 * whether Open gave the file-backed store or the in-memory fallback, and count captured log lines,
 * since each problem should be reported exactly once. The last part checks how the default folder
 * follows the environment.
 */
#include "platform/core/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StateDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

namespace racer {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
struct TempDir {
    TempDir() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable string rather
        // than a literal. If it fails, path stays empty; the fixtures assert on that in SetUp
        // before they use the folder.
        std::string pattern = (fs::temp_directory_path() / "racer-store-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps remove_all from throwing out of a destructor, and the
        // empty check skips the removal when no folder was made.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    std::string path;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content of the file. The bytes are flushed when the stream closes on return,
// so a store opened afterwards sees all of them.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives the permission bits without the file type. A path that cannot be examined gives 0, which
// matches none of the expected modes, so a missing file fails the comparison.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// Finds the main files that were moved aside, leaving out any -wal and -shm companions so that one
// bad database counts once. The order is whatever the directory iterator gives, so callers with
// more than one copy must not rely on it.
std::vector<fs::path> AsideCopies(const std::string& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("state.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

// Returns the logger it was given so the call can stand directly in an argument list. Capture has
// to start before the store opens, because the lines these tests count are mostly written by Open.
Logger& QuietLogger(Logger& log) {
    log.SetEchoToStderr(false);
    log.BeginCapture();
    return log;
}

// ---------------------------------------------------------------------------------------
// The behaviour every store shares, run against both implementations.

struct MemoryStoreMaker {
    static std::unique_ptr<Store> Make(const std::string&, Logger&) { return std::make_unique<MemoryStore>(); }
};
struct SqliteStoreMaker {
    // Open can fall back to a MemoryStore, which would pass most of the contract. It logs a line
    // when it does, so the empty-log check in TearDown catches a run that was not testing SQLite
    // at all.
    static std::unique_ptr<Store> Make(const std::string& dir, Logger& log) { return SqliteStore::Open(dir, log); }
};

// Runs each contract test once per maker, with a new folder, logger and store every time. A fatal
// failure in SetUp keeps the test body from running, so the bodies may dereference store without
// checking it.
template <typename Maker>
class StoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        store = Maker::Make(dir.path, QuietLogger(log));
        ASSERT_NE(store, nullptr);
    }
    // None of these cases is bad content, so none may log.
    void TearDown() override { EXPECT_TRUE(log.Lines().empty()) << log.Lines().front(); }

    // The order of these members matters: they are destroyed in reverse, so the store closes
    // first, while its logger and folder still exist, and the folder is deleted last. TearDown
    // runs before that, with the store still open.
    TempDir dir;
    Logger log;
    std::unique_ptr<Store> store;
};

using StoreKinds = ::testing::Types<MemoryStoreMaker, SqliteStoreMaker>;
TYPED_TEST_SUITE(StoreContract, StoreKinds);

TYPED_TEST(StoreContract, AbsentKeysReadTheDefaultOrZero) {
    Store& s = *this->store;
    EXPECT_EQ(s.GetInt("CreditsTotal"), 0);
    EXPECT_EQ(s.GetInt("CreditsTotal", 5000), 5000);
    EXPECT_EQ(s.GetFloat("BestLapTimeLevel1"), 0.0f);
    EXPECT_EQ(s.GetFloat("BestLapTimeLevel1", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("FacebookAdsID"), "");
    EXPECT_EQ(s.GetString("FacebookAdsID", "00000"), "00000");
    EXPECT_FALSE(s.HasKey("CreditsTotal"));
    EXPECT_TRUE(s.Entries().empty());
}

TYPED_TEST(StoreContract, IntsRoundTripExactly) {
    Store& s = *this->store;
    // All values go to the same key, so each write also replaces the previous one. The two limits
    // show that the full 32-bit range is kept.
    const std::int32_t values[] = {0, 1, -1, 5000, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t v : values) {
        EXPECT_TRUE(s.SetInt("Value", v)) << "a healthy store stores";
        // The default differs from the value so a miss cannot pass.
        EXPECT_EQ(s.GetInt("Value", v == 7 ? 8 : 7), v);
    }
}

TYPED_TEST(StoreContract, FloatsRoundTripBitForBit) {
    Store& s = *this->store;
    const float values[] = {0.1f,     83.25f,  -0.0f, std::numeric_limits<float>::denorm_min(), FLT_MAX,
                            -FLT_MAX, FLT_MIN, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float v : values) {
        s.SetFloat("Value", v);
        float read = s.GetFloat("Value", 42.0f);
        EXPECT_EQ(read, v);
        // -0.0f compares equal to 0.0f, so the check above would accept a lost sign; signbit tells
        // them apart.
        EXPECT_EQ(std::signbit(read), std::signbit(v)) << v;
    }
    // NaN is unequal even to itself, so it cannot go through the loop above and is checked with
    // isnan. The default of 42 makes sure a missing value is not taken for a stored one.
    s.SetFloat("Value", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(s.GetFloat("Value", 42.0f)));
}

TYPED_TEST(StoreContract, StringsRoundTripWithAnyBytes) {
    Store& s = *this->store;
    // The explicit length of 10 keeps the zero byte and what follows: 3 letters, the zero, then 6
    // letters. Without it the string would end at "nul" and the case would test nothing special.
    const std::string values[] = {"MainMenu", "ca-app-pub-1234/5678", "c\xC3\xB3mo \xE2\x82\xAC",
                                  std::string("nul\0inside", 10), std::string(64 * 1024, 'x')};
    for (const std::string& v : values) {
        s.SetString("Value", v);
        EXPECT_EQ(s.GetString("Value", "default"), v);
    }
    // A stored empty string is a value, not an absent key.
    s.SetString("Value", "");
    EXPECT_TRUE(s.HasKey("Value"));
    EXPECT_EQ(s.GetString("Value", "default"), "");
}

TYPED_TEST(StoreContract, ReadingUnderAnotherTypeGivesTheDefault) {
    Store& s = *this->store;
    s.SetInt("AnInt", 7);
    s.SetFloat("AFloat", 3.0f);
    // Text that would parse as a number, so that reading it as an int must give the default -1 and
    // not a converted 12.
    s.SetString("AString", "12");

    EXPECT_EQ(s.GetFloat("AnInt", 1.5f), 1.5f);
    EXPECT_EQ(s.GetString("AnInt", "d"), "d");
    EXPECT_EQ(s.GetInt("AFloat", -1), -1);
    EXPECT_EQ(s.GetString("AFloat", "d"), "d");
    EXPECT_EQ(s.GetInt("AString", -1), -1);
    EXPECT_EQ(s.GetFloat("AString", 1.5f), 1.5f);
    EXPECT_EQ(s.GetFloat("AnInt"), 0.0f);

    // The mismatched reads left the values alone.
    EXPECT_EQ(s.GetInt("AnInt"), 7);
    EXPECT_EQ(s.GetFloat("AFloat"), 3.0f);
    EXPECT_EQ(s.GetString("AString"), "12");
}

TYPED_TEST(StoreContract, WritingAnotherTypeReplacesTheValue) {
    Store& s = *this->store;
    s.SetInt("Key", 1);
    s.SetString("Key", "text");
    EXPECT_EQ(s.GetInt("Key", -1), -1);
    EXPECT_EQ(s.GetString("Key"), "text");

    s.SetFloat("Key", 2.5f);
    EXPECT_EQ(s.GetString("Key", "d"), "d");
    EXPECT_EQ(s.GetFloat("Key"), 2.5f);

    // The type belongs to the value and not to the key: after an int, a string and a float under
    // one name there is a single entry, holding the last write.
    auto entries = s.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "Key");
    EXPECT_EQ(entries[0].value, StoredValue(2.5f));
}

TYPED_TEST(StoreContract, EntriesAreSortedByKeyBytesWithTheirTypes) {
    Store& s = *this->store;
    s.SetInt("b", 1);
    s.SetFloat("a", 0.5f);
    s.SetString("B", "x");
    s.SetInt("aa", 2);
    s.SetInt("\xC3\xA4", 3);  // a byte above 0x7f sorts after ASCII
    s.SetInt("OwnedCarNumber2", 1);
    s.SetInt("OwnedCarNumber10", 1);

    std::vector<std::string> keys;
    for (const StoreEntry& e : s.Entries()) keys.push_back(e.key);
    // Plain byte order, not alphabetical or numeric: capitals (B is 0x42, O is 0x4F) come before
    // small letters (a is 0x61), "OwnedCarNumber10" precedes "OwnedCarNumber2" because '1' is less
    // than '2', and "a" precedes the longer "aa". Bytes must compare as unsigned, or 0xC3 would be
    // negative and come first.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "OwnedCarNumber10", "OwnedCarNumber2", "a", "aa", "b",
                                              "\xC3\xA4"}));

    auto entries = s.Entries();
    // The indices follow the sorted list above: 0 is "B", 3 is "a" and 5 is "b", which gives one
    // entry of each type.
    EXPECT_EQ(entries[0].value, StoredValue(std::string("x")));
    EXPECT_EQ(StoredTypeName(entries[0].value), "string");
    EXPECT_EQ(entries[3].value, StoredValue(0.5f));
    EXPECT_EQ(StoredTypeName(entries[3].value), "float");
    EXPECT_EQ(entries[5].value, StoredValue(std::int32_t{1}));
    EXPECT_EQ(StoredTypeName(entries[5].value), "int");
}

// ---------------------------------------------------------------------------------------
// The SQLite file: persistence, crashes, damaged files, permissions.

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        QuietLogger(log);
    }
    std::unique_ptr<Store> OpenStore() { return SqliteStore::Open(dir.path, log); }
    fs::path DbPath() const { return fs::path(dir.path) / "state.db"; }

    // Runs `body` in a child process with its own logger and store; returns its wait status.
    template <typename Body>
    int RunChild(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            // The child gets its own logger because lines captured in its copy of the fixture's
            // log would never reach the parent. For the same reason a body should not use EXPECT
            // macros: the parent sees the exit status and the files, nothing else.
            Logger childLog;
            childLog.SetEchoToStderr(false);
            body(childLog);
            // _exit skips destructors and exit handlers. A normal exit path would run the test
            // program's own cleanup a second time, and destroying the copied fixture would delete
            // the folder the parent still needs. A store opened inside the body is already closed
            // here, since it is local to the body.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    TempDir dir;
    Logger log;
};

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    {
        // The inner scope closes the first store before the second opens, so the values read below
        // must come from the file.
        auto store = OpenStore();
        store->SetInt("CreditsTotal", 6500);
        store->SetFloat("BestLapTimeLevel2", 61.5f);
        store->SetString("GoogleAdsID", "ca-app-pub-1");
    }
    auto store = OpenStore();
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    EXPECT_EQ(store->GetInt("CreditsTotal"), 6500);
    EXPECT_EQ(store->GetFloat("BestLapTimeLevel2"), 61.5f);
    EXPECT_EQ(store->GetString("GoogleAdsID"), "ca-app-pub-1");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, AnotherProcessSeesWhatAChildWrote) {
    std::string stateDir = dir.path;
    int status = RunChild([&](Logger& childLog) {
        auto store = SqliteStore::Open(stateDir, childLog);
        store->SetInt("ActiveCar", 2);
        store->SetFloat("BestRaceTimeLevel3", 250.75f);
        store->SetString("FacebookAdsID", "fb-1");
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("ActiveCar"), 2);
    EXPECT_EQ(store->GetFloat("BestRaceTimeLevel3"), 250.75f);
    EXPECT_EQ(store->GetString("FacebookAdsID"), "fb-1");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, SigkillDuringAStreamOfWritesKeepsEveryReturnedWriteAndAnIntactFile) {
    // The child keeps writing; once write number kSignalAt has returned it tells the parent,
    // which kills it at once, most likely in the middle of a later write.
    constexpr int kSignalAt = 20;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::string stateDir = dir.path;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        Logger childLog;
        childLog.SetEchoToStderr(false);
        auto store = SqliteStore::Open(stateDir, childLog);
        for (int i = 0; i < 100000; ++i) {
            // The order of these two writes is what the final check rests on: LastLap becomes i
            // only after Lap i has returned. A kill between them leaves, say, Lap21 stored with
            // LastLap still 20, which is consistent.
            store->SetInt("Lap" + std::to_string(i), i);
            store->SetInt("LastLap", i);
            if (i == kSignalAt) {
                char done = 1;
                if (write(pipeFds[1], &done, 1) != 1) _exit(1);
            }
        }
        _exit(0);
    }
    // The parent must drop its copy of the write end. Otherwise a child that died early would
    // leave the pipe open and the read below would wait forever; now it returns 0 and the
    // assertion on got reports it.
    close(pipeFds[1]);
    char done = 0;
    ssize_t got = read(pipeFds[0], &done, 1);
    kill(pid, SIGKILL);
    close(pipeFds[0]);
    int status = 0;
    // Waiting for the child before opening the store makes sure the process is gone and its file
    // locks are released. The status then proves it died from the signal and did not finish its
    // loop first.
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, 1) << "the child never reached its signal point";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = OpenStore();
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << "the killed child's file did not open cleanly";
    // The signal was sent after write 20 returned, so LastLap is at least 20. Every Lap up to the
    // number found must be there too, which covers writes that returned after the signal point as
    // well.
    int last = store->GetInt("LastLap", -1);
    EXPECT_GE(last, kSignalAt);
    for (int i = 0; i <= last; ++i) ASSERT_EQ(store->GetInt("Lap" + std::to_string(i), -1), i);
}

TEST_F(SqliteStoreTest, FilesArePrivateWhateverTheUmask) {
    // With a umask of 0 nothing is masked off, so the modes seen below are the ones the store asks
    // for itself. Under a strict umask such as 077 a store that asked for 0666 would look private
    // by luck.
    mode_t previous = umask(0);
    std::string nested = dir.path + "/save/racer";
    {
        auto store = SqliteStore::Open(nested, log);
        ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
        store->SetInt("QualitySettings", 1);
        // While the store is open its WAL and shared-memory files exist beside it.
        EXPECT_EQ(ModeOf(nested + "/state.db"), 0600u);
        EXPECT_EQ(ModeOf(nested + "/state.db-wal"), 0600u);
        EXPECT_EQ(ModeOf(nested + "/state.db-shm"), 0600u);
    }
    umask(previous);
    // Neither folder existed before, so both the last one and the one made on the way to it have
    // to be private.
    EXPECT_EQ(ModeOf(dir.path + "/save"), 0700u);
    EXPECT_EQ(ModeOf(nested), 0700u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, AnExistingLooseFileIsMadePrivate) {
    WriteFile(DbPath(), "");  // an empty file is an empty database
    // The mode is set explicitly because the one WriteFile leaves depends on the umask of whoever
    // runs the tests.
    ASSERT_EQ(chmod(DbPath().c_str(), 0644), 0);
    auto store = OpenStore();
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    EXPECT_EQ(ModeOf(DbPath()), 0600u);
    EXPECT_TRUE(log.Lines().empty());
}

// Each case leaves something at state.db that cannot serve as the saved state.
struct BadFileCase {
    // Becomes the end of the test's name, so GoogleTest accepts only letters, digits and
    // underscores here, and the names must differ from each other.
    const char* name;
    void (*make)(const std::string& dir, const fs::path& db);
    bool keepsBytes;  // the moved-aside copy can be compared byte for byte
};

void MakeGarbage(const std::string&, const fs::path& db) {
    // The length 37 is the 34 characters of text plus the three escaped bytes. With the filler the
    // file has 5037 bytes and does not start with SQLite's header.
    WriteFile(db, std::string("this is not a database, just bytes\x01\x02\xff", 37) + std::string(5000, '\x7f'));
}

void MakeDamagedPages(const std::string& dir, const fs::path& db) {
    {
        Logger quiet;
        auto store = SqliteStore::Open(dir, QuietLogger(quiet));
        for (int i = 0; i < 300; ++i) store->SetString("Key" + std::to_string(i), std::string(100, 'v'));
    }  // closing the last connection folds the WAL into the file
    std::string bytes = ReadFile(db);
    // The scribbling relies on pages of 4096 bytes. 300 values of 100 characters are at least
    // 30000 bytes, so more than three pages is expected; less would mean the data has not reached
    // the main file. A failed assertion returns from this function only, so the calling test
    // checks HasFailure.
    ASSERT_GT(bytes.size(), 3u * 4096u);
    // Page 2 is the table's root: scribbling over it breaks the tree but not the header.
    for (std::size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    WriteFile(db, bytes);
}


// Takes WithParamInterface and not TestWithParam, because the latter would bring in a second
// ::testing::Test base beside the one from SqliteStoreTest.
class SqliteBadFileTest : public SqliteStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SqliteBadFileTest, IsMovedAsideWithOneLogLineAndTheStoreStartsEmpty) {
    GetParam().make(dir.path, DbPath());
    ASSERT_FALSE(HasFailure());
    // The bytes must be read before the store opens, since after that the path holds the fresh
    // replacement.
    std::string before = GetParam().keepsBytes ? ReadFile(DbPath()) : "";

    auto store = OpenStore();
    ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr) << "a usable file should replace the bad one";
    EXPECT_TRUE(store->Entries().empty());

    auto aside = AsideCopies(dir.path);
    ASSERT_EQ(aside.size(), 1u);
    if (GetParam().keepsBytes) {
        EXPECT_EQ(ReadFile(aside[0]), before);
    }
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The one line has to name both paths, the file that was bad and where it went, so that a
    // player can find the old data.
    EXPECT_NE(lines[0].find(DbPath().string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];

    // The fresh file is a real, lasting store.
    store->SetInt("CreditsTotal", 3000);
    // Closes the store so that the next one has to read the value from the file. The log count
    // below is still 1: opening the replacement reports nothing new.
    store.reset();
    EXPECT_EQ(OpenStore()->GetInt("CreditsTotal"), 3000);
    EXPECT_EQ(log.Lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteBadFileTest,
                         ::testing::Values(BadFileCase{"Garbage", MakeGarbage, true},
                                           BadFileCase{"DamagedPages", MakeDamagedPages, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Not SQLite's verdict on the bytes: nothing is moved, the session runs in memory and says so.
TEST_F(SqliteStoreTest, AFolderWhereTheFileShouldBeIsLeftAloneAndNothingIsSaved) {
    fs::create_directory(DbPath());
    auto store = OpenStore();
    EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
    EXPECT_TRUE(AsideCopies(dir.path).empty());
    EXPECT_TRUE(fs::is_directory(DbPath()));
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("progress will not be saved"), std::string::npos) << lines[0];
    // The fallback store keeps the value for the session but reports the write as failed, so a
    // caller can tell that it will not last.
    EXPECT_FALSE(store->SetInt("CreditsTotal", 6000));
    EXPECT_EQ(store->GetInt("CreditsTotal"), 6000);
    EXPECT_FALSE(store->LastWriteFailure().empty());
}

// A listing reads a damaged file as nothing, and neither moves nor changes it.
TEST_F(SqliteStoreTest, AReadOnlyOpenNeverMovesADamagedFile) {
    MakeGarbage(dir.path, DbPath());
    const std::string before = ReadFile(DbPath());
    auto store = SqliteStore::Open(dir.path, log, SqliteStore::Access::ReadOnly);
    EXPECT_TRUE(store->Entries().empty());
    EXPECT_TRUE(AsideCopies(dir.path).empty());
    EXPECT_EQ(ReadFile(DbPath()), before);
    EXPECT_EQ(log.Lines().size(), 1u);
    // Comparing the full list of names also catches -wal and -shm files, which AsideCopies leaves
    // out. The store is still open here, so companions that exist only during use would show as
    // well.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"state.db"});
}

// A listing of a healthy folder changes nothing in it, not even companion files.
TEST_F(SqliteStoreTest, AReadOnlyOpenReadsEverythingAndLeavesTheFolderAsItWas) {
    {
        // The writing store is closed at the end of this scope, so the folder holds just state.db
        // when the bytes are recorded.
        auto store = OpenStore();
        store->SetInt("CreditsTotal", 6500);
        store->SetString("GoogleAdsID", "id");
    }
    const std::string before = ReadFile(DbPath());
    auto store = SqliteStore::Open(dir.path, log, SqliteStore::Access::ReadOnly);
    EXPECT_EQ(store->GetInt("CreditsTotal"), 6500);
    EXPECT_EQ(store->Entries().size(), 2u);
    // Closing comes before the comparison so that a change made while closing would be noticed
    // too.
    store.reset();
    EXPECT_EQ(ReadFile(DbPath()), before);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"state.db"});
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStoreTest, ASecondBadFileDoesNotReplaceTheFirstMovedAsideCopy) {
    // Both within the same second, so both want the same time-stamped name.
    WriteFile(DbPath(), std::string(4096, 'a'));
    // The returned store is a temporary and closes at once, so the fresh database is no longer in
    // use when the next line overwrites it with bad bytes.
    OpenStore();
    WriteFile(DbPath(), std::string(4096, 'b'));
    OpenStore();

    auto aside = AsideCopies(dir.path);
    ASSERT_EQ(aside.size(), 2u);
    // A set, because the two copies are found in no particular order. If the second had replaced
    // the first, the 'a' content would be gone.
    std::set<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{std::string(4096, 'a'), std::string(4096, 'b')}));
}

TEST_F(SqliteStoreTest, AFolderThatCannotBeMadeGivesAMemoryStoreAndOneLogLine) {
    // A path below a plain file cannot be created by anyone, root included, so this case does not
    // depend on which user runs the tests, as one built on permissions would.
    WriteFile(fs::path(dir.path) / "plain-file", "x");
    std::string impossible = dir.path + "/plain-file/racer";

    auto store = SqliteStore::Open(impossible, log);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
    EXPECT_FALSE(store->SetInt("LevelChosen", 2)) << "nothing is saved: the write must say so";
    EXPECT_EQ(store->GetInt("LevelChosen"), 2);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(impossible), std::string::npos) << lines[0];

    log.ClearCapture();
    EXPECT_NE(dynamic_cast<MemoryStore*>(SqliteStore::Open("", log).get()), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Rows another program put in the file: each reads as absent, with one line naming the key.
TEST_F(SqliteStoreTest, RowsThatDoNotFitTheirTypeReadAsTheDefault) {
    auto store = OpenStore();
    store->SetInt("Good", 1);

    // A second connection adds the rows while the store is open, so the store has to look in the
    // file when it is asked and cannot rely on what it saw at opening.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    const char* insert =
        "INSERT INTO saved_state (key, type, value) VALUES"
        " ('BigInt', 'int', 1099511627776),"
        " ('TextInt', 'int', '12'),"
        " ('HugeFloat', 'float', 1e300),"
        " ('WholeFloat', 'float', 3),"
        " ('BlobString', 'string', x'41'),"
        " ('Odd', 'bool', 1)";
    ASSERT_EQ(sqlite3_exec(raw, insert, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    // Each row fails for its own reason: 1099511627776 is 2^40, beyond the int32 maximum of
    // 2147483647; '12' is text; 1e300 is beyond the largest float, about 3.4e38; 3 is written as
    // an integer rather than a real; x'41' is a blob even though its byte is a letter; and 'bool'
    // is not a type the store writes.
    EXPECT_EQ(store->GetInt("BigInt", -1), -1);
    EXPECT_EQ(store->GetInt("TextInt", -1), -1);
    EXPECT_EQ(store->GetFloat("HugeFloat", 0.5f), 0.5f);
    EXPECT_EQ(store->GetFloat("WholeFloat", 0.5f), 0.5f);
    EXPECT_EQ(store->GetString("BlobString", "d"), "d");
    EXPECT_EQ(store->GetInt("Odd", -1), -1);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("\"BigInt\""), std::string::npos) << lines[0];

    log.ClearCapture();
    auto entries = store->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "Good");
    // Listing reports the six bad rows again although each was already reported when read, so a
    // line belongs to an access and is not held back after the first time.
    EXPECT_EQ(log.Lines().size(), 6u);
}

// ---------------------------------------------------------------------------------------

// Sets or unsets environment variables for one scope.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name(name) {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid after setenv. An absent value stays distinct from an empty one, so the destructor
        // restores exactly what was there.
        if (const char* old = std::getenv(name)) previous = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvOverride() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name;
    std::optional<std::string> previous;
};

TEST(DefaultStateDirTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // A null entry means the variable is unset and "" means it is set but empty; both fall back to
    // HOME. The second row shows that a trailing slash is not doubled.
    const Case cases[] = {
        {"/data/user", "/home/u", "/data/user/racer"},
        {"/data/user/", "/home/u", "/data/user/racer"},
        {nullptr, "/home/u", "/home/u/.local/share/racer"},
        {"", "/home/u", "/home/u/.local/share/racer"},
        {"relative/data", "/home/u", "/home/u/.local/share/racer"},  // relative values are ignored
    };
    for (const Case& c : cases) {
        // Both overrides end with the iteration, so each case starts from the real environment.
        EnvOverride xdg("XDG_DATA_HOME", c.xdgDataHome);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(DefaultStateDir(), c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
    // Without HOME the password database still names a home folder.
    EnvOverride xdg("XDG_DATA_HOME", nullptr);
    EnvOverride home("HOME", nullptr);
    std::string fallback = DefaultStateDir();
    // The result depends on the machine: a user without a usable entry in the password database
    // has no home folder, and an empty string is then accepted.
    EXPECT_TRUE(fallback.empty() || fallback.ends_with("/.local/share/racer")) << fallback;
}

}  // namespace
}  // namespace racer
