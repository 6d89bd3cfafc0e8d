#pragma once
// The saved-state store: one 32-bit int, 32-bit float or string per key, kept between
// runs. Reads name a default or fall back to 0, 0.0f or "" for an absent key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace racer {

/// One stored value as listed by Entries(): exactly one of int, float, string.
using StoredValue = std::variant<std::int32_t, float, std::string>;

/// "int", "float" or "string": the value's type as the key listing prints it.
inline std::string_view StoredTypeName(const StoredValue& value) {
    switch (value.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "string";
    }
}

struct StoreEntry {
    std::string key;
    StoredValue value;
};

/// The interface game code reads and writes through. A write that returns true is durable
/// (no save call exists); one that returns false was not stored (a full disk, a read-only
/// file) but the value still reads back for the life of the store, so the session goes on
/// with it. A key stored under one type and read as another reads as absent, so the
/// caller's default applies.
class Store {
public:
    virtual ~Store() = default;

    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    std::int32_t GetInt(std::string_view key) const { return GetInt(key, 0); }
    float GetFloat(std::string_view key) const { return GetFloat(key, 0.0f); }
    std::string GetString(std::string_view key) const { return GetString(key, ""); }

    virtual bool SetInt(std::string_view key, std::int32_t value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    /// Why the last write that returned false was not stored; empty if none failed.
    virtual std::string LastWriteFailure() const = 0;

    /// True if the key holds a value of any type.
    virtual bool HasKey(std::string_view key) const = 0;
    /// Every stored key with its value, sorted by key.
    virtual std::vector<StoreEntry> Entries() const = 0;
};

}  // namespace racer
