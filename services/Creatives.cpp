#include "services/Creatives.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace racer::services {

namespace {
std::string EncodePng(int index);
}  // namespace

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Picture {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(std::size_t(kCreativeWidth) * kCreativeHeight * 4);
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= kCreativeWidth || y >= kCreativeHeight) return;
        unsigned char* p = &rgba[(std::size_t(y) * kCreativeWidth + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    void Disc(float cx, float cy, float radius, Rgb c) {
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) Put(x, y, c);
    }
    void Box(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Put(x, y, c);
    }
};

// A closed centre line, t in 0..1, in pixels: each circuit's own shape.
void CentreLine(int circuit, float t, float& x, float& y) {
    const float a = t * 6.2831853f;
    const float cx = kCreativeWidth * 0.5f, cy = kCreativeHeight * 0.52f;
    switch (circuit) {
        case 0:  // Easy: an oval
            x = cx + 330.0f * std::cos(a);
            y = cy + 170.0f * std::sin(a);
            break;
        case 1:  // Medium: a kidney
            x = cx + (300.0f + 40.0f * std::cos(2 * a)) * std::cos(a);
            y = cy + (150.0f - 60.0f * std::cos(a)) * std::sin(a);
            break;
        default:  // Hard: a figure with a tight hairpin
            x = cx + 340.0f * std::sin(a);
            y = cy + 160.0f * std::sin(2 * a) + 30.0f * std::cos(3 * a);
            break;
    }
}

constexpr Rgb kCarColours[kCreativeCount] = {{220, 40, 40}, {40, 110, 230}, {250, 200, 30}};

}  // namespace

std::vector<unsigned char> DrawCreative(int index) {
    index = std::clamp(index, 0, kCreativeCount - 1);
    Picture p;
    // Grass, lighter towards the bottom.
    for (int y = 0; y < kCreativeHeight; ++y) {
        const float t = float(y) / (kCreativeHeight - 1);
        const Rgb grass{std::uint8_t(40 + 30 * t), std::uint8_t(110 + 40 * t), std::uint8_t(45 + 20 * t)};
        for (int x = 0; x < kCreativeWidth; ++x) p.Put(x, y, grass);
    }
    // Kerbs, then tarmac over them, then the dashed centre line, all along the centre line.
    constexpr int kSamples = 480;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < kSamples; ++i) {
            float x, y;
            CentreLine(index, float(i) / kSamples, x, y);
            if (pass == 0) p.Disc(x, y, 34.0f, (i / 5) % 2 ? Rgb{235, 235, 235} : Rgb{210, 30, 30});
            else if (pass == 1) p.Disc(x, y, 28.0f, Rgb{60, 60, 68});
            else if ((i / 7) % 2 == 0) p.Disc(x, y, 2.5f, Rgb{240, 225, 120});
        }
    // The start line and a car on it, seen from above, pointing along the track.
    float sx, sy, nx, ny;
    CentreLine(index, 0.0f, sx, sy);
    CentreLine(index, 0.01f, nx, ny);
    const bool alongX = std::fabs(nx - sx) > std::fabs(ny - sy);
    if (alongX) p.Box(int(sx) - 3, int(sy) - 28, 6, 56, Rgb{250, 250, 250});
    else p.Box(int(sx) - 28, int(sy) - 3, 56, 6, Rgb{250, 250, 250});
    const Rgb body = kCarColours[index];
    const int cx = int(sx), cy = int(sy);
    const int length = 44, width = 22;
    const int w = alongX ? length : width, h = alongX ? width : length;
    // Wheels, body, windscreen.
    for (int dx : {-1, 1})
        for (int dy : {-1, 1}) {
            const int wx = cx + dx * (alongX ? length / 3 : width / 2 + 2);
            const int wy = cy + dy * (alongX ? width / 2 + 2 : length / 3);
            p.Box(wx - 5, wy - 4, 10, 8, Rgb{20, 20, 20});
        }
    p.Box(cx - w / 2, cy - h / 2, w, h, body);
    if (alongX) p.Box(cx + 4, cy - width / 2 + 3, 8, width - 6, Rgb{150, 200, 240});
    else p.Box(cx - width / 2 + 3, cy + 4, width - 6, 8, Rgb{150, 200, 240});
    // A chequered band across the top: this is an advertisement for a racing game.
    for (int x = 0; x < kCreativeWidth; x += 20)
        for (int row = 0; row < 2; ++row) {
            const std::uint8_t v = ((x / 20 + row) % 2) ? 240 : 20;
            p.Box(x, row * 20, 20, 20, Rgb{v, v, v});
        }
    return p.rgba;
}

std::string CreativePng(int index) {
    // Drawn once per process: every server start and every test shares them.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kCreativeCount; ++i) out.push_back(EncodePng(i));
        return out;
    }();
    return files[std::size_t(std::clamp(index, 0, kCreativeCount - 1))];
}

namespace {
std::string EncodePng(int index) {
    const auto pixels = DrawCreative(index);
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
        },
        &out, kCreativeWidth, kCreativeHeight, 4, pixels.data(), kCreativeWidth * 4);
    return out;
}

}  // namespace

}  // namespace racer::services
