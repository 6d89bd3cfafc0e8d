/*
 * Loads a TrueType font, bakes its glyphs into one bitmap per pixel size, and measures or places
 * UTF-8 text with them. Load picks a file and hands its bytes to LoadFromMemory, which builds the
 * Info tables that baking and layout read. Atlas bakes a size on first request and caches it.
 * LayoutRuns and MeasureRuns both split text into lines through LineWidth, so their sizes agree.
 * Until a load succeeds, Atlas returns null and both report a zero size.
 */
#include "platform/render/Font.h"

#include "platform/core/Log.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace racer {

namespace {

// Stands in for malformed UTF-8. It is also listed in kExtraCodePoints, so it gets its own atlas
// slot.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstAscii = 32;
constexpr int kAsciiCount = 95;  // U+0020..U+007E
constexpr char32_t kFirstLatin1 = 0xA0;
constexpr int kLatin1Count = 96;  // U+00A0..U+00FF
// Marks that show up in hand-written labels and translations.
constexpr std::array<int, 10> kExtraCodePoints{0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                                               0x201D, 0x2022, 0x2026, 0x20AC, 0xFFFD};
// 32 MiB, checked by Load before it allocates the buffer; LoadFromMemory has no such cap.
constexpr size_t kMaxFontFileBytes = 32u << 20;

// Tried in order when Load gets an empty path; the first regular file wins.
constexpr std::array<const char*, 5> kStandardPaths{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // Debian, Ubuntu (fonts-dejavu-core)
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",  // Fedora
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",  // Arch
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

}  // namespace

// stb's font state and the tables derived from it. The stbtt_fontinfo points into Font's byte
// buffer, so it has to be rebuilt whenever those bytes are replaced.
struct Font::Info {
    stbtt_fontinfo font{};
    int fontOffset = 0;
    int ascent = 0;  // font units
    int descent = 0;
    int lineGap = 0;
    // Kerning of printable ASCII pairs in font units, looked up once per font: stb's
    // per-pair lookup walks the kerning tables, too slow to do for every glyph of every
    // label every frame.
    std::array<int16_t, kAsciiCount * kAsciiCount> asciiKerning{};
    // Glyph index per printable ASCII character, 0 where the font has none. Filling the kerning
    // table from it takes 95 character lookups instead of two for each pair.
    std::array<int, kAsciiCount> asciiGlyph{};
};

Font::Font() = default;
// Defaulted here because Info is complete only in this file, and a smart pointer needs the full
// type to delete it.
Font::~Font() = default;

std::span<const char* const> Font::StandardPaths() { return kStandardPaths; }

// Decodes the character at index and moves index past it; index must be below text.size().
// Malformed input yields kReplacement and consumes one byte, so a caller's loop always moves
// forward and picks up again at the next byte. Example: E2 82 AC starts with 2, becomes 2 * 64 + 2
// = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
char32_t DecodeUtf8(std::string_view text, size_t& index) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    int length = 0;
    char32_t codePoint = 0;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // rejected as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte of 0xF8 and above.
        ++index;
        return kReplacement;
    }
    // Must come before the loop below, which reads length - 1 bytes past the lead.
    if (index + static_cast<size_t>(length) > text.size()) {
        ++index;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(index + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++index;
            return kReplacement;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed, not characters.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++index;
        return kReplacement;
    }
    index += static_cast<size_t>(length);
    return codePoint;
}

// Looks up code points below 256 directly and the rest by binary search, so highIndex must be
// sorted. A missing character falls back to '?', and the result is null only if that is absent
// too. The pointer is into the atlas and lives no longer than it.
const FontAtlas::Glyph* FontAtlas::Find(char32_t codePoint) const {
    int slot = -1;
    if (codePoint < 256) {
        slot = lowIndex[codePoint];
    } else {
        const auto it = std::lower_bound(highIndex.begin(), highIndex.end(), codePoint,
                                         [](const std::pair<char32_t, int>& entry, char32_t cp) { return entry.first < cp; });
        if (it != highIndex.end() && it->first == codePoint) slot = it->second;
    }
    if (slot < 0) slot = lowIndex['?'];
    if (slot < 0) return nullptr;
    return &glyphs[static_cast<size_t>(slot)];
}

