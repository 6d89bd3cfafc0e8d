#pragma once
// Decoding a downloaded picture file (PNG, JPEG, GIF, BMP... whatever stb_image reads) into
// RGBA8 pixels, in the layout ui::Image::SetPixels takes: 4 bytes a pixel, row 0 at the top.
// The header is checked first, so an image that claims more than kMaxImageSide pixels on a
// side is refused before any pixel memory is allocated.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace racer {

/// Largest width or height accepted, in pixels (4096 x 4096 RGBA8 is 64 MB).
inline constexpr int kMaxImageSide = 4096;

/// A decoded picture; owns its pixels.
struct DecodedImage {
    std::vector<unsigned char> rgba;  ///< width * height * 4 bytes, row 0 at the top
    int width = 0;                    ///< pixels
    int height = 0;                   ///< pixels
    bool Empty() const { return width == 0 || height == 0; }
};

/// Decodes a picture file held in memory. Returns nothing, with one line in `error`, for bytes
/// that are not a picture stb_image reads ("not an image: ...") or for a picture wider or
/// higher than kMaxImageSide ("image too large: 5000 x 20 pixels (at most 4096 x 4096)").
std::optional<DecodedImage> DecodeImage(std::span<const unsigned char> bytes, std::string& error);

}  // namespace racer
