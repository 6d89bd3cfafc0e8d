#pragma once
// Reading back the finished frame and saving it as a PNG (for --screenshot, CI and tests).
#include <cstdint>
#include <string>
#include <vector>

namespace racer {

class Logger;

/// Reads `width × height` pixels from the lower-left of the default framebuffer's back
/// buffer (call after drawing, before swapping) into `rgba`, rows top first, 4 bytes per
/// pixel. Returns false if the size is not positive.
bool ReadFramebufferRgba(int width, int height, std::vector<uint8_t>& rgba);

/// Writes RGBA8 pixels (rows top first) as a PNG; false and one log line on failure.
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, Logger& log);

/// Reads back the default framebuffer (see ReadFramebufferRgba) and writes it to `path`
/// as a PNG, right way up; false and one log line on failure.
bool WriteScreenshotPng(const std::string& path, int width, int height, Logger& log);

}  // namespace racer
