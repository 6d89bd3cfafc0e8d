#pragma once
// A window with a real GL context for render tests: SDL's offscreen driver (Mesa
// llvmpipe) unless SDL_VIDEODRIVER is already set. Tests skip when no context can be made.
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace racer::test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    int Brightness() const { return r + g + b; }
    bool Near(glm::vec3 color, int tolerance = 3) const {
        return std::abs(r - static_cast<int>(color.r * 255.0f + 0.5f)) <= tolerance &&
               std::abs(g - static_cast<int>(color.g * 255.0f + 0.5f)) <= tolerance &&
               std::abs(b - static_cast<int>(color.b * 255.0f + 0.5f)) <= tolerance;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Keeps every shared library loaded so far in memory for the rest of the process. The
// GL driver is unloaded when SDL's video subsystem quits, and LeakSanitizer can then
// no longer name the driver's own small leaks; pinned, they keep their module names
// and tests/lsan.supp matches them.
inline void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD only adds a reference to a library that is already there.
                if (void* handle = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
            }
            return 0;
        },
        nullptr);
}

class GlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        // The offscreen driver renders real frames without a display; a driver chosen by
        // the caller (x11 under xvfb-run) wins.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        log.SetEchoToStderr(false);
        log.BeginCapture();
        if (!window.Open("render test", kWidth, kHeight, log)) {
            const std::vector<std::string> lines = log.Lines();
            GTEST_SKIP() << "no GL context: " << (lines.empty() ? std::string("?") : lines.front());
        }
        // Let the window system finish mapping and sizing the window (X11 does it
        // asynchronously) before anything is drawn and read back.
        SDL_Event event;
        while (window.PollEvent(event)) {
        }
        size = window.DrawableSize();
        PinLoadedLibraries();
        log.ClearCapture();
    }

    void TearDown() override { window.Close(); }

    // Reads the whole frame; Pixel() then addresses it top-down.
    void Capture() { ASSERT_TRUE(ReadFramebufferRgba(size.x, size.y, pixels)); }

    Rgb Pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Pixel (top-down) at which a world point appears for a camera, by the renderer's own
    // matrices (their orientation is pinned by the renderer's axis tests).
    glm::ivec2 PixelOf(const Camera& camera, glm::vec3 world) const {
        const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
        const glm::vec4 clip = ProjectionMatrix(camera, aspect) * ViewMatrix(camera) * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(size.x)),
                static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(size.y))};
    }

    Logger log;
    Window window;
    glm::ivec2 size{0};
    std::vector<uint8_t> pixels;
};

}  // namespace racer::test
