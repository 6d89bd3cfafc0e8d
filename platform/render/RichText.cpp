/*
 * Splits label markup into coloured runs in one pass from left to right. ParseRichText stops at
 * each '<' and asks ReadTag whether a whole tag starts there: a tag ends the run before it and is
 * skipped, while anything else stays in the text. Colour tags push and pop a small stack whose top
 * colours the next run, with ParseColorValue reading the value. StripRichText joins the runs of
 * that same parse, so measured text and drawn text agree on what is a tag.
 */
#include "platform/render/RichText.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace racer {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which bytes above 127 in
        // UTF-8 text become where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};

// The names labels written for the usual game-engine markup expect.
constexpr std::array<NamedColor, 24> kNamedColors{{
    {"aqua", 0x00FFFFFF},      {"black", 0x000000FF},     {"blue", 0x0000FFFF},
    {"brown", 0xA52A2AFF},     {"clear", 0x00000000},     {"cyan", 0x00FFFFFF},
    {"darkblue", 0x0000A0FF},  {"fuchsia", 0xFF00FFFF},   {"gray", 0x808080FF},
    {"green", 0x008000FF},     {"grey", 0x808080FF},      {"lightblue", 0xADD8E6FF},
    {"lime", 0x00FF00FF},      {"magenta", 0xFF00FFFF},   {"maroon", 0x800000FF},
    {"navy", 0x000080FF},      {"olive", 0x808000FF},     {"orange", 0xFFA500FF},
    {"purple", 0x800080FF},    {"red", 0xFF0000FF},       {"silver", 0xC0C0C0FF},
    {"teal", 0x008080FF},      {"white", 0xFFFFFFFF},     {"yellow", 0xFFFF00FF},
}};

// Red sits in the top byte and alpha in the lowest, so 0xFF8000FF becomes roughly (1, 0.5, 0, 1).
glm::vec4 FromRgba(uint32_t rgba) {
    return glm::vec4(static_cast<float>((rgba >> 24) & 0xFF), static_cast<float>((rgba >> 16) & 0xFF),
                     static_cast<float>((rgba >> 8) & 0xFF), static_cast<float>(rgba & 0xFF)) /
           255.0f;
}

// A tag found at some '<': its extent and what it says.
struct Tag {
    size_t length = 0;  // from '<' to '>' inclusive
    bool closing = false;
    std::string_view name;
    std::string_view value;  // after '=', empty if none
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// Reads a tag starting at text[0] == '<'; nullopt if what follows is plain text.
std::optional<Tag> ReadTag(std::string_view text) {
    Tag tag;
    size_t i = 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    if (i >= text.size() || !IsNameStart(text[i])) return std::nullopt;
    const size_t nameStart = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    tag.name = text.substr(nameStart, i - nameStart);
    if (i < text.size() && text[i] == '=') {
        const size_t valueStart = ++i;
        while (i < text.size() && text[i] != '>' && text[i] != '<') ++i;
        tag.value = text.substr(valueStart, i - valueStart);
    }
    // The value scan also stops at '<', so in "<color=<b>" the first '<' fails here and stays as
    // text, and the caller then finds "<b>" as a tag of its own.
    if (i >= text.size() || text[i] != '>') return std::nullopt;
    tag.length = i + 1;
    return tag;
}

}  // namespace

std::optional<glm::vec4> ParseColorValue(std::string_view value) {
    // Trim spaces and one pair of quotes: <color="red"> and <color = #fff > both occur.
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    if (value.empty()) return std::nullopt;

    if (value.front() == '#') {
        const std::string_view hex = value.substr(1);
        // Every digit is checked before any is used, because HexDigit's -1 cast to unsigned would
        // set all bits of the result.
        for (char c : hex) {
            if (HexDigit(c) < 0) return std::nullopt;
        }
        uint32_t rgba = 0;
        switch (hex.size()) {
            case 3:
            case 4: {
                // Short forms repeat each digit: #F80 is #FF8800.
                for (char c : hex) rgba = (rgba << 8) | static_cast<uint32_t>(HexDigit(c) * 17);
                // Without an alpha digit the colour is opaque. Multiplying by 17 doubles a digit
                // (8 becomes 0x88), so #F80 gives 0xFF8800 and then 0xFF8800FF.
                if (hex.size() == 3) rgba = (rgba << 8) | 0xFF;
                break;
            }
            case 6:
            case 8: {
                for (char c : hex) rgba = (rgba << 4) | static_cast<uint32_t>(HexDigit(c));
                if (hex.size() == 6) rgba = (rgba << 8) | 0xFF;
                break;
            }
            default:
                return std::nullopt;
        }
        return FromRgba(rgba);
    }
    for (const NamedColor& named : kNamedColors) {
        if (EqualsIgnoreCase(value, named.name)) return FromRgba(named.rgba);
    }
    return std::nullopt;
}

void ParseRichText(std::string_view markup, glm::vec4 baseColor, std::vector<RichTextRun>& runs) {
    runs.clear();
    // A fixed stack keeps the parse allocation-free; nesting deeper than this keeps the
    // deepest stored colour, and the depth counter still pairs every </color>.
    constexpr size_t kMaxDepth = 16;
    std::array<glm::vec4, kMaxDepth + 1> stack{};
    stack[0] = baseColor;
    size_t depth = 0;
    // Slot 0 holds the base colour and slots 1 to 16 the nested ones. At depth 20 this still reads
    // slot 16, so the index stays inside the array.
    auto current = [&]() { return stack[depth < kMaxDepth ? depth : kMaxDepth]; };

    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end > runStart) runs.push_back({markup.substr(runStart, end - runStart), current()});
    };

    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            ++i;
            continue;
        }
        const std::optional<Tag> tag = ReadTag(markup.substr(i));
        if (!tag) {
            // A '<' that opens no tag is stepped over without moving runStart, so it remains part
            // of the current run.
            ++i;
            continue;
        }
        // The flush must come before the tag changes depth, since the text before the tag still
        // belongs to the old colour.
        flush(i);
        if (EqualsIgnoreCase(tag->name, "color")) {
            if (tag->closing) {
                if (depth > 0) --depth;
            } else {
                // The fallback colour is read before depth grows; afterwards current() would
                // return a slot not yet written for this level. A tag with an unreadable value
                // thus pushes a copy of the current colour.
                const glm::vec4 color = ParseColorValue(tag->value).value_or(current());
                ++depth;
                if (depth <= kMaxDepth) stack[depth] = color;
            }
        }
        i += tag->length;
        runStart = i;
    }
    flush(markup.size());
}

std::vector<RichTextRun> ParseRichText(std::string_view markup, glm::vec4 baseColor) {
    std::vector<RichTextRun> runs;
    ParseRichText(markup, baseColor, runs);
    return runs;
}

std::string StripRichText(std::string_view markup) {
    std::vector<RichTextRun> runs;
    // The colour passed here has no effect on the result, as just the texts are joined.
    ParseRichText(markup, glm::vec4(1.0f), runs);
    std::string text;
    for (const RichTextRun& run : runs) text.append(run.text);
    return text;
}

}  // namespace racer
