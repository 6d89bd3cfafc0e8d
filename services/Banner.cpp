/*
 * Paints the banner into an RGBA buffer in memory and passes that buffer to stb_image_write to be
 * saved as a PNG. All drawing ends in Canvas::Put, which clips to the picture: Text is built from
 * Fill and Fill from Put. There is no blending, so a later shape replaces an earlier one and the
 * order in DrawBanner decides what lies on top. The gradient comes first because it covers the
 * whole picture and makes each pixel opaque.
 */
#include "services/Banner.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace racer::services {

namespace {

// 5 x 7 block letters, one byte a row, bit 4 the leftmost column.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr std::array kGlyphs{
    Glyph{'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, Glyph{'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    Glyph{'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, Glyph{'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    Glyph{'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, Glyph{'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    Glyph{'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, Glyph{'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    Glyph{'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, Glyph{' ', {0, 0, 0, 0, 0, 0, 0}},
};

struct Canvas {
    // Value-initialised to zero, so a pixel is transparent black until Put writes it with alpha
    // 255.
    std::vector<unsigned char> rgba = std::vector<unsigned char>(kBannerWidth * kBannerHeight * 4);
    void Put(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= kBannerWidth || y >= kBannerHeight) return;
        unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kBannerWidth + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    void Fill(int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Put(x, y, r, g, b);
    }
    // Text centred on cx, top at y, each glyph cell `scale` pixels; a dark drop shadow first.
    void Text(std::string_view text, int cx, int y, int scale, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const int advance = 6 * scale;
        // The last letter's blank column is left out of the width, or the text would sit left of
        // centre. "RACER" at scale 22 is 5 * 132 - 22 = 638 pixels wide, so centred on 400 it
        // starts at x = 81.
        const int x0 = cx - (static_cast<int>(text.size()) * advance - scale) / 2;
        // The shadow pass is finished before the coloured one, so the letters cover their shadow
        // wherever the two overlap.
        for (int pass = 0; pass < 2; ++pass) {
            const int shadow = pass == 0 ? scale / 2 + 1 : 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto* glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(), [&](const Glyph& gl) { return gl.c == text[i]; });
                // A character without a glyph draws nothing but still takes up its advance,
                // because px is worked out from i.
                if (glyph == kGlyphs.end()) continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (glyph->rows[row] & (0x10 >> col)) {
                            const int px = x0 + static_cast<int>(i) * advance + col * scale + shadow;
                            const int py = y + row * scale + shadow;
                            if (pass == 0) Fill(px, py, scale, scale, 10, 8, 30);
                            else Fill(px, py, scale, scale, r, g, b);
                        }
            }
        }
    }
};

}  // namespace

std::vector<unsigned char> DrawBanner() {
    Canvas c;
    for (int y = 0; y < kBannerHeight; ++y) {
        const float t = static_cast<float>(y) / (kBannerHeight - 1);
        const auto r = static_cast<std::uint8_t>(20 + 90 * t);
        const auto g = static_cast<std::uint8_t>(24 + 20 * t);
        const auto b = static_cast<std::uint8_t>(90 + 60 * t);
        for (int x = 0; x < kBannerWidth; ++x) c.Put(x, y, r, g, b);
    }
    // A road across the bottom with its centre dashes.
    c.Fill(0, 300, kBannerWidth, 70, 45, 45, 52);
    // The last dash starts at 730 and ends at 774. Six pixels high from y = 332, the dashes lie
    // midway across the road, which spans 300 to 370.
    for (int x = 10; x < kBannerWidth; x += 80) c.Fill(x, 332, 44, 6, 240, 220, 90);
    // Chequered flags at both ends.
    constexpr int kSquare = 20;
    // Fifteen rows of 20 pixels end at y = 300, exactly where the road begins.
    for (int row = 0; row < 300 / kSquare; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool white = (row + col) % 2 == 0;
            const std::uint8_t v = white ? 240 : 16;
            c.Fill(col * kSquare, row * kSquare, kSquare, kSquare, v, v, v);
            // Fill takes a left edge, hence col + 1: column 0 starts at 780 and touches the right
            // border, mirroring the left flag.
            c.Fill(kBannerWidth - (col + 1) * kSquare, row * kSquare, kSquare, kSquare, v, v, v);
        }
    c.Text("RACER", kBannerWidth / 2, 70, 22, 255, 214, 40);
    c.Text("TAP TO PLAY", kBannerWidth / 2, 250, 6, 255, 255, 255);
    return c.rgba;
}

bool WriteBannerPng(const std::string& path, std::string& error) {
    const auto pixels = DrawBanner();
    // The last argument is the stride in bytes, four per pixel with no padding between rows. A
    // result of zero means failure.
    if (stbi_write_png(path.c_str(), kBannerWidth, kBannerHeight, 4, pixels.data(), kBannerWidth * 4) == 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace racer::services
