#include "platform/store/SqliteStore.h"

#include "platform/store/MemoryStore.h"
#include "platform/store/StateDir.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace racer {

namespace {

constexpr const char* kFileName = "state.db";
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm"};
constexpr mode_t kFileMode = 0600;
// Long enough to ride out another game process's commit, short enough not to hang a scene.
constexpr int kBusyTimeoutMs = 2000;

constexpr std::string_view kIntType = "int";
constexpr std::string_view kFloatType = "float";
constexpr std::string_view kStringType = "string";

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The integrity check's verdict lists every damaged page; the log wants a short line.
std::string OneLine(std::string text) {
    constexpr std::size_t kMaxLength = 160;
    for (char& c : text)
        if (c == '\n') c = ' ';
    if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
    return text;
}

// Resets a cached statement however the function using it leaves.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* statement;
};

bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, the view may die before the step.
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Turns one row's type and value columns into a value, or says what is wrong with them.
std::optional<StoredValue> DecodeValue(sqlite3_stmt* statement, int typeColumn, int valueColumn,
                                       std::string& problem) {
    std::string_view type = ColumnText(statement, typeColumn);
    int storage = sqlite3_column_type(statement, valueColumn);
    if (type == kIntType) {
        if (storage == SQLITE_INTEGER) {
            sqlite3_int64 value = sqlite3_column_int64(statement, valueColumn);
            if (value >= std::numeric_limits<std::int32_t>::min() &&
                value <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(value);
        }
        problem = "a bad int value";
    } else if (type == kFloatType) {
        // SQLite keeps a NaN as NULL; it is what was written, so it reads back as NaN.
        if (storage == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
        if (storage == SQLITE_FLOAT) {
            double value = sqlite3_column_double(statement, valueColumn);
            if (!std::isfinite(value) || std::fabs(value) <= std::numeric_limits<float>::max())
                return static_cast<float>(value);
        }
        problem = "a bad float value";
    } else if (type == kStringType) {
        if (storage == SQLITE_TEXT) return std::string(ColumnText(statement, valueColumn));
        problem = "a bad string value";
    } else {
        problem = "an unknown type";
    }
    return std::nullopt;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Tightens a companion file left by an earlier run with looser permissions. SQLite gives
// the ones it creates the mode of the database file.
void MakePrivate(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0777) != kFileMode)
        chmod(path.c_str(), kFileMode);
}

// A name beside the file that no earlier moved-aside copy uses.
std::string AsidePath(const std::string& path) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string candidate = base;
    for (int n = 1; Exists(candidate) && n < 1000; ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Moves the file and its -wal/-shm aside together: a WAL left beside a fresh database
// would be replayed into it.
bool MoveAside(const std::string& path, const std::string& aside, std::string& error) {
    if (rename(path.c_str(), aside.c_str()) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        std::string from = path + suffix;
        if (rename(from.c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT) {
            error = from + ": " + ErrnoText(errno);
            return false;
        }
    }
    return true;
}

// SQLite's own verdict that the bytes are not a sound database: the only failures for which
// the file is moved aside. Anything else (no room, no permission, a lock, a companion file of
// another user) says nothing against the saved state itself.
bool IsDamage(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return true;
    default:
        return false;
    }
}

// The path as a SQLite URI: only the characters that end or escape a URI path need coding.
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char coded[4];
            std::snprintf(coded, sizeof coded, "%%%02X", static_cast<unsigned char>(c));
            uri += coded;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// True if the -wal beside the file holds commits the file itself does not have yet.
bool HasWalContent(const std::string& path) {
    struct stat info {};
    return lstat((path + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

struct SqliteStore::OpenResult {
    std::unique_ptr<SqliteStore> store;
    bool fileIsBad = false;  // SQLite says the file is not a database or is damaged: move it aside
    std::string reason;
    std::string staleReason;  // read without its -wal: why the -wal could not be read
};

namespace {

// Runs "PRAGMA quick_check"; returns SQLITE_OK, SQLITE_CORRUPT with the verdict, or the
// failure's own code.
int QuickCheck(sqlite3* db, std::string& problem) {
    sqlite3_stmt* check = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (code != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        return code;
    }
    code = sqlite3_step(check);
    std::string verdict = code == SQLITE_ROW ? std::string(ColumnText(check, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(check);
    if (code != SQLITE_ROW) {
        problem = verdict;
        return code;
    }
    if (verdict != "ok") {
        problem = "integrity check: " + OneLine(verdict);
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

}  // namespace

SqliteStore::OpenResult SqliteStore::TryOpen(const std::string& path, Logger& log) {
    OpenResult result;
    // Create the file ourselves so it is born private whatever the umask; close it again
    // before SQLite opens it, as closing any descriptor of a file drops the process's locks.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kFileMode);
    if (fd < 0) {
        result.reason = ErrnoText(errno);
        return result;
    }
    struct stat info {};
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && (info.st_mode & 0777) != kFileMode) fchmod(fd, kFileMode);
    close(fd);
    if (!regular) {
        result.reason = "not a regular file";
        return result;
    }

    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    auto fail = [&](int failedCode, std::string reason) {
        result.fileIsBad = IsDamage(failedCode);
        result.reason = std::move(reason);
        result.store.reset();
        return std::move(result);
    };
    if (code != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return fail(code, reason);
    }
    // From here the store owns the connection and closes it if any step fails.
    result.store.reset(new SqliteStore(db, path, log));
    // SQLite quietly opens a file it may not write for reading only.
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Fixed statements only: nothing of the outside reaches SQL text. The journal mode comes
    // back as a row: a mode that could not be switched (no room for the WAL) is a failure.
    sqlite3_stmt* wal = nullptr;
    code = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &wal, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(wal);
    std::string mode = code == SQLITE_ROW ? std::string(ColumnText(wal, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(wal);
    if (code != SQLITE_ROW) return fail(code, mode);
    if (mode != "wal") return fail(SQLITE_CANTOPEN, "cannot keep a write-ahead log beside it");
    code = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code, sqlite3_errmsg(db));

    std::string problem;
    code = QuickCheck(db, problem);
    if (code != SQLITE_OK) return fail(code, problem);

    code = sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS saved_state ("
                        " key TEXT PRIMARY KEY NOT NULL,"
                        " type TEXT NOT NULL,"
                        " value"  // no declared type: each value keeps the storage class it was bound with
                        ") WITHOUT ROWID",
                        nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code, sqlite3_errmsg(db));
    std::string error;
    if (!result.store->PrepareStatements(error)) return fail(sqlite3_errcode(db), error);

    for (const char* suffix : kCompanionSuffixes) MakePrivate(path + suffix);
    return result;
}

SqliteStore::OpenResult SqliteStore::TryOpenReadOnly(const std::string& path, Logger& log) {
    OpenResult result;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.reason = lstat(path.c_str(), &info) != 0 ? ErrnoText(errno) : "not a regular file";
        return result;
    }
    // Without commits in a -wal the file holds everything: read it as unchanging, which
    // creates no -wal or -shm beside it. Otherwise read through the -wal, and if that cannot
    // be opened (another user's) read the file alone, which may miss the latest commits.
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW;
    auto open = [&](const char* query, std::string& reason) -> sqlite3* {
        sqlite3* db = nullptr;
        int code = sqlite3_open_v2(FileUri(path, query).c_str(), &db, flags, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            std::string problem;
            code = QuickCheck(db, problem);
            if (code == SQLITE_OK) return db;
            reason = problem;
        } else {
            reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        }
        sqlite3_close(db);
        return nullptr;
    };
    sqlite3* db = nullptr;
    if (HasWalContent(path)) {
        db = open("mode=ro", result.reason);
        if (!db) {
            result.staleReason = result.reason;
            db = open("immutable=1", result.reason);
        }
    } else {
        db = open("immutable=1", result.reason);
    }
    if (!db) return result;
    result.store.reset(new SqliteStore(db, path, log));
    result.store->readOnly = true;
    std::string error;
    if (!result.store->PrepareStatements(error)) {
        result.reason = error;
        result.store.reset();
    }
    return result;
}

std::unique_ptr<Store> SqliteStore::Open(const std::string& dir, Logger& log, Access access) {
    const std::string unsaved = "; progress will not be saved";
    auto memory = [&](std::string line, std::string reason) -> std::unique_ptr<Store> {
        log.Info(line + unsaved);
        return std::make_unique<MemoryStore>(MemoryStore::Unsaved(std::move(reason)));
    };
    if (dir.empty()) return memory("saved state: no folder for the saved state", "no folder for the saved state");
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += kFileName;

    if (access == Access::ReadOnly) {
        OpenResult read = TryOpenReadOnly(path, log);
        if (!read.store) return memory("saved state: cannot read " + path + " (" + read.reason + ")", read.reason);
        if (!read.staleReason.empty())
            log.Info("saved state: cannot read the -wal of " + path + " (" + read.staleReason +
                     "); the latest progress may be missing");
        return std::move(read.store);
    }

    std::string error;
    if (!MakeStateFolder(dir, error))
        return memory("saved state: cannot create folder " + dir + " (" + error + ")", "cannot create folder " + dir);

    OpenResult first = TryOpen(path, log);
    if (first.store) return std::move(first.store);
    if (!first.fileIsBad) {
        // A healthy file that cannot be written: show its progress, touch nothing.
        OpenResult read = TryOpenReadOnly(path, log);
        if (!read.store)
            return memory("saved state: cannot open " + path + " (" + first.reason + ")", first.reason);
        std::string line = "saved state: cannot write " + path + " (" + first.reason + "); reading it read-only";
        if (!read.staleReason.empty())
            line += ", without its -wal (" + read.staleReason + ") so the latest progress may be missing";
        log.Info(line + unsaved);
        read.store->lastWriteFailure = first.reason;
        return std::move(read.store);
    }

    std::string aside = AsidePath(path);
    if (!MoveAside(path, aside, error))
        return memory("saved state: " + path + " cannot be read (" + first.reason + ") nor moved aside (" + error + ")",
                      first.reason);
    OpenResult second = TryOpen(path, log);
    if (!second.store)
        return memory("saved state: " + path + " cannot be read (" + first.reason + "); moved it to " + aside +
                          " but cannot open a new one (" + second.reason + ")",
                      second.reason);
    log.Info("saved state: " + path + " cannot be read (" + first.reason + "); moved it to " + aside +
             " and starting empty");
    return std::move(second.store);
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, Logger& log) : db(db), path(std::move(path)), log(log) {}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* statement : {selectValue, upsertValue, selectKey, selectAll}) sqlite3_finalize(statement);
    // The last connection to close checkpoints the WAL into the file and removes it.
    sqlite3_close(db);
}

bool SqliteStore::PrepareStatements(std::string& error) {
    struct Wanted {
        sqlite3_stmt** statement;
        const char* sql;
    };
    const Wanted wanted[] = {
        {&selectValue, "SELECT type, value FROM saved_state WHERE key = ?1"},
        {&upsertValue, "INSERT INTO saved_state (key, type, value) VALUES (?1, ?2, ?3)"
                       " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&selectKey, "SELECT 1 FROM saved_state WHERE key = ?1"},
        {&selectAll, "SELECT key, type, value FROM saved_state ORDER BY key"},
    };
    for (const Wanted& w : wanted) {
        // Persistent: these live as long as the store and are stepped again and again.
        if (sqlite3_prepare_v3(db, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

std::optional<StoredValue> SqliteStore::Find(std::string_view key) const {
    if (auto it = unsaved.find(key); it != unsaved.end()) return it->second;
    StatementUse use(selectValue);
    if (!BindText(selectValue, 1, key)) {
        log.Info("saved state: cannot read key " + Quoted(key) + " from " + path + " (" + sqlite3_errmsg(db) + ")");
        return std::nullopt;
    }
    int code = sqlite3_step(selectValue);
    if (code == SQLITE_DONE) return std::nullopt;
    if (code != SQLITE_ROW) {
        log.Info("saved state: cannot read key " + Quoted(key) + " from " + path + " (" + sqlite3_errmsg(db) + ")");
        return std::nullopt;
    }
    std::string problem;
    std::optional<StoredValue> value = DecodeValue(selectValue, 0, 1, problem);
    if (!value)
        log.Info("saved state: key " + Quoted(key) + " in " + path + " holds " + problem + "; reading the default");
    return value;
}

// A key stored under another type than the one asked for reads as absent, so each getter
// returns the caller's default for it; only a value of the asked type is ever returned.
std::int32_t SqliteStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    std::optional<StoredValue> value = Find(key);
    const auto* found = value ? std::get_if<std::int32_t>(&*value) : nullptr;
    return found ? *found : defaultValue;
}

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
    std::optional<StoredValue> value = Find(key);
    const auto* found = value ? std::get_if<float>(&*value) : nullptr;
    return found ? *found : defaultValue;
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::optional<StoredValue> value = Find(key);
    auto* found = value ? std::get_if<std::string>(&*value) : nullptr;
    return found ? std::move(*found) : std::string(defaultValue);
}

bool SqliteStore::SetInt(std::string_view key, std::int32_t value) { return Write(key, value); }
bool SqliteStore::SetFloat(std::string_view key, float value) { return Write(key, value); }
bool SqliteStore::SetString(std::string_view key, std::string_view value) { return Write(key, std::string(value)); }

bool SqliteStore::Write(std::string_view key, const StoredValue& value) {
    std::string failure;
    {
        StatementUse use(upsertValue);
        bool bound = BindText(upsertValue, 1, key) && BindText(upsertValue, 2, StoredTypeName(value));
        if (bound) {
            if (const auto* i = std::get_if<std::int32_t>(&value))
                bound = sqlite3_bind_int64(upsertValue, 3, *i) == SQLITE_OK;
            else if (const auto* f = std::get_if<float>(&value))
                bound = sqlite3_bind_double(upsertValue, 3, *f) == SQLITE_OK;  // every float is exact as a double
            else
                bound = BindText(upsertValue, 3, std::get<std::string>(value));
        }
        // Autocommit: the statement is its own transaction, synced to disk before step returns.
        if (bound && sqlite3_step(upsertValue) == SQLITE_DONE) {
            if (auto it = unsaved.find(key); it != unsaved.end()) unsaved.erase(it);
            return true;
        }
        failure = readOnly ? "the saved state is open read-only" : sqlite3_errmsg(db);
    }
    log.Info("saved state: cannot write key " + Quoted(key) + " to " + path + " (" + failure +
             "); keeping it for this session only");
    lastWriteFailure = failure;
    unsaved.insert_or_assign(std::string(key), value);
    return false;
}

bool SqliteStore::HasKey(std::string_view key) const {
    if (unsaved.find(key) != unsaved.end()) return true;
    StatementUse use(selectKey);
    if (!BindText(selectKey, 1, key)) return false;
    int code = sqlite3_step(selectKey);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        log.Info("saved state: cannot read key " + Quoted(key) + " from " + path + " (" + sqlite3_errmsg(db) + ")");
    return code == SQLITE_ROW;
}

std::vector<StoreEntry> SqliteStore::Entries() const {
    std::vector<StoreEntry> entries;
    StatementUse use(selectAll);
    int code;
    while ((code = sqlite3_step(selectAll)) == SQLITE_ROW) {
        std::string key(ColumnText(selectAll, 0));
        std::string problem;
        if (std::optional<StoredValue> value = DecodeValue(selectAll, 1, 2, problem))
            entries.push_back({std::move(key), std::move(*value)});
        else
            log.Info("saved state: key " + Quoted(key) + " in " + path + " holds " + problem + "; leaving it out");
    }
    if (code != SQLITE_DONE) log.Info("saved state: cannot list " + path + " (" + sqlite3_errmsg(db) + ")");
    if (unsaved.empty()) return entries;
    // The session's unsaved values stand over the file's, in the same key order.
    std::vector<StoreEntry> merged;
    merged.reserve(entries.size() + unsaved.size());
    auto row = entries.begin();
    for (const auto& [key, value] : unsaved) {
        while (row != entries.end() && row->key < key) merged.push_back(std::move(*row++));
        if (row != entries.end() && row->key == key) ++row;
        merged.push_back({key, value});
    }
    while (row != entries.end()) merged.push_back(std::move(*row++));
    return merged;
}

}  // namespace racer
