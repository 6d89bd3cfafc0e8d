/*
 * Takes a JSON file from disk to typed fields: the text is read whole, parsed to one object, and a
 * reader then copies fields out by key. The readers look a key up through Find, which records it
 * as asked for and gives null once an error stands, so a caller can make a run of calls and test
 * Ok() at the end. Finish compares the object with those recorded keys, so it has to come after
 * the last read.
 */
#include "platform/scene/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <fstream>
#include <sstream>

#include "platform/scene/JsonText.h"

namespace racer {

using Json = nlohmann::json;

namespace {

// Six significant digits at most, so 0.25 gives "0.25" and 1000000 gives "1e+06"; the longest such
// text fits well within 32 bytes.
std::string NumberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Range(double low, double high) { return NumberText(low) + ".." + NumberText(high); }

}  // namespace

// Binary mode keeps line endings as stored. An empty file still gives true with empty text, and
// text is untouched when the file cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

std::optional<Json> ParseJsonObject(std::string_view text, std::string& error) {
    Json root;
    // The quick reader takes the files as we write them; nlohmann answers for the rest, and
    // words the errors.
    if (!ParseJsonQuickly(text, root)) {
        try {
            // The assignment replaces whatever half-built value the quick reader left in root.
            root = Json::parse(text.begin(), text.end());
        } catch (const Json::exception& e) {  // a number too large for a double is out_of_range
            error = std::string("malformed JSON: ") + e.what();
            return std::nullopt;
        }
    }
    // Valid JSON such as [1, 2] parses but stops here, so callers can look up keys at once.
    if (!root.is_object()) {
        error = "the file must hold one JSON object";
        return std::nullopt;
    }
    return root;
}

void JsonFieldReader::Number(const char* key, float& out, bool required) {
    const Json* v = Find(key, required);
    if (!v) return;
    if (!v->is_number()) return Fail(Field(key) + " must be a number");
    out = v->get<float>();
    // Tested after narrowing: 1e39 is finite as a double but becomes infinity as a float.
    if (!std::isfinite(out)) Fail(Field(key) + " must be finite");
}

void JsonFieldReader::Number(const char* key, float& out, float low, float high, bool required) {
    const Json* v = Find(key, required);
    if (!v) return;
    if (!v->is_number()) return Fail(Field(key) + " must be a number");
    // Compared as read, so a value too large for a float is reported as written.
    const double d = v->get<double>();
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(d >= low && d <= high)) return Fail(Field(key) + " = " + NumberText(d) + " is outside " + Range(low, high));
    out = static_cast<float>(d);
}

void JsonFieldReader::Integer(const char* key, int& out, bool required) {
    Integer(key, out, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), required);
}

void JsonFieldReader::Integer(const char* key, int& out, int low, int high, bool required) {
    const Json* v = Find(key, required);
    if (!v) return;
    // Goes by the stored type, not the value: 3 passes, while 3.0 and 3e0 are floating and are
    // refused.
    if (!v->is_number_integer()) return Fail(Field(key) + " must be a whole number");
    // Read at full width first: a plain int read would wrap 4294967296 to 0.
    const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max();
    // The 0 is a placeholder that keeps a value above the signed range from wrapping; huge alone
    // then leads to the error.
    const std::int64_t value = huge ? 0 : v->get<std::int64_t>();
    if (huge || value < low || value > high)
        return Fail(Field(key) + " = " + v->dump() + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    out = static_cast<int>(value);
}

void JsonFieldReader::Text(const char* key, std::string& out, bool required) {
    const Json* v = Find(key, required);
    if (!v) return;
    if (!v->is_string()) return Fail(Field(key) + " must be a string");
    out = v->get<std::string>();
}

void JsonFieldReader::Vector(const char* key, Vec3& out, bool required) {
    const Json* v = Find(key, required);
    if (!v) return;
    if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() || !(*v)[2].is_number())
        return Fail(Field(key) + " must be [x, y, z]");
    const double d[3] = {(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>()};
    // Checked as doubles, so the casts below stay within a float's range and out is written whole
    // or not at all.
    for (double c : d)
        if (!(std::fabs(c) <= std::numeric_limits<float>::max())) return Fail(Field(key) + " must be finite numbers");
    out = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

void JsonFieldReader::Vector(const char* key, Vec3& out, float low, float high, bool required) {
    if (!Ok()) return;
    // Read into a copy so that a coordinate out of range leaves out as it was. When the field is
    // absent the copy holds the caller's default, and the range test applies to that as well.
    Vec3 read = out;
    Vector(key, read, required);
    if (!Ok()) return;
    for (int i = 0; i < 3; ++i)
        if (!(read[i] >= low && read[i] <= high))
            return Fail(Field(key) + " = [" + NumberText(read.x) + ", " + NumberText(read.y) + ", " + NumberText(read.z) +
                        "] has a coordinate outside " + Range(low, high));
    out = read;
}

// The index is the position in names: with {"low", "high"}, the text "high" stores 1. An absent
// field keeps out, and a value that is not a string gets the same message as an unknown name.
void JsonFieldReader::Choice(const char* key, int& out, std::initializer_list<const char*> names) {
    const Json* v = Find(key, false);
    if (!v) return;
    int index = 0;
    for (const char* name : names) {
        if (v->is_string() && v->get<std::string>() == name) {
            out = index;
            return;
        }
        ++index;
    }
    std::string list;
    for (const char* name : names) list += (list.empty() ? "" : ", ") + std::string(name);
    Fail(Field(key) + " must be one of " + list);
}

// Null means absent or failed, and Ok() tells the two apart. The pointer leads into the object
// being read and lasts only as long as that does.
const Json* JsonFieldReader::Object(const char* key, bool required) {
    const Json* v = Find(key, required);
    if (v && !v->is_object()) {
        Fail(Field(key) + " must be an object");
        return nullptr;
    }
    return v;
}

const Json* JsonFieldReader::Array(const char* key, bool required) {
    const Json* v = Find(key, required);
    if (v && !v->is_array()) {
        Fail(Field(key) + " must be an array");
        return nullptr;
    }
    return v;
}

void JsonFieldReader::Finish() {
    if (!Ok()) return;
    // Walks the keys in the object's sorted order, so the field reported is the first by name, not
    // by place in the file.
    for (const auto& [key, value] : object.items())
        if (!seen.count(key)) return Fail("unknown field \"" + key + "\"" + where);
}

const Json* JsonFieldReader::Find(const char* key, bool required) {
    if (!Ok()) return nullptr;
    // Recorded before the lookup and before the caller checks the type, so a key counts as known
    // however the read turns out.
    seen.insert(key);
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) Fail("missing field \"" + std::string(key) + "\"" + where);
        return nullptr;
    }
    return &*it;
}

}  // namespace racer
