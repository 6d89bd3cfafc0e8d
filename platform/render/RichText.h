#pragma once
// Inline markup of the game's labels: "<color=#FFD900>Pos:</color> 3" draws "Pos:" in
// FFD900 and the rest in the label's own colour. Parsing needs no GL, so the UI layer
// and the tests can use it on their own.
#include <glm/vec4.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

/// One stretch of visible text drawn in one colour. `text` points into the string that
/// was parsed: it is valid only while that string is alive and unchanged.
struct RichTextRun {
    std::string_view text;
    glm::vec4 color{1.0f};  ///< RGBA, 0..1
};

/// Splits `markup` into runs of visible text with their colours, appending to `runs`
/// (cleared first; reuse the vector across frames so a steady label allocates nothing).
///
/// Rules:
/// - `<color=VALUE>` starts a colour, `</color>` returns to the colour before it; colours
///   nest. VALUE is #RGB, #RGBA, #RRGGBB, #RRGGBBAA or a name (red, green, blue, white,
///   black, yellow, cyan, magenta, grey/gray, orange, purple, brown, lightblue, darkblue,
///   lime, olive, navy, maroon, teal, silver, aqua, fuchsia, clear), optionally in quotes,
///   case-insensitive. An unreadable VALUE keeps the current colour (its `</color>` still
///   pairs with it).
/// - A colour left open lasts to the end of the text; a `</color>` with nothing open is
///   dropped.
/// - Any other tag (`<b>`, `</i>`, `<size=30>`, ...) is dropped without effect.
/// - A tag is `<`, an optional `/`, a name that starts with a letter, an optional
///   `=value` without `<` or `>`, and `>`. Anything else ("a < b", "<3", "<>") is text.
/// - Empty runs are not emitted.
/// `baseColor` is the label's own colour, used outside every colour tag.
void ParseRichText(std::string_view markup, glm::vec4 baseColor, std::vector<RichTextRun>& runs);

/// Convenience form of ParseRichText that returns a new vector.
std::vector<RichTextRun> ParseRichText(std::string_view markup, glm::vec4 baseColor);

/// The visible text of `markup` with every tag removed (for measuring and logs).
std::string StripRichText(std::string_view markup);

/// Reads a colour value as used in colour tags (see ParseRichText); nullopt if unreadable.
std::optional<glm::vec4> ParseColorValue(std::string_view value);

}  // namespace racer
