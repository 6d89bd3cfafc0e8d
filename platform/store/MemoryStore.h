#pragma once
// A saved-state store that lives only as long as the object: for unit tests, and the
// fallback when the saved-state file can be neither opened nor read (then made with
// `Unsaved`, so every write reports that nothing was stored).
#include "platform/store/Store.h"

#include <functional>
#include <map>

namespace racer {

class MemoryStore final : public Store {
public:
    MemoryStore() = default;
    /// A stand-in for a saved state that cannot be used: values are kept for the session,
    /// but every write returns false with `reason`.
    static MemoryStore Unsaved(std::string reason);

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    using Store::GetFloat;
    using Store::GetInt;
    using Store::GetString;

    bool SetInt(std::string_view key, std::int32_t value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    std::string LastWriteFailure() const override { return writesFail ? unsavedReason : std::string(); }

    bool HasKey(std::string_view key) const override;
    std::vector<StoreEntry> Entries() const override;

private:
    bool Set(std::string_view key, StoredValue value);

    // std::less<> lets string_view keys find entries without a copy; std::string's
    // ordering compares bytes as unsigned, the same order SQLite's BINARY collation gives.
    std::map<std::string, StoredValue, std::less<>> values;
    std::string unsavedReason;
    bool writesFail = false;
};

}  // namespace racer
