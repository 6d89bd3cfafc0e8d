// The saved state under faults: a full disk before and during writes, read-only files, folders
// and filesystems, companion files and saves of another user. Whatever happens, a healthy file
// is never moved aside or changed by a store that cannot write it, every write that reports
// success is durable, and a write that fails says so and still reads back for the session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"
#include "tests/support/FaultDisk.h"
#include "tests/support/RunRacer.h"

namespace racer {
namespace {

namespace fs = std::filesystem;
using test::SmallDisk;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

bool AnyMovedAside(const fs::path& dir) {
    for (const std::string& name : Names(dir))
        if (name.find(".corrupt-") != std::string::npos) return true;
    return false;
}

// The keys a player has before the fault: every type, and a long string.
const std::map<std::string, StoredValue>& Progress() {
    static const std::map<std::string, StoredValue> keys = {
        {"CreditsTotal", std::int32_t{7777}},
        {"CarsInPossession", std::int32_t{3}},
        {"OwnedCarNumber2", std::int32_t{1}},
        {"BestLapTimeLevel1", 37.5f},
        {"BestRaceTimeLevel2", 121.25f},
        {"GoogleAdsID", std::string(300, 'g')},
    };
    return keys;
}

void Write(Store& store, const std::string& key, const StoredValue& value, bool* stored = nullptr) {
    bool ok = false;
    if (const auto* i = std::get_if<std::int32_t>(&value)) ok = store.SetInt(key, *i);
    else if (const auto* f = std::get_if<float>(&value)) ok = store.SetFloat(key, *f);
    else ok = store.SetString(key, std::get<std::string>(value));
    if (stored) *stored = ok;
}

std::map<std::string, StoredValue> Contents(const Store& store) {
    std::map<std::string, StoredValue> all;
    for (const StoreEntry& e : store.Entries()) all[e.key] = e.value;
    return all;
}

// "" if every key of `expected` is in the store with its value, else what differs.
std::string Missing(const Store& store, const std::map<std::string, StoredValue>& expected) {
    const auto have = Contents(store);
    for (const auto& [key, value] : expected) {
        auto it = have.find(key);
        if (it == have.end()) return "key " + key + " is missing";
        if (it->second != value) return "key " + key + " has another value";
    }
    return "";
}

void SaveProgress(const std::string& dir) {
    Logger quiet;
    quiet.SetEchoToStderr(false);
    auto store = SqliteStore::Open(dir, quiet);
    for (const auto& [key, value] : Progress()) Write(*store, key, value);
}

Logger& Captured(Logger& log) {
    log.SetEchoToStderr(false);
    log.BeginCapture();
    return log;
}

// ---------------------------------------------------------------------------------------
// A full disk.

struct FullDiskTest : ::testing::Test {
    void SetUp() override {
        std::string whyNot;
        disk = SmallDisk::Mount(256 * 1024, whyNot);
        if (!disk) GTEST_SKIP() << "full-disk cases need a private tmpfs: " << whyNot;
        dir = disk->Path() + "/save";
    }
    std::unique_ptr<SmallDisk> disk;
    std::string dir;
    Logger log;
};

// Writes new keys into a full store, one at a time: each either stores (and then must survive)
// or fails with one line and still reads back for the session.
void WriteIntoFullStore(Store& store, Logger& log, std::map<std::string, StoredValue>& durable, int& failed) {
    for (int i = 0; i < 40; ++i) {
        const std::string key = "Full" + std::to_string(i);
        const StoredValue value = std::string(2000, static_cast<char>('a' + i % 26));
        const std::size_t linesBefore = log.Lines().size();
        bool stored = false;
        Write(store, key, value, &stored);
        EXPECT_EQ(store.GetString(key), std::get<std::string>(value)) << "the session lost " << key;
        if (stored) {
            durable[key] = value;
            EXPECT_EQ(log.Lines().size(), linesBefore) << key;
        } else {
            ++failed;
            EXPECT_EQ(log.Lines().size(), linesBefore + 1) << key;
            EXPECT_FALSE(store.LastWriteFailure().empty());
        }
    }
}

TEST_F(FullDiskTest, BeforeOpeningTheProgressIsShownAndNothingIsMovedOrLost) {
    for (std::size_t leaveFree : {std::size_t{0}, std::size_t{8 * 1024}}) {
        SCOPED_TRACE("free bytes left: " + std::to_string(leaveFree));
        fs::remove_all(dir);
        disk->Unfill();
        SaveProgress(dir);
        const std::string before = ReadBytes(fs::path(dir) / "state.db");
        ASSERT_TRUE(disk->Fill(leaveFree));

        std::map<std::string, StoredValue> durable = Progress();
        int failed = 0;
        {
            auto store = SqliteStore::Open(dir, Captured(log));
            EXPECT_EQ(Missing(*store, Progress()), "");
            WriteIntoFullStore(*store, log, durable, failed);
        }
        EXPECT_GT(failed, 0) << "the disk was not full";
        EXPECT_FALSE(AnyMovedAside(dir));
        disk->Unfill();
        Logger after;
        auto reopened = SqliteStore::Open(dir, Captured(after));
        ASSERT_NE(dynamic_cast<SqliteStore*>(reopened.get()), nullptr);
        EXPECT_EQ(Missing(*reopened, durable), "");
        EXPECT_TRUE(after.Lines().empty()) << after.Lines().front();
        if (durable.size() == Progress().size()) {
            EXPECT_TRUE(ReadBytes(fs::path(dir) / "state.db") == before) << "the file changed";
        }
        log.ClearCapture();
    }
}

TEST_F(FullDiskTest, DuringWritesFailuresAreReportedAndTheStoreRecoversWhenRoomReturns) {
    std::map<std::string, StoredValue> durable = Progress();
    int failed = 0;
    {
        auto store = SqliteStore::Open(dir, Captured(log));
        ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
        for (const auto& [key, value] : Progress()) Write(*store, key, value);
        ASSERT_TRUE(disk->Fill());
        WriteIntoFullStore(*store, log, durable, failed);
        EXPECT_GT(failed, 0) << "the disk was not full";
        EXPECT_EQ(Missing(*store, Progress()), "");

        // Room again: the same store stores again, including a key whose write failed.
        disk->Unfill();
        bool stored = false;
        Write(*store, "Full39", std::string("again"), &stored);
        EXPECT_TRUE(stored) << store->LastWriteFailure();
        if (stored) durable["Full39"] = std::string("again");
    }
    EXPECT_FALSE(AnyMovedAside(dir));
    Logger after;
    auto reopened = SqliteStore::Open(dir, Captured(after));
    EXPECT_EQ(Missing(*reopened, durable), "");
    EXPECT_TRUE(after.Lines().empty()) << after.Lines().front();
}

// ---------------------------------------------------------------------------------------
// Read-only file, folder and filesystem: the progress shows, nothing on disk changes.

struct ReadOnlyCase {
    const char* name;
    bool (*makeReadOnly)(SmallDisk& disk, const std::string& dir, std::string& whyNot);
    void (*undo)(SmallDisk& disk, const std::string& dir);
};

bool FilesystemReadOnly(SmallDisk& disk, const std::string&, std::string& whyNot) {
    if (disk.SetReadOnly(true)) return true;
    whyNot = "cannot remount read-only";
    return false;
}
void FilesystemWritable(SmallDisk& disk, const std::string&) { disk.SetReadOnly(false); }
bool FolderReadOnly(SmallDisk&, const std::string& dir, std::string& whyNot) { return test::BindReadOnly(dir, whyNot); }
void FolderWritable(SmallDisk&, const std::string& dir) { test::UnbindReadOnly(dir); }
bool FileReadOnly(SmallDisk&, const std::string& dir, std::string& whyNot) {
    return test::BindReadOnly(dir + "/state.db", whyNot);
}
void FileWritable(SmallDisk&, const std::string& dir) { test::UnbindReadOnly(dir + "/state.db"); }

struct ReadOnlyTest : FullDiskTest, ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyTest, ShowsTheProgressReadOnlyAndChangesNothing) {
    SaveProgress(dir);
    const std::string before = ReadBytes(fs::path(dir) / "state.db");
    const std::set<std::string> namesBefore = Names(dir);
    std::string whyNot;
    if (!GetParam().makeReadOnly(*disk, dir, whyNot)) GTEST_SKIP() << whyNot;
    {
        auto store = SqliteStore::Open(dir, Captured(log));
        auto* file = dynamic_cast<SqliteStore*>(store.get());
        ASSERT_NE(file, nullptr) << "the readable file should be shown";
        EXPECT_TRUE(file->ReadOnly());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("read-only"), std::string::npos) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find("progress will not be saved"), std::string::npos) << log.Lines()[0];
        EXPECT_EQ(Missing(*store, Progress()), "");

