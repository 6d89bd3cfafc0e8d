#pragma once
// Cuts the texts of JSON objects out of a larger JSON text by key name, so that each one can
// then be read into a record by a reader that takes one whole object at a time. It does not
// parse JSON: it finds the key by a fixed pattern and the end of the object by counting braces
// (braces inside strings count like any others; escapes are not interpreted).
//
// The key patterns, with the handle taken literally (the handles used are plain words):
//   object pattern:  "handle" \s* : \s* {
//   array pattern:   "handle" \s* : \s* [ \s* {
// Matches are searched from the start of the text and do not overlap; each ends at the opening
// brace of the object it names, so a search goes on inside that object.
//
// Results are views into `jsonString`: they stay valid as long as that text does, and cost
// nothing to copy however often the objects nest (an object holding a key of the same name
// appears as a view of the outer object and again of the inner one).
//
// Text that ends before the braces of an object balance, or before a closing bracket ends
// the array, gives no result: such a document was cut short or damaged, and no part of it is
// trusted. Nothing is ever read past the end of the text, and every operation takes time in
// proportion to the text's length.
#include <optional>
#include <string_view>
#include <vector>

namespace racer {

class JsonHelper final {
public:
    JsonHelper() = delete;

    /// The object that is the value of the first occurrence of the key, from its opening brace
    /// to its matching closing brace; nothing if the key does not occur so or the object is
    /// unterminated.
    static std::optional<std::string_view> GetJsonObject(std::string_view jsonString, std::string_view handle);

    /// The objects that are values of every occurrence of the key, in text order (an enclosing
    /// object before the objects nested in it); nothing if there is none or any is
    /// unterminated. Never an empty list.
    static std::optional<std::vector<std::string_view>> GetJsonObjects(std::string_view jsonString,
                                                                       std::string_view handle);

    /// The object elements of the first array that is the value of the key and begins with an
    /// object: the objects that follow the opening bracket, up to the first closing bracket met
    /// between two elements (anything between elements that is neither an opening brace nor a
    /// closing bracket is passed over). Nothing if there is no such array, or if an element or
    /// the array is unterminated. Never an empty list.
    static std::optional<std::vector<std::string_view>> GetJsonObjectArray(std::string_view jsonString,
                                                                           std::string_view handle);
};

/// The key patterns' matcher, public for the tests that hold it against std::regex.
namespace json_key {

/// Where a match was found: its first character (the opening quote) and one past its last
/// (the opening brace it ends with), as a regular-expression search reports them.
struct Match {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/// First match of the object pattern starting at or after `from`.
std::optional<Match> FindObjectKey(std::string_view text, std::string_view handle, std::size_t from = 0);
/// First match of the array pattern starting at or after `from`.
std::optional<Match> FindArrayKey(std::string_view text, std::string_view handle, std::size_t from = 0);

}  // namespace json_key

}  // namespace racer
