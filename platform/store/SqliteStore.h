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
// one log line. Two processes may share the file; each read sees the latest commit.
// Known limitation: a failed write (disk full) is only logged; the caller cannot tell.
#include "platform/core/Log.h"
#include "platform/store/Store.h"

#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace racer {

class SqliteStore final : public Store {
public:
    /// Opens "<dir>/state.db", creating the folder (mode 0700) and the file (mode 0600) if
    /// needed. A file that cannot be opened or fails its integrity check is renamed to
    /// "state.db.corrupt-<unix time>" (never deleted) with one log line, and the store
    /// starts empty. If no file can be used at all (including an empty dir), the result is
    /// an in-memory store, with one log line. Never null; the caller owns it. `log` must
    /// outlive the store.
    static std::unique_ptr<Store> Open(const std::string& dir, Logger& log);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    /// The database file this store reads and writes.
    const std::string& Path() const { return path; }

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    using Store::GetFloat;
    using Store::GetInt;
    using Store::GetString;

    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;

    bool HasKey(std::string_view key) const override;
    std::vector<StoreEntry> Entries() const override;

private:
    struct OpenResult;
    static OpenResult TryOpen(const std::string& path, Logger& log);

    SqliteStore(sqlite3* db, std::string path, Logger& log);
    bool PrepareStatements(std::string& error);
    std::optional<StoredValue> Find(std::string_view key) const;
    void Write(std::string_view key, const StoredValue& value);

    sqlite3* db = nullptr;
    std::string path;
    Logger& log;
    sqlite3_stmt* selectValue = nullptr;
    sqlite3_stmt* upsertValue = nullptr;
    sqlite3_stmt* selectKey = nullptr;
    sqlite3_stmt* selectAll = nullptr;
};

}  // namespace racer
