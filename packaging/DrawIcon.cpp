// Draws the game's icon, a red car on a strip of track, and writes it as a PNG:
//   racer_icon SIZE FILE
// The picture is made of a few shapes given as distance functions on a unit square, sampled
// 4 x 4 times per pixel, so every size comes out smooth from the same description.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Color {
    float r, g, b, a;
};

// Distance from (x, y) to a box of half size (hx, hy) centred on (cx, cy) with corner radius
// `round`; negative inside.
float Box(float x, float y, float cx, float cy, float hx, float hy, float round) {
    const float qx = std::abs(x - cx) - hx + round;
    const float qy = std::abs(y - cy) - hy + round;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - round;
}

float Circle(float x, float y, float cx, float cy, float radius) { return std::hypot(x - cx, y - cy) - radius; }

// The cabin: a box whose sides lean inwards towards the roof.
float Cabin(float x, float y, float cx, float cy, float bottomHalf, float topHalf, float halfHeight, float round) {
    const float t = std::clamp((cy + halfHeight - y) / (2.0f * halfHeight), 0.0f, 1.0f);  // 0 bottom, 1 top
    const float half = bottomHalf + (topHalf - bottomHalf) * t;
    return Box(x, y, cx, cy, half, halfHeight, round);
}

// The colour of one point of the unit square (y down); transparent outside the tile.
Color Sample(float x, float y) {
    Color c{0, 0, 0, 0};
    const auto paint = [&](float distance, Color colour) {
        if (distance <= 0.0f) c = colour;
    };
    // The tile: an evening sky over the asphalt.
    const float tile = Box(x, y, 0.5f, 0.5f, 0.47f, 0.47f, 0.12f);
    if (tile > 0.0f) return c;
    const float sky = std::clamp(y / 0.62f, 0.0f, 1.0f);
    c = {0.16f + 0.30f * sky, 0.36f + 0.28f * sky, 0.70f + 0.12f * sky, 1.0f};
    if (y > 0.62f) c = {0.20f, 0.21f, 0.24f, 1.0f};  // asphalt
    // Red and white kerb along the bottom, the track's centre dashes above it.
    if (y > 0.86f) c = (static_cast<int>(std::floor(x / 0.125f)) % 2 == 0) ? Color{0.86f, 0.12f, 0.14f, 1} : Color{0.96f, 0.96f, 0.96f, 1};
    if (y > 0.74f && y < 0.77f && std::fmod(x + 0.03f, 0.22f) < 0.12f) c = {0.95f, 0.85f, 0.30f, 1.0f};

    // The car, side on, heading right.
    const Color body{0.85f, 0.10f, 0.13f, 1.0f};
    const Color shade{0.62f, 0.05f, 0.09f, 1.0f};
    const Color glass{0.68f, 0.84f, 0.95f, 1.0f};
    paint(Box(x, y, 0.50f, 0.77f, 0.36f, 0.025f, 0.025f), {0.10f, 0.10f, 0.12f, 1.0f});  // shadow
    paint(Cabin(x, y, 0.47f, 0.51f, 0.20f, 0.13f, 0.085f, 0.05f), body);
    paint(Cabin(x, y, 0.40f, 0.52f, 0.085f, 0.05f, 0.055f, 0.02f), glass);  // rear window
    paint(Cabin(x, y, 0.565f, 0.52f, 0.075f, 0.045f, 0.055f, 0.02f), glass);  // front window
    paint(Box(x, y, 0.50f, 0.64f, 0.36f, 0.075f, 0.06f), body);
    paint(Box(x, y, 0.50f, 0.695f, 0.36f, 0.02f, 0.02f), shade);  // sill
    paint(Box(x, y, 0.845f, 0.615f, 0.018f, 0.018f, 0.01f), {1.0f, 0.93f, 0.55f, 1.0f});  // headlight
    paint(Box(x, y, 0.155f, 0.615f, 0.012f, 0.018f, 0.008f), {0.55f, 0.0f, 0.02f, 1.0f});  // tail light
    for (const float wheelX : {0.30f, 0.71f}) {
        paint(Circle(x, y, wheelX, 0.70f, 0.085f), {0.08f, 0.08f, 0.09f, 1.0f});
        paint(Circle(x, y, wheelX, 0.70f, 0.045f), {0.78f, 0.79f, 0.82f, 1.0f});
        paint(Circle(x, y, wheelX, 0.70f, 0.015f), {0.35f, 0.36f, 0.40f, 1.0f});
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: racer_icon SIZE FILE\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "racer_icon: SIZE must be 16..1024\n");
        return 2;
    }
    constexpr int kSamples = 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums, so transparent samples at the tile's edge do not darken it.
            std::array<float, 4> sum{};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float x = (px + (sx + 0.5f) / kSamples) / size;
                    const float y = (py + (sy + 0.5f) / kSamples) / size;
                    const Color c = Sample(x, y);
                    sum[0] += c.r * c.a;
                    sum[1] += c.g * c.a;
                    sum[2] += c.b * c.a;
                    sum[3] += c.a;
                }
            }
            unsigned char* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            const float alpha = sum[3] / (kSamples * kSamples);
            for (int k = 0; k < 3; ++k) {
                const float straight = sum[3] > 0.0f ? sum[k] / sum[3] : 0.0f;
                out[k] = static_cast<unsigned char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
            }
            out[3] = static_cast<unsigned char>(std::lround(alpha * 255.0f));
        }
    }
    if (stbi_write_png(argv[2], size, size, 4, rgba.data(), size * 4) == 0) {
        std::fprintf(stderr, "racer_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
