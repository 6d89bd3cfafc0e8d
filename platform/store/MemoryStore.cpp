/*
 * Keeps saved values in an ordered map of typed variants. The setters all go through Set, while
 * the typed getters go through Find and fall back to the caller's default. A store made by Unsaved
 * reads the same way, but its setters return false.
 */
#include "platform/store/MemoryStore.h"

namespace racer {

namespace {

// A value of another type than the one asked for reads as absent: the caller's default.
template <typename T>
const T* Find(const std::map<std::string, StoredValue, std::less<>>& values, std::string_view key) {
    auto it = values.find(key);
    // The pointer aims into the map, so the getters copy the value out before returning.
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

std::int32_t MemoryStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto* value = Find<std::int32_t>(values, key);
    return value ? *value : defaultValue;
}

float MemoryStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = Find<float>(values, key);
    return value ? *value : defaultValue;
}

std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* value = Find<std::string>(values, key);
    return value ? *value : std::string(defaultValue);
}

MemoryStore MemoryStore::Unsaved(std::string reason) {
    MemoryStore store;
    store.unsavedReason = std::move(reason);
    store.writesFail = true;
    return store;
}

bool MemoryStore::SetInt(std::string_view key, std::int32_t value) { return Set(key, value); }
bool MemoryStore::SetFloat(std::string_view key, float value) { return Set(key, value); }
bool MemoryStore::SetString(std::string_view key, std::string_view value) { return Set(key, std::string(value)); }

bool MemoryStore::Set(std::string_view key, StoredValue value) {
    auto it = values.find(key);
    // Only a new key is copied into a string; an existing entry is overwritten, type included.
    // After SetInt and then SetFloat on one key, GetInt gives its default.
    if (it == values.end()) values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    return !writesFail;
}

bool MemoryStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

std::vector<StoreEntry> MemoryStore::Entries() const {
    std::vector<StoreEntry> entries;
    entries.reserve(values.size());
    // Walking the map yields the entries already sorted by key.
    for (const auto& [key, value] : values) entries.push_back({key, value});
    return entries;
}

}  // namespace racer
