/*
 * Copies the back buffer into an RGBA byte array, turns it the right way up and hands it to
 * stb_image_write as a PNG. WriteScreenshotPng chains the two steps through a local buffer, so a
 * failed read never reaches the encoder. The read itself reports failure only by its return value;
 * the two PNG functions add the log line.
 */
#include "platform/render/Screenshot.h"

#include "platform/core/Log.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace racer {

bool ReadFramebufferRgba(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<size_t>(height));

    // The caller's read binding is kept so that it can be bound again once the pixels are copied.
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must arrive unpadded to match rowBytes. An alignment of 8 would stretch a 3 pixel row
    // from 12 to 16 bytes and run past the array.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));

    // GL's first row is the bottom of the picture; images start at the top.
    std::vector<uint8_t> row(rowBytes);
    // An odd height leaves the middle row in place: with 5 rows, 0 and 4 swap, then 1 and 3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* b = rgba.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    // The window has no alpha channel to speak of; a PNG should be opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, Logger& log) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log.Info("screenshot: bad image size for " + path);
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        log.Info("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

bool WriteScreenshotPng(const std::string& path, int width, int height, Logger& log) {
    std::vector<uint8_t> rgba;
    if (!ReadFramebufferRgba(width, height, rgba)) {
        log.Info("screenshot: nothing to read for " + path + " (size " + std::to_string(width) + "x" +
                 std::to_string(height) + ")");
        return false;
    }
    return WritePngRgba(path, width, height, rgba, log);
}

}  // namespace racer
