/*
 * Parses JSON text by recursive descent, straight from the caller's buffer into nlohmann values.
 * Document starts Value on the first character, Value picks the reader for that kind, and Object
 * and Array call Value again for their contents. The readers share one cursor that moves forward
 * only, and a false from any of them passes straight up and ends the attempt. There is no error
 * text and no clean-up of the partial result, so a caller must discard it and parse again by other
 * means.
 */
#include "platform/scene/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace racer {

namespace {

using Json = nlohmann::json;

// Keeps at <= end throughout: the cursor is compared with end before it is read, since a
// string_view need not end in a zero byte.
class QuickReader {
public:
    // The text is not copied and must outlive the reader.
    explicit QuickReader(std::string_view text) : at(text.data()), end(text.data() + text.size()) {}

    bool Document(Json& out) {
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        // Anything left after the value refuses the whole text, so "{} x" is false.
        return at == end;
    }

private:
    // These four are all the white space JSON has; a byte order mark is not skipped and so makes
    // Value fail.
    void SkipSpace() {
        while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    }

    bool Literal(std::string_view word) {
        // The length is compared first so that a text ending in "tr" is not read past its end.
        if (static_cast<std::size_t>(end - at) < word.size() || std::string_view(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }

    // Expects white space already skipped. Containers go in one level deeper, so the outermost has
    // depth 1 and the 201st nested one is refused.
    bool Value(Json& out, int depth) {
        if (at == end) return false;
        switch (*at) {
            case '{': return Object(out, depth + 1);
            case '[': return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                // Set before the word is checked, which is harmless because out means nothing
                // after a false.
                out = true;
                return Literal("true");
            case 'f':
                out = false;
                return Literal("false");
            case 'n':
                out = nullptr;
                return Literal("null");
            // Stray characters land here too and fail at Number's first digit test.
            default: return Number(out);
        }
    }

    /// Steps over `c` if it is next.
    bool Take(char c) {
        if (at == end || *at != c) return false;
        ++at;
        return true;
    }

    bool Object(Json& out, int depth) {
        if (depth > kQuickJsonMaxDepth) return false;
        ++at;  // '{'
        out = Json::object();
        Json::object_t& object = *out.get_ptr<Json::object_t*>();
        SkipSpace();
        // The empty object is settled before the loop, where a key must follow. That is also what
        // refuses a trailing comma, as in {"a":1,}.
        if (Take('}')) return true;
        std::string key;
        do {
            SkipSpace();
            if (at == end || *at != '"' || !String(key)) return false;
            SkipSpace();
            if (!Take(':')) return false;
            SkipSpace();
            // A repeated key keeps its last value, as nlohmann does.
            if (!Value(object[key], depth)) return false;
            SkipSpace();
        } while (Take(','));
        return Take('}');
    }

    bool Array(Json& out, int depth) {
        if (depth > kQuickJsonMaxDepth) return false;
        ++at;  // '['
        out = Json::array();
        Json::array_t& array = *out.get_ptr<Json::array_t*>();
        SkipSpace();
        if (Take(']')) return true;
        do {
            SkipSpace();
            // The new element is filled in place. The reference holds because the array does not
            // grow again until this Value has returned.
            if (!Value(array.emplace_back(), depth)) return false;
            SkipSpace();
        } while (Take(','));
        return Take(']');
    }

    /// At the opening quote. Printable ASCII and the simple escapes only.
    bool String(std::string& out) {
        ++at;
        out.clear();
        // Start of the stretch not yet copied. Plain characters are only stepped over and then
        // appended in one go at a quote or a backslash: a\nb appends "a", then the newline, then
        // "b".
        const char* run = at;
        for (;;) {
            if (at == end) return false;
            // Unsigned, so that bytes from 0x80 up do not compare as negative where char is
            // signed.
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c == '"') {
                out.append(run, at);
                ++at;
                return true;
            }
            // Raw control characters are not valid in a JSON string, and bytes beyond ASCII would
            // need their UTF-8 checked.
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') {
                ++at;
                continue;
            }
            out.append(run, at);
            if (++at == end) return false;
            switch (*at) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return false;  // \u and anything unknown
            }
            run = ++at;
        }
    }

    // Independent of the locale and good for negative char values, unlike std::isdigit.
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    /// JSON's grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    bool Number(Json& out) {
        const char* first = at;
        const bool negative = at != end && *at == '-';
        if (negative) ++at;
        if (at == end || !Digit(*at)) return false;
        // A leading zero stands alone: of "012" only the 0 is taken, and the caller then meets 1
        // where a comma or a bracket should be.
        if (*at == '0') {
            ++at;
        } else {
            while (at != end && Digit(*at)) ++at;
        }
        // Decides the stored type: 5 becomes unsigned and -5 signed, while 5.0 and 5e0 become
        // floating.
        bool whole = true;
        if (at != end && *at == '.') {
            whole = false;
            ++at;
            // from_chars would accept "1.", which JSON does not, so the grammar is checked before
            // any conversion.
            if (at == end || !Digit(*at)) return false;
            while (at != end && Digit(*at)) ++at;
        }
        if (at != end && (*at == 'e' || *at == 'E')) {
            whole = false;
            ++at;
            if (at != end && (*at == '+' || *at == '-')) ++at;
            if (at == end || !Digit(*at)) return false;
            while (at != end && Digit(*at)) ++at;
        }
        if (whole) {
            // Whole numbers that do not fit 64 bits are read as floating, as nlohmann reads them.
            if (negative) {
                std::int64_t v = 0;
                const auto r = std::from_chars(first, at, v);
                if (r.ec == std::errc() && r.ptr == at) {
                    out = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                const auto r = std::from_chars(first, at, v);
                // 18446744073709551615 still fits; one more is out of range and goes on to the
                // floating read below.
                if (r.ec == std::errc() && r.ptr == at) {
                    out = v;
                    return true;
                }
            }
        }
        // Correctly rounded, like strtod in the C locale; out of range is nlohmann's error.
        double v = 0;
        const auto r = std::from_chars(first, at, v);
        if (r.ec != std::errc() || r.ptr != at || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // The next character to read; end is one past the last.
    const char* at;
    const char* end;
};

}  // namespace

bool ParseJsonQuickly(std::string_view text, Json& out) { return QuickReader(text).Document(out); }

}  // namespace racer
