/*
 * Encodes small pictures with stb, passes the bytes to the decoder and checks either the pixels or
 * the error text that comes back. Damaged input is made by editing or cutting a valid file, so
 * that each case breaks one thing.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "platform/net/ImageDecoder.h"

namespace racer {
namespace {

// Takes tightly packed RGBA rows, top row first, with a stride of width * 4. The callback appends
// to the vector passed as context, because a C function pointer cannot capture it.
std::vector<unsigned char> Png(int width, int height, const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<unsigned char*>(data);
            static_cast<std::vector<unsigned char>*>(context)->insert(static_cast<std::vector<unsigned char>*>(context)->end(),
                                                                      bytes, bytes + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

std::vector<unsigned char> Blank(int width, int height) { return Png(width, height, std::vector<unsigned char>(width * height * 4, 9)); }

TEST(ImageDecoder, PixelsComeOutRgbaWithTheTopRowFirst) {
    // 1 x 2: red on top, blue below.
    const auto png = Png(1, 2, {255, 0, 0, 255, 0, 0, 255, 128});
    std::string error;
    const auto image = DecodeImage(png, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 2);
    // The second pixel has alpha 128 with blue still at 255, so this also shows that colours are
    // not multiplied by alpha.
    EXPECT_EQ(image->rgba, (std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ImageDecoder, TheSideLimitAndWhatIsNoPictureAreRefused) {
    auto png = Blank(4, 4);
    // The header of a 4 x 4 picture rewritten to claim 5000 x 5000: refused from the header
    // alone, before 100 MB of pixels are asked for; stb itself refuses far larger claims.
    auto claims = png;
    // In a PNG, 8 signature bytes, a 4-byte length and the 4-byte chunk name come before the width
    // and height, hence offset 16. Both are big-endian: 0x1388 is 5000.
    const unsigned char large[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
    std::copy(large, large + 8, claims.begin() + 16);
    auto absurd = png;
    const unsigned char huge[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
    std::copy(huge, huge + 8, absurd.begin() + 16);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* error;  // nullptr: decodes
    };
    // 4096 and 4097 pin the limit on each side.
    const Case cases[] = {
        {"4096 wide", Blank(kMaxImageSide, 1), nullptr},
        {"4096 high", Blank(1, kMaxImageSide), nullptr},
        {"4097 wide", Blank(kMaxImageSide + 1, 1), "image too large: 4097 x 1 pixels (at most 4096 x 4096)"},
        {"4097 high", Blank(1, kMaxImageSide + 1), "image too large: 1 x 4097 pixels (at most 4096 x 4096)"},
        {"header claims 5000", claims, "image too large: 5000 x 5000 pixels"},
        {"header claims 60000", absurd, "not an image: "},
        {"empty", {}, "not an image: no data"},
        {"text", {'{', '"', 'a', '"', '}'}, "not an image: "},
        {"cut short", std::vector<unsigned char>(png.begin(), png.begin() + 40), "not an image: "},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto image = DecodeImage(c.bytes, error);
        if (!c.error) {
            EXPECT_TRUE(image) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(image) << c.name;
        // Compares the start alone, since the decoder may add its own reason.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << " gave: " << error;
    }
}

}  // namespace
}  // namespace racer
