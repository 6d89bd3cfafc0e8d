#pragma once
// A quick reader for the game's own JSON data files. nlohmann's lexer reads a character at a
// time through several layers; the scene, car and circuit files a race loads (some 45 KB) took
// about half a millisecond of the start-up that way. This reader takes the plain JSON those
// files are written in (ASCII text, the simple escapes) and builds the very same values:
// objects, arrays, strings, booleans, null, and numbers typed as nlohmann types them (unsigned
// for a whole number of zero or more, signed below zero, floating with a fraction or an exponent
// or too large for 64 bits, rounded as strtod rounds). For anything else (other bytes, \u
// escapes, a comment, a malformed text, nesting deeper than kMaxDepth) it answers false and the
// caller asks nlohmann, whose answer, and error text, then stands.
#include <string_view>

#include <nlohmann/json.hpp>

namespace racer {

/// Arrays and objects nested deeper than this are left to nlohmann (which does not recurse).
inline constexpr int kQuickJsonMaxDepth = 200;

/// One JSON value, the whole text, into `out`; false (out unspecified) when the text is not one
/// that this reader takes on.
bool ParseJsonQuickly(std::string_view text, nlohmann::json& out);

}  // namespace racer
