#pragma once
// The saved-state store kept in one SQLite file, "state.db" in the state folder.
//
// One row per key: the key, its type ("int", "float" or "string") and the value. Every
// write is its own transaction, committed in WAL mode with synchronous=FULL, so a write
// that has returned survives the process being killed (and a power cut), and a crash
// never leaves a half-written file. The file and its -wal/-shm companions are private to
// the user (mode 0600).
//
// The file is outside input: a row whose value does not fit its type reads as absent with
// one log line. Two processes may share the file; each read sees the latest commit (the
// game itself keeps one process per folder with a lock, see SaveFolder).
//
// A healthy file is never renamed, truncated or overwritten: only a file that SQLite itself
// reports as not a database or corrupt is moved aside. When the file can be read but not
// written (a full disk, a read-only file, folder or filesystem, a -wal/-shm of another
// user) the store reads it read-only. A write that fails returns false with one log line,
// and the value is kept in memory over the file, so the session still sees it.
#include "platform/core/Log.h"
#include "platform/store/Store.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace racer {

class SqliteStore final : public Store {
public:
    enum class Access {
        ReadWrite,  ///< the game: creates what is missing, writes
        ReadOnly,   ///< a listing: creates, changes and moves nothing
    };

    /// Opens "<dir>/state.db", creating the folder (mode 0700) and the file (mode 0600) if
    /// needed. A file that SQLite reports as not a database or corrupt (or that fails its
    /// quick check) is renamed to "state.db.corrupt-<unix time>" (never deleted) with one log
    /// line, and the store starts empty. A file that can only be read gives a read-only
    /// store, with one log line. If no file can be used at all (including an empty dir), the
    /// result is an in-memory store whose writes report failure, with one log line saying
    /// progress will not be saved. Never null; the caller owns it. `log` must outlive the
    /// store.
    static std::unique_ptr<Store> Open(const std::string& dir, Logger& log, Access access = Access::ReadWrite);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    /// The database file this store reads and writes.
    const std::string& Path() const { return path; }
    /// True if the file could only be opened for reading: every write fails.
    bool ReadOnly() const { return readOnly; }

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    using Store::GetFloat;
    using Store::GetInt;
    using Store::GetString;

    bool SetInt(std::string_view key, std::int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    std::string LastWriteFailure() const override { return lastWriteFailure; }

    bool HasKey(std::string_view key) const override;
    std::vector<StoreEntry> Entries() const override;

private:
    struct OpenResult;
    static OpenResult TryOpen(const std::string& path, Logger& log);
    static OpenResult TryOpenReadOnly(const std::string& path, Logger& log);

    SqliteStore(sqlite3* db, std::string path, Logger& log);
    bool PrepareStatements(std::string& error);
    std::optional<StoredValue> Find(std::string_view key) const;
    bool Write(std::string_view key, const StoredValue& value);

    sqlite3* db = nullptr;
    std::string path;
    Logger& log;
    sqlite3_stmt* selectValue = nullptr;
    sqlite3_stmt* upsertValue = nullptr;
    sqlite3_stmt* selectKey = nullptr;
    sqlite3_stmt* selectAll = nullptr;
    bool readOnly = false;
    // Values whose write failed: read in place of the file's until a later write of the key
    // is stored.
    std::map<std::string, StoredValue, std::less<>> unsaved;
    std::string lastWriteFailure;
};

}  // namespace racer