// Failing to find or read a file leaves an earlier font in place, but once LoadFromMemory is
// reached the old font is gone. The logger's address is kept for later messages, so it must
// outlive the font's use.
bool Font::Load(const std::string& requestedPath, Logger& logger) {
    log = &logger;
    std::string chosen = requestedPath;
    if (chosen.empty()) {
        for (const char* candidate : kStandardPaths) {
            std::error_code error;
            // The error_code overload reports a failed lookup as false instead of throwing, so the
            // search moves on.
            if (std::filesystem::is_regular_file(candidate, error)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.empty()) {
            logger.Info("font: DejaVuSans.ttf not found in the standard font folders (install fonts-dejavu-core or give a font path)");
            return false;
        }
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(chosen, error);
    if (error || size == 0 || size > kMaxFontFileBytes) {
        logger.Info("font: cannot read " + chosen + (error ? ": " + error.message() : std::string(": bad size")));
        return false;
    }
    std::ifstream file(chosen, std::ios::binary);
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        logger.Info("font: cannot read " + chosen);
        return false;
    }
    if (!LoadFromMemory(std::move(data), logger)) return false;
    // Set last, because LoadFromMemory clears the path.
    path = chosen;
    return true;
}

// Drops the old font and its atlases first, so pointers returned earlier by Atlas become invalid
// even if this load fails.
bool Font::LoadFromMemory(std::vector<uint8_t> data, Logger& logger) {
    log = &logger;
    info.reset();
    atlases.clear();
    path.clear();
    // The bytes must reach their final home before stbtt_InitFont, which keeps a pointer to them.
    bytes = std::move(data);
    // Filled on the side and moved into info only at the end, so a non-null info means complete
    // tables.
    auto fresh = std::make_unique<Info>();
    // A TrueType file starts with a 12-byte table directory; stb reads it unchecked.
    if (bytes.size() < 12) {
        logger.Info("font: not a TrueType font (too short)");
        return false;
    }
    fresh->fontOffset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (fresh->fontOffset < 0 || !stbtt_InitFont(&fresh->font, bytes.data(), fresh->fontOffset)) {
        logger.Info("font: not a TrueType font");
        return false;
    }
    stbtt_GetFontVMetrics(&fresh->font, &fresh->ascent, &fresh->descent, &fresh->lineGap);
    for (int i = 0; i < kAsciiCount; ++i) {
        fresh->asciiGlyph[static_cast<size_t>(i)] = stbtt_FindGlyphIndex(&fresh->font, static_cast<int>(kFirstAscii) + i);
    }
    for (int a = 0; a < kAsciiCount; ++a) {
        for (int b = 0; b < kAsciiCount; ++b) {
            // Rows are the left character, columns the right: 'A' then 'V' is 33 * 95 + 54 = 3189.
            // PenWalker indexes the same way.
            fresh->asciiKerning[static_cast<size_t>(a * kAsciiCount + b)] = static_cast<int16_t>(stbtt_GetGlyphKernAdvance(
                &fresh->font, fresh->asciiGlyph[static_cast<size_t>(a)], fresh->asciiGlyph[static_cast<size_t>(b)]));
        }
    }
    info = std::move(fresh);
    return true;
}

// Needs a loaded font. Returns null if the glyphs fit no bitmap size tried.
std::unique_ptr<FontAtlas> Font::Bake(int pixelSize) const {
    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixelSize = pixelSize;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info->font, static_cast<float>(pixelSize));
    atlas->ascent = std::round(static_cast<float>(info->ascent) * scale);
    // Descent is normally negative in font units, so subtracting it adds height. With ascent 1900,
    // descent -500, no gap and 2048 units per em, 32 px gives 2400 / 64 = 37.5, rounded to 38.
    // Whole values keep every baseline on a pixel row.
    atlas->lineHeight = std::round(static_cast<float>(info->ascent - info->descent + info->lineGap) * scale);

    std::array<stbtt_packedchar, kAsciiCount> ascii{};
    std::array<stbtt_packedchar, kLatin1Count> latin1{};
    std::array<stbtt_packedchar, kExtraCodePoints.size()> extra{};
    // A mutable copy, because stb takes the code point list through a non-const pointer.
    std::array<int, kExtraCodePoints.size()> extraCodePoints = kExtraCodePoints;
    std::array<stbtt_pack_range, 3> ranges{};
    // STBTT_POINT_SIZE makes stb scale by the em square, matching the em scale used for the
    // metrics and kerning.
    ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
    ranges[0].first_unicode_codepoint_in_range = static_cast<int>(kFirstAscii);
    ranges[0].num_chars = kAsciiCount;
    ranges[0].chardata_for_range = ascii.data();
    ranges[1].font_size = ranges[0].font_size;
    ranges[1].first_unicode_codepoint_in_range = static_cast<int>(kFirstLatin1);
    ranges[1].num_chars = kLatin1Count;
    ranges[1].chardata_for_range = latin1.data();
    ranges[2].font_size = ranges[0].font_size;
    ranges[2].array_of_unicode_codepoints = extraCodePoints.data();
    ranges[2].num_chars = static_cast<int>(extraCodePoints.size());
    ranges[2].chardata_for_range = extra.data();

    // Start from a size that roughly fits ~200 glyphs of this em size and double until
    // everything packs; 1-pixel padding keeps bilinear filtering from bleeding.
    int width = 128;
    int height = 128;
    // Doubles width and height in turn. At 32 px the target is 122880 pixels, so 128x128 grows
    // through 256x128 and 256x256 to 512x256.
    while (width * height < pixelSize * pixelSize * 120 && width < 4096) {
        if (width == height) width *= 2; else height *= 2;
    }
    bool packed = false;
    while (!packed && height <= 4096) {
        atlas->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        stbtt_pack_context context;
        // Stride 0 means tightly packed rows, so the bitmap has to be resized for each new width.
        if (!stbtt_PackBegin(&context, atlas->pixels.data(), width, height, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&context, 1, 1);
        packed = stbtt_PackFontRanges(&context, bytes.data(), 0, ranges.data(), static_cast<int>(ranges.size())) != 0;
        stbtt_PackEnd(&context);
        if (!packed) {
            if (width == height) width *= 2; else height *= 2;
        }
    }
    if (!packed) return nullptr;
    atlas->width = width;
    atlas->height = height;

    // -1 marks a code point without a slot, such as the control characters, and sends Find to '?'.
    atlas->lowIndex.fill(-1);
    const glm::vec2 inverseSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    auto add = [&](char32_t codePoint, const stbtt_packedchar& packedChar) {
        FontAtlas::Glyph glyph;
        // Offsets are relative to the pen on the baseline with y pointing down, so parts above the
        // baseline are negative.
        glyph.offset0 = {packedChar.xoff, packedChar.yoff};
        glyph.offset1 = {packedChar.xoff2, packedChar.yoff2};
        glyph.uv0 = glm::vec2(packedChar.x0, packedChar.y0) * inverseSize;
        glyph.uv1 = glm::vec2(packedChar.x1, packedChar.y1) * inverseSize;
        glyph.advance = packedChar.xadvance;
        glyph.glyphIndex = stbtt_FindGlyphIndex(&info->font, static_cast<int>(codePoint));
        const int slot = static_cast<int>(atlas->glyphs.size());
        atlas->glyphs.push_back(glyph);
        if (codePoint < 256) {
            atlas->lowIndex[codePoint] = static_cast<int16_t>(slot);
        } else {
            atlas->highIndex.emplace_back(codePoint, slot);
        }
    };
    for (int i = 0; i < kAsciiCount; ++i) add(kFirstAscii + static_cast<char32_t>(i), ascii[static_cast<size_t>(i)]);
    for (int i = 0; i < kLatin1Count; ++i) add(kFirstLatin1 + static_cast<char32_t>(i), latin1[static_cast<size_t>(i)]);
    for (size_t i = 0; i < extra.size(); ++i) add(static_cast<char32_t>(kExtraCodePoints[i]), extra[i]);
    // Find's binary search depends on this order, whatever order kExtraCodePoints is written in.
    std::sort(atlas->highIndex.begin(), atlas->highIndex.end());
    return atlas;
}

// The returned atlas belongs to the font and stays valid until the next load. A failed bake is not
// cached, so each later request for that size tries and logs again.
const FontAtlas* Font::Atlas(float pixelSize) {
    if (!info) return nullptr;
    // 13.5 becomes 14, and 300 becomes 256, so larger requests come out at 256 px.
    const int size = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, 256);
    auto it = atlases.find(size);
    if (it == atlases.end()) {
        std::unique_ptr<FontAtlas> baked = Bake(size);
        if (!baked) {
            if (log) log->Info("font: cannot pack a glyph atlas of size " + std::to_string(size));
            return nullptr;
        }
        it = atlases.emplace(size, std::move(baked)).first;
    }
    return it->second.get();
}

