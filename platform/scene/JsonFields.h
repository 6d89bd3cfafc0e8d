#pragma once
// Reading the game's own JSON data files (circuits, cars): the text of a file, one JSON object
// from it, and a reader that takes that object's fields into a record with one clear line for
// the first problem. Unknown fields are errors, so a misspelt figure cannot be silently ignored.
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace racer {

/// The whole file; false if it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text);

/// The text as one JSON object; nothing and `error` ("malformed JSON: ...", or "the file must
/// hold one JSON object") otherwise.
std::optional<nlohmann::json> ParseJsonObject(std::string_view text, std::string& error);

/// Reads the fields of one JSON object into a record. The first problem wins: later calls do
/// nothing, and Finish() reports any field nobody asked for. `where` (" in wheels", say) is
/// added to every message; `error` must be empty to begin with.
class JsonFieldReader {
public:
    JsonFieldReader(const nlohmann::json& object, std::string where, std::string& error)
        : object(object), where(std::move(where)), error(error) {}

    bool Ok() const { return error.empty(); }

    /// A finite number.
    void Number(const char* key, float& out, bool required = false);
    /// A number in low..high; outside it is one line naming the field and the range.
    void Number(const char* key, float& out, float low, float high, bool required = false);
    /// A whole number that fits an int.
    void Integer(const char* key, int& out, bool required = false);
    /// A whole number in low..high.
    void Integer(const char* key, int& out, int low, int high, bool required = false);
    void Text(const char* key, std::string& out, bool required = false);
    /// [x, y, z] of finite numbers.
    void Vector(const char* key, Vec3& out, bool required = false);
    /// [x, y, z], each in low..high.
    void Vector(const char* key, Vec3& out, float low, float high, bool required = false);
    /// Picks one of the names; stores its index.
    void Choice(const char* key, int& out, std::initializer_list<const char*> names);
    /// A nested object, or null when absent (an error if required).
    const nlohmann::json* Object(const char* key, bool required = false);
    /// An array, or null when absent (an error if required).
    const nlohmann::json* Array(const char* key, bool required = false);
    /// A field of any content that is read elsewhere or not at all (a comment).
    void Allow(const char* key) { seen.insert(key); }
    void Check(bool condition, const std::string& problem) {
        if (Ok() && !condition) Fail(problem + where);
    }
    /// Reports the first field that nothing asked for.
    void Finish();

private:
    const nlohmann::json* Find(const char* key, bool required);
    void Fail(const std::string& problem) {
        if (Ok()) error = problem;
    }
    std::string Field(const char* key) const { return "field \"" + std::string(key) + "\"" + where; }

    const nlohmann::json& object;
    std::string where;
    std::string& error;
    std::set<std::string> seen;
};

}  // namespace racer
