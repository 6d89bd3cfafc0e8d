#pragma once
// A TrueType font (stb_truetype) with one glyph atlas baked per pixel size, and the text
// layout that the 2D overlay draws with. All of this is CPU work: the overlay uploads the
// atlases as textures, and tests measure and lay out text without GL.
#include "platform/render/RichText.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

class Logger;

/// Horizontal placement of each line of text relative to the layout origin.
enum class TextAlign { Left, Center, Right };

/// One baked pixel size of a font: a coverage bitmap and the glyphs packed in it.
/// Covers U+0020..U+007E, U+00A0..U+00FF and a few typographic marks (dashes, curly
/// quotes, ellipsis, bullet, euro); other characters draw as '?'.
struct FontAtlas {
    struct Glyph {
        glm::vec2 offset0{0.0f};  ///< top-left of the glyph box from the pen on the baseline (pixels, y down)
        glm::vec2 offset1{0.0f};  ///< bottom-right of the glyph box from the pen
        glm::vec2 uv0{0.0f};      ///< texture coordinates of the top-left, 0..1
        glm::vec2 uv1{0.0f};      ///< texture coordinates of the bottom-right
        float advance = 0.0f;     ///< pen advance, pixels
        int glyphIndex = 0;       ///< the font's glyph index, for kerning
    };

    int pixelSize = 0;            ///< em size in pixels
    int width = 0;                ///< bitmap size in pixels
    int height = 0;
    std::vector<uint8_t> pixels;  ///< width × height coverage values, top row first
    float ascent = 0.0f;          ///< baseline below the line top, pixels
    float lineHeight = 0.0f;      ///< distance between baselines, pixels
    std::vector<Glyph> glyphs;

    /// The glyph for a code point, or the '?' glyph if it is not in the atlas; never null
    /// once baked.
    const Glyph* Find(char32_t codePoint) const;

    std::array<int16_t, 256> lowIndex{};              ///< code point < 256 -> glyphs index, -1 if none
    std::vector<std::pair<char32_t, int>> highIndex;  ///< sorted (code point, glyphs index) above 255
};

/// One glyph quad placed by a layout, in pixels (y down).
struct PlacedGlyph {
    glm::vec2 p0{0.0f};  ///< top-left corner
    glm::vec2 p1{0.0f};  ///< bottom-right corner
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    glm::vec4 color{1.0f};
};

/// Decodes the UTF-8 code point at text[index] and moves index past it. Malformed input
/// yields U+FFFD and skips one byte, so a bad string still terminates.
char32_t DecodeUtf8(std::string_view text, size_t& index);

class Font {
public:
    /// Where Debian, Fedora and Arch install DejaVu Sans; the first one that exists is used
    /// when no path is given.
    static std::span<const char* const> StandardPaths();

    /// Reads a .ttf file; an empty path tries StandardPaths(). Returns false and logs one
    /// line if no usable font is found.
    bool Load(const std::string& path, Logger& log);
    /// Uses a font file already in memory (the font keeps the bytes).
    bool LoadFromMemory(std::vector<uint8_t> bytes, Logger& log);
    bool IsLoaded() const { return info != nullptr; }
    /// The path the font was loaded from, empty for memory.
    const std::string& Path() const { return path; }

    /// The atlas for a pixel size (rounded to a whole pixel, clamped to 4..256), baked on
    /// first use and kept by the font. Null if the font is not loaded. The atlas's address
    /// stays valid until the font is destroyed or reloaded.
    const FontAtlas* Atlas(float pixelSize);

    /// Kerning between two glyphs at an atlas's size, pixels (usually ≤ 0).
    float Kerning(const FontAtlas& atlas, int leftGlyph, int rightGlyph) const;

    /// Width of the widest line and height of all lines ('\n' separates lines), pixels.
    glm::vec2 MeasureText(std::string_view utf8, float pixelSize);
    /// As MeasureText, for the visible text of rich-text runs.
    glm::vec2 MeasureRuns(std::span<const RichTextRun> runs, float pixelSize);

    /// Places the glyphs of `runs`, appending to `out` (not cleared). `origin` is the top of
    /// the first line; its x is each line's left edge, centre or right edge per `align`.
    /// Returns the size as MeasureRuns does. Pen positions are rounded to whole pixels so
    /// glyphs stay crisp.
    glm::vec2 LayoutRuns(std::span<const RichTextRun> runs, float pixelSize, TextAlign align, glm::vec2 origin,
                         std::vector<PlacedGlyph>& out);

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    struct Info;
    float LineWidth(std::span<const RichTextRun> runs, size_t runIndex, size_t byteIndex, const FontAtlas& atlas,
                    size_t& endRun, size_t& endByte) const;
    std::unique_ptr<FontAtlas> Bake(int pixelSize) const;

    std::vector<uint8_t> bytes;
    std::unique_ptr<Info> info;
    std::map<int, std::unique_ptr<FontAtlas>> atlases;
    std::string path;
    Logger* log = nullptr;
};

}  // namespace racer