// Gives pixels for any two glyph indices by asking stb directly. Index 0 is the missing glyph and
// gets no kerning.
float Font::Kerning(const FontAtlas& atlas, int leftGlyph, int rightGlyph) const {
    if (!info || leftGlyph == 0 || rightGlyph == 0) return 0.0f;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info->font, static_cast<float>(atlas.pixelSize));
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&info->font, leftGlyph, rightGlyph)) * scale;
}

namespace {

// Per-glyph walk shared by measuring and placing: kerning comes from the ASCII table when
// both code points are printable ASCII, and is skipped otherwise (rare in labels).
struct PenWalker {
    const FontAtlas& atlas;
    const std::array<int16_t, kAsciiCount * kAsciiCount>& kerning;
    float scale;
    // 0 is not printable, so the first glyph of a line gets no kerning. Each line uses a new
    // walker, while runs within a line share one and kern across their border.
    char32_t previous = 0;

    // Advances for one code point; returns the glyph and writes where its pen starts.
    const FontAtlas::Glyph* Step(char32_t codePoint, float& pen) {
        const FontAtlas::Glyph* glyph = atlas.Find(codePoint);
        if (!glyph) return nullptr;
        // Both characters must be in range, or the unsigned subtractions below would index outside
        // the table.
        if (previous >= kFirstAscii && previous < kFirstAscii + kAsciiCount && codePoint >= kFirstAscii &&
            codePoint < kFirstAscii + kAsciiCount) {
            pen += static_cast<float>(kerning[(previous - kFirstAscii) * kAsciiCount + (codePoint - kFirstAscii)]) * scale;
        }
        previous = codePoint;
        return glyph;
    }
};

}  // namespace

