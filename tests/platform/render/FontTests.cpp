/*
 * Checks text measuring, glyph placement, atlas baking and UTF-8 decoding against a real font. The
 * layout tests pass markup through ParseRichText and then LayoutRuns, and compare the edges of the
 * returned quads with the requested origin and the measured size. Their tolerances of a few pixels
 * allow for the gap between a glyph's ink and its advance. The failure and decoder tests stand
 * outside the fixture, so they run even when the font is not installed.
 */
#include "platform/render/Font.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <vector>

namespace racer {
namespace {

// SetUp loads the font into a member that the tests then share with the Layout helper. A skip
// raised in SetUp keeps the test body from running, so the tests may assume a loaded font.
class FontLayout : public ::testing::Test {
protected:
    void SetUp() override {
        log.SetEchoToStderr(false);
        log.BeginCapture();
        if (!font.Load("", log)) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }

    // Parses with white as the default colour and lays out at 32 pixels. The measured size is
    // handed back only if the caller passes a pointer for it.
    std::vector<PlacedGlyph> Layout(std::string_view markup, TextAlign align, glm::vec2 origin, glm::vec2* size = nullptr) {
        const std::vector<RichTextRun> runs = ParseRichText(markup, glm::vec4(1.0f));
        std::vector<PlacedGlyph> placed;
        const glm::vec2 measured = font.LayoutRuns(runs, 32.0f, align, origin, placed);
        if (size) *size = measured;
        return placed;
    }

    static float Left(const std::vector<PlacedGlyph>& glyphs) {
        // Starts beyond any real coordinate so the first glyph replaces it. With no glyphs the
        // sentinel comes back, so callers need a non-empty layout.
        float x = 1e9f;
        for (const PlacedGlyph& g : glyphs) x = std::min(x, g.p0.x);
        return x;
    }
    static float Right(const std::vector<PlacedGlyph>& glyphs) {
        float x = -1e9f;
        for (const PlacedGlyph& g : glyphs) x = std::max(x, g.p1.x);
        return x;
    }

