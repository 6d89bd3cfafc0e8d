#include "platform/net/ImageDecoder.h"

// Debian's libstb carries the implementation; only the declarations are included here.
#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace racer {

std::optional<DecodedImage> DecodeImage(std::span<const unsigned char> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "not an image: no data";
        return std::nullopt;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "not an image: too many bytes";
        return std::nullopt;
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header alone first: the pixel memory a file claims is refused before it is allocated.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        const char* why = stbi_failure_reason();
        error = std::string("not an image: ") + (why ? why : "unknown format");
        return std::nullopt;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        error = "image too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels (at most " +
                std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide) + ")";
        return std::nullopt;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        error = std::string("not an image: ") + (why ? why : "cannot be decoded");
        return std::nullopt;
    }
    // Some formats' headers and data can disagree; the decoded size is what counts.
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        stbi_image_free(pixels);
        error = "image too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        return std::nullopt;
    }
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace racer