// Measures from the given run and byte to the next '\n' or the end of the runs, and reports where
// it stopped. endRun equal to runs.size() marks the last line. For the single run "ab\nc" the
// first call stops at run 0, byte 2; a call from byte 3 ends with endRun 1.
float Font::LineWidth(std::span<const RichTextRun> runs, size_t runIndex, size_t byteIndex, const FontAtlas& atlas,
                      size_t& endRun, size_t& endByte) const {
    PenWalker walker{atlas, info->asciiKerning, stbtt_ScaleForMappingEmToPixels(&info->font, static_cast<float>(atlas.pixelSize))};
    float pen = 0.0f;
    for (; runIndex < runs.size(); ++runIndex, byteIndex = 0) {
        const std::string_view text = runs[runIndex].text;
        while (byteIndex < text.size()) {
            // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so a newline can be
            // spotted before decoding.
            if (text[byteIndex] == '\n') {
                endRun = runIndex;
                endByte = byteIndex;
                return pen;
            }
            const char32_t codePoint = DecodeUtf8(text, byteIndex);
            if (const FontAtlas::Glyph* glyph = walker.Step(codePoint, pen)) pen += glyph->advance;
        }
    }
    endRun = runs.size();
    endByte = 0;
    return pen;
}

// Appends glyph quads to out without clearing it and returns the block's size. origin.y is the top
// of the first line; origin.x is the left edge, centre or right edge, depending on align. Empty
// input still counts as one line high.
glm::vec2 Font::LayoutRuns(std::span<const RichTextRun> runs, float pixelSize, TextAlign align, glm::vec2 origin,
                           std::vector<PlacedGlyph>& out) {
    const FontAtlas* atlas = Atlas(pixelSize);
    if (!atlas) return glm::vec2(0.0f);
    const float scale = stbtt_ScaleForMappingEmToPixels(&info->font, static_cast<float>(atlas->pixelSize));

    glm::vec2 size(0.0f, atlas->lineHeight);
    size_t run = 0;
    size_t byte = 0;
    float baseline = std::round(origin.y) + atlas->ascent;
    while (true) {
        size_t endRun = 0;
        size_t endByte = 0;
        // The width has to be known before any glyph is placed, since alignment shifts the line's
        // start.
        const float width = LineWidth(runs, run, byte, *atlas, endRun, endByte);
        size.x = std::max(size.x, width);
        float pen = origin.x;
        if (align == TextAlign::Center) pen -= width * 0.5f;
        if (align == TextAlign::Right) pen -= width;
        pen = std::round(pen);

        PenWalker walker{*atlas, info->asciiKerning, scale};
        // On the last line endRun is past the final run, so all remaining runs are drawn whole.
        // Otherwise drawing stops at the newline's byte inside endRun.
        for (; run < runs.size() && (run < endRun || (run == endRun && byte < endByte)); ++run, byte = 0) {
            const std::string_view text = runs[run].text;
            const size_t stop = run == endRun ? endByte : text.size();
            while (byte < stop) {
                const char32_t codePoint = DecodeUtf8(text, byte);
                const FontAtlas::Glyph* glyph = walker.Step(codePoint, pen);
                // Step comes after decoding, so byte has already advanced and this cannot loop
                // forever.
                if (!glyph) continue;
                // Spaces have an empty box: they move the pen but add no quad.
                if (glyph->offset1.x > glyph->offset0.x) {
                    // Only the drawn position is rounded. The pen keeps its fraction, so rounding
                    // errors do not add up along the line.
                    const glm::vec2 at(std::round(pen), baseline);
                    out.push_back({at + glyph->offset0, at + glyph->offset1, glyph->uv0, glyph->uv1, runs[run].color});
                }
                pen += glyph->advance;
            }
            if (run == endRun) break;
        }
        if (endRun >= runs.size()) break;
        // Skip the '\n' and start the next line.
        run = endRun;
        // This may equal the run's length. The next line then starts in the following run, or is
        // empty if there is none, so a trailing newline adds a line.
        byte = endByte + 1;
        baseline += atlas->lineHeight;
        size.y += atlas->lineHeight;
    }
    return size;
}

// Steps through lines exactly as LayoutRuns does, and the two must change together. Two lines at a
// line height of 19 measure 38 high. It may bake an atlas on first use of a size.
glm::vec2 Font::MeasureRuns(std::span<const RichTextRun> runs, float pixelSize) {
    const FontAtlas* atlas = Atlas(pixelSize);
    if (!atlas) return glm::vec2(0.0f);
    glm::vec2 size(0.0f, atlas->lineHeight);
    size_t run = 0;
    size_t byte = 0;
    while (true) {
        size_t endRun = 0;
        size_t endByte = 0;
        size.x = std::max(size.x, LineWidth(runs, run, byte, *atlas, endRun, endByte));
        if (endRun >= runs.size()) break;
        run = endRun;
        byte = endByte + 1;
        size.y += atlas->lineHeight;
    }
    return size;
}

glm::vec2 Font::MeasureText(std::string_view utf8, float pixelSize) {
    // The colour is a filler, as measuring ignores it.
    const RichTextRun run{utf8, glm::vec4(1.0f)};
    return MeasureRuns(std::span<const RichTextRun>(&run, 1), pixelSize);
}

}  // namespace racer