        // Each failed write: false, one line, and the session sees the new value.
        EXPECT_FALSE(store->SetInt("CreditsTotal", 8777));
        EXPECT_FALSE(store->SetFloat("BestLapTimeLevel3", 50.0f));
        EXPECT_EQ(log.Lines().size(), 3u);
        EXPECT_EQ(store->GetInt("CreditsTotal"), 8777);
        EXPECT_TRUE(store->HasKey("BestLapTimeLevel3"));
        const auto all = Contents(*store);
        EXPECT_EQ(all.at("CreditsTotal"), StoredValue(std::int32_t{8777}));
        EXPECT_EQ(all.at("BestLapTimeLevel3"), StoredValue(50.0f));
        EXPECT_EQ(all.size(), Progress().size() + 1);
    }
    GetParam().undo(*disk, dir);
    EXPECT_TRUE(ReadBytes(fs::path(dir) / "state.db") == before) << "the file changed";
    EXPECT_EQ(Names(dir), namesBefore);
    Logger after;
    auto reopened = SqliteStore::Open(dir, Captured(after));
    EXPECT_EQ(Missing(*reopened, Progress()), "");
}

INSTANTIATE_TEST_SUITE_P(Mounts, ReadOnlyTest,
                         ::testing::Values(ReadOnlyCase{"Filesystem", FilesystemReadOnly, FilesystemWritable},
                                           ReadOnlyCase{"Folder", FolderReadOnly, FolderWritable},
                                           ReadOnlyCase{"File", FileReadOnly, FileWritable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullDiskTest, AListingOnAReadOnlyFilesystemReadsEverything) {
    SaveProgress(dir);
    ASSERT_TRUE(disk->SetReadOnly(true));
    auto store = SqliteStore::Open(dir, Captured(log), SqliteStore::Access::ReadOnly);
    EXPECT_EQ(Missing(*store, Progress()), "");
    EXPECT_TRUE(log.Lines().empty());
    disk->SetReadOnly(false);
}

// ---------------------------------------------------------------------------------------
// Files of another user. Root may read and write anything, so these run in a child process
// as another user.

// A folder the other user owns with the saved progress in it; the parts named stay root's.
struct OtherUserFolder {
    std::string parent = test::MakeTempDir();
    std::string dir = parent + "/save";
    OtherUserFolder() {
        fs::create_directory(dir);
        SaveProgress(dir);
        chmod(parent.c_str(), 0755);
        chown(dir.c_str(), test::kOtherUid, test::kOtherGid);
        chown((dir + "/state.db").c_str(), test::kOtherUid, test::kOtherGid);
    }
    ~OtherUserFolder() {
        std::error_code ignored;
        fs::remove_all(parent, ignored);
    }
};

// Leaves a -wal holding one commit the file lacks ("InWal") and its -shm, as a game of another
// user that was killed would; both belong to root with mode 0600.
void LeaveForeignCompanions(const std::string& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        Logger quiet;
        quiet.SetEchoToStderr(false);
        auto store = SqliteStore::Open(dir, quiet);
        store->SetInt("InWal", 1);
        kill(getpid(), SIGKILL);  // no close: the commit stays in the -wal
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // SQLite run by root hands the companions it makes to the file's owner: take them back.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string path = dir + "/state.db" + suffix;
        chown(path.c_str(), 0, 0);
        chmod(path.c_str(), 0600);
    }
}

TEST(OtherUserStoreTest, ForeignWalAndShmNeverMoveTheSaveAside) {
    OtherUserFolder save;
    LeaveForeignCompanions(save.dir);
    ASSERT_TRUE(fs::exists(save.dir + "/state.db-wal"));
    const std::string file = ReadBytes(save.dir + "/state.db");
    const std::string wal = ReadBytes(save.dir + "/state.db-wal");
    std::string whyNot;
    const std::string failure = test::RunAsOtherUser(
        [&]() -> std::string {
            Logger log;
            auto store = SqliteStore::Open(save.dir, Captured(log));
            if (std::string missing = Missing(*store, Progress()); !missing.empty()) return missing;
            if (log.Lines().size() != 1) return "expected one line, got " + std::to_string(log.Lines().size());
            if (log.Lines()[0].find("progress will not be saved") == std::string::npos) return log.Lines()[0];
            if (store->SetInt("CreditsTotal", 1)) return "a write to a store it cannot write reported success";
            if (store->GetInt("CreditsTotal") != 1) return "the session lost its write";
            return "";
        },
        whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(AnyMovedAside(save.dir));
    EXPECT_TRUE(ReadBytes(save.dir + "/state.db") == file) << "the file changed";
    EXPECT_TRUE(ReadBytes(save.dir + "/state.db-wal") == wal) << "the -wal changed";
    // Once the owner can read them again, the commit in the -wal is there: nothing was lost.
    Logger log;
    auto store = SqliteStore::Open(save.dir, Captured(log));
    EXPECT_EQ(store->GetInt("InWal"), 1);
    EXPECT_EQ(Missing(*store, Progress()), "");
}

// Each case takes something away from the other user; the save must never be moved or changed.
struct OtherUserCase {
    const char* name;
    void (*take)(const std::string& dir);
    bool progressShown;  // the file stays readable, so the player still sees their progress
};

void FileOfRoot(const std::string& dir) {
    chown((dir + "/state.db").c_str(), 0, 0);
    chmod((dir + "/state.db").c_str(), 0600);
}
void FileReadOnlyForItsOwner(const std::string& dir) { chmod((dir + "/state.db").c_str(), 0400); }
void FolderOfRoot(const std::string& dir) { chown(dir.c_str(), 0, 0); chmod(dir.c_str(), 0755); }

struct OtherUserStoreCases : ::testing::TestWithParam<OtherUserCase> {};

TEST_P(OtherUserStoreCases, NeverMovesOrChangesTheSave) {
    OtherUserFolder save;
    GetParam().take(save.dir);
    const std::string file = ReadBytes(save.dir + "/state.db");
    const std::set<std::string> names = Names(save.dir);
    const bool shown = GetParam().progressShown;
    std::string whyNot;
    const std::string failure = test::RunAsOtherUser(
        [&]() -> std::string {
            Logger log;
            auto store = SqliteStore::Open(save.dir, Captured(log));
            if (shown) {
                if (std::string missing = Missing(*store, Progress()); !missing.empty()) return missing;
            }
            if (log.Lines().size() != 1) return "expected one line, got " + std::to_string(log.Lines().size());
            if (log.Lines()[0].find("progress will not be saved") == std::string::npos) return log.Lines()[0];
            if (store->SetInt("CreditsTotal", 1)) return "a write that cannot be stored reported success";
            if (store->GetInt("CreditsTotal") != 1) return "the session lost its write";
            return "";
        },
        whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(ReadBytes(save.dir + "/state.db") == file) << "the file changed";
    EXPECT_EQ(Names(save.dir), names);
}

INSTANTIATE_TEST_SUITE_P(Permissions, OtherUserStoreCases,
                         ::testing::Values(OtherUserCase{"FileOfAnotherUser", FileOfRoot, false},
                                           OtherUserCase{"FileReadOnlyForItsOwner", FileReadOnlyForItsOwner, true},
                                           OtherUserCase{"FolderNotWritable", FolderOfRoot, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace racer