    Logger log;
    Font font;
};

TEST_F(FontLayout, MeasuresWidthAndLines) {
    const glm::vec2 wide = font.MeasureText("WWWW", 32.0f);
    const glm::vec2 narrow = font.MeasureText("iiii", 32.0f);
    EXPECT_GT(wide.x, narrow.x * 2.0f);
    EXPECT_EQ(wide.y, narrow.y);
    // Width grows with the pixel size; a line is taller than the em but not by double.
    EXPECT_NEAR(font.MeasureText("WWWW", 64.0f).x, wide.x * 2.0f, 4.0f);
    EXPECT_GT(wide.y, 32.0f);
    EXPECT_LT(wide.y, 64.0f);

    const glm::vec2 twoLines = font.MeasureText("iiii\nWWWW", 32.0f);
    // The block is as wide as its widest line, here the second, and its height is an exact
    // multiple of the line height.
    EXPECT_EQ(twoLines.x, wide.x);
    EXPECT_EQ(twoLines.y, 2.0f * wide.y);
    EXPECT_EQ(font.MeasureText("", 32.0f).x, 0.0f);
}

TEST_F(FontLayout, TagsTakeNoSpace) {
    const std::vector<RichTextRun> runs = ParseRichText("<color=#FFD900>Pos:</color> 3", glm::vec4(1.0f));
    EXPECT_EQ(font.MeasureRuns(runs, 24.0f), font.MeasureText("Pos: 3", 24.0f));
}

TEST_F(FontLayout, AlignmentPlacesEachLine) {
    glm::vec2 size;
    const std::vector<PlacedGlyph> left = Layout("Lap 2/3", TextAlign::Left, {100.0f, 50.0f}, &size);
    ASSERT_FALSE(left.empty());
    EXPECT_NEAR(Left(left), 100.0f, 3.0f);  // side bearing only
    EXPECT_NEAR(Right(left), 100.0f + size.x, 3.0f);

    const std::vector<PlacedGlyph> centred = Layout("Lap 2/3", TextAlign::Center, {100.0f, 50.0f});
    EXPECT_NEAR((Left(centred) + Right(centred)) * 0.5f, 100.0f, 2.0f);

    const std::vector<PlacedGlyph> right = Layout("Lap 2/3", TextAlign::Right, {100.0f, 50.0f});
    EXPECT_NEAR(Right(right), 100.0f, 3.0f);

    // Every glyph sits below the top of the box and above one line's height.
    for (const PlacedGlyph& g : left) {
        EXPECT_GE(g.p0.y, 50.0f - 1.0f);
        EXPECT_LE(g.p1.y, 50.0f + size.y + 1.0f);
    }
}

TEST_F(FontLayout, CentredLinesAreCentredOneByOne) {
    const std::vector<PlacedGlyph> placed = Layout("i\nWWWWWW", TextAlign::Center, {200.0f, 0.0f});
    // One glyph for the first line and six for the second; the newline places none. Glyphs come
    // back in text order, so index 0 is the lone letter.
    ASSERT_EQ(placed.size(), 7u);
    // The lone 'i' of the first line sits on the centre, not at the left of the wide line.
    EXPECT_NEAR((placed[0].p0.x + placed[0].p1.x) * 0.5f, 200.0f, 3.0f);
    EXPECT_GT(placed[1].p0.y, placed[0].p1.y - 4.0f);  // second line is lower
}

TEST_F(FontLayout, GlyphsTakeTheirRunsColour) {
    const std::vector<PlacedGlyph> placed = Layout("a<color=#FF0000>b</color>c", TextAlign::Left, {0.0f, 0.0f});
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].color, glm::vec4(1.0f));
    EXPECT_EQ(placed[1].color, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(placed[2].color, glm::vec4(1.0f));
    // Kerning and advances run on across the run boundaries: left to right, no overlap of starts.
    EXPECT_LT(placed[0].p0.x, placed[1].p0.x);
    EXPECT_LT(placed[1].p0.x, placed[2].p0.x);
    // Spaces place no quad.
    EXPECT_EQ(Layout("a b", TextAlign::Left, {0.0f, 0.0f}).size(), 2u);
}

TEST_F(FontLayout, AtlasIsBakedOncePerWholePixelSize) {
    const FontAtlas* a = font.Atlas(24.0f);
    ASSERT_NE(a, nullptr);
    // Sizes are rounded to whole pixels, so 24.3 shares the atlas of 24, down to the same pointer.
    EXPECT_EQ(font.Atlas(24.3f), a);
    EXPECT_NE(font.Atlas(25.0f), a);
    // One byte per pixel. The pointer is still used after the 25 pixel atlas was baked, so adding
    // an atlas must not move the earlier ones.
    EXPECT_EQ(a->pixels.size(), static_cast<size_t>(a->width * a->height));
    // Latin-1 and the euro sign are in; an unknown character falls back to '?'.
    EXPECT_NE(a->Find(U'ñ'), a->Find(U'?'));
    EXPECT_NE(a->Find(U'€'), a->Find(U'?'));
    EXPECT_EQ(a->Find(U'\u4E2D'), a->Find(U'?'));
    // The '3' glyph has ink: its part of the bitmap is not blank.
    const FontAtlas::Glyph* three = a->Find(U'3');
    // Scales the glyph's 0..1 texture coordinates back to texels and counts those more than about
    // half covered.
    int ink = 0;
    for (int y = static_cast<int>(three->uv0.y * a->height); y < static_cast<int>(three->uv1.y * a->height); ++y) {
        for (int x = static_cast<int>(three->uv0.x * a->width); x < static_cast<int>(three->uv1.x * a->width); ++x) {
            ink += a->pixels[static_cast<size_t>(y * a->width + x)] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 20);
}

TEST(Font, MissingOrBadFontIsOneLogLine) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    Font font;
    EXPECT_FALSE(font.Load("no/such/font.ttf", log));
    EXPECT_FALSE(font.LoadFromMemory({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, log));
    EXPECT_FALSE(font.LoadFromMemory({}, log));
    // Three failed loads leave exactly three lines: a missing path, bytes that are no font, and an
    // empty buffer.
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_EQ(font.Atlas(20.0f), nullptr);
    EXPECT_EQ(font.MeasureText("abc", 20.0f), glm::vec2(0.0f));
}

TEST(Utf8, DecodesAndRecoversFromBadBytes) {
    struct Case {
        std::string text;
        std::vector<char32_t> codePoints;
    };
    // Two bytes C3 B1 carry the bits 3 and 31 (hex), which join to F1, the ñ. In the broken
    // sequences each rejected byte yields one U+FFFD. The literals are split before an 'a' because
    // a hex escape would otherwise swallow it as another digit.
    const Case cases[] = {
        {"aZ", {U'a', U'Z'}},
        {"\xC3\xB1", {U'ñ'}},
        {"\xE2\x82\xAC", {U'€'}},
        {"\xF0\x9F\x8F\x81", {0x1F3C1}},
        {"\xC3", {0xFFFD}},                        // truncated
        {"\x80" "a", {0xFFFD, U'a'}},              // stray continuation byte
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},            // overlong '/'
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
        {"\xE2\x82" "a", {0xFFFD, 0xFFFD, U'a'}},  // broken sequence
    };
    for (const Case& c : cases) {
        std::vector<char32_t> decoded;
        // DecodeUtf8 moves the index forward itself. It has to consume at least one byte even on
        // bad input, or this loop would not end.
        for (size_t i = 0; i < c.text.size();) decoded.push_back(DecodeUtf8(c.text, i));
        EXPECT_EQ(decoded, c.codePoints) << c.text;
    }
}

}  // namespace
}  // namespace racer
