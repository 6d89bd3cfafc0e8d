/*
 * Clears the default framebuffer to two colours, saves it with WriteScreenshotPng and decodes the
 * file again to check size, orientation and opacity. GL counts rows from the bottom while a PNG
 * starts at the top, so the red upper half must come back as the first rows. A second test checks
 * that a failed write returns false and logs.
 */
#include "platform/render/Screenshot.h"

#include "GlTestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>

namespace racer {
namespace {

using ScreenshotTest = test::GlTest;

TEST_F(ScreenshotTest, PngIsReadableAndTheRightWayUp) {
    // Red top half, blue bottom half, drawn with GL's bottom-up scissor so the test does
    // not lean on the overlay's coordinates.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, size.x, size.y / 2);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The upper part takes the remainder, so an odd height leaves no row uncleared: 5 rows split
    // into 2 blue and 3 red.
    glScissor(0, size.y / 2, size.x, size.y - size.y / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "racer_screenshot_test.png";
    // A file left by an earlier run must not pass for this one's output.
    std::filesystem::remove(path);
    ASSERT_TRUE(WriteScreenshotPng(path.string(), size.x, size.y, log));

    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument forces four channels, which the 4-byte step in the lambda below relies on.
    uint8_t* image = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(image, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, size.x);
    EXPECT_EQ(height, size.y);
    auto at = [&](int x, int y) { return image + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4; };
    for (const int x : {0, width / 2, width - 1}) {
        EXPECT_EQ(at(x, 0)[0], 255) << "top row is red";
        EXPECT_EQ(at(x, 0)[2], 0);
        EXPECT_EQ(at(x, height - 1)[0], 0) << "bottom row is blue";
        EXPECT_EQ(at(x, height - 1)[2], 255);
        EXPECT_EQ(at(x, height - 1)[3], 255) << "opaque";
    }
    stbi_image_free(image);
    std::filesystem::remove(path);
}

TEST_F(ScreenshotTest, FailuresAreOneLogLine) {
    EXPECT_FALSE(WriteScreenshotPng("no/such/folder/shot.png", size.x, size.y, log));
    EXPECT_FALSE(WriteScreenshotPng("shot.png", 0, size.y, log));
    const std::vector<std::string> lines = log.Lines();
    // Fatal, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("no/such/folder/shot.png"), std::string::npos);
}

}  // namespace
}  // namespace racer
