/*
 * Draws shapes, text and images through the 2D overlay into the window's own framebuffer and
 * checks them by reading pixels back. Each test hands a callback to the fixture's Frame, which
 * clears to black, brackets the callback with Begin and End and captures the result, so assertions
 * on pixels come after Frame and see only its latest picture. Coordinates run from the top-left
 * corner with y downwards, both when drawing and when sampling. The whole fixture is skipped when
 * the font cannot be loaded, even for tests that draw no text.
 */
#include "platform/render/Overlay2D.h"

#include "GlTestSupport.h"

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <array>

namespace racer {
namespace {

using test::Rgb;

const glm::vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 kWhite(1.0f);

class OverlayTest : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // Init would go on with the test already skipped.
        if (IsSkipped()) return;
        ASSERT_TRUE(overlay.Init(log));
        if (!overlay.TextFont().IsLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, the overlay before what the base class set up.
        // GoogleTest calls TearDown after a skipped or failed SetUp too, so Shutdown also runs on
        // an overlay that never started.
        overlay.Shutdown();
        GlTest::TearDown();
    }

    // Black frame, then whatever `draw` adds, read back.
    template <typename DrawFn>
    void Frame(DrawFn draw) {
        // The clear and the overlay both write to whatever framebuffer is bound, so the window's
        // own is chosen first, whatever an earlier frame left bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        overlay.Begin(size);
        draw();
        overlay.End();
        Capture();
    }

    // Pixels inside a box (top-down) brighter than the threshold.
    int Lit(glm::ivec2 from, glm::ivec2 to, int threshold = 300) const {
        int count = 0;
        // The box is clipped to the frame and leaves out its lower and right edges, so callers may
        // pass corners outside the picture, and an inclusive corner needs one added.
        for (int y = std::max(from.y, 0); y < std::min(to.y, size.y); ++y) {
            for (int x = std::max(from.x, 0); x < std::min(to.x, size.x); ++x) count += Pixel(x, y).Brightness() > threshold;
        }
        return count;
    }

    Overlay2D overlay;
};

TEST_F(OverlayTest, TextDigitAtTheCentreChangesThePixelsThere) {
    const glm::vec2 centre(size.x / 2.0f, size.y / 2.0f);
    Frame([&] {
        TextStyle style;
        style.pixelSize = 40.0f;
        style.align = TextAlign::Center;
        style.verticalAlign = VerticalAlign::Middle;
        overlay.DrawText("3", ScreenRect{centre - glm::vec2(40.0f), glm::vec2(80.0f)}, style);
    });
    const glm::ivec2 c(centre);
    EXPECT_GT(Lit(c - glm::ivec2(15), c + glm::ivec2(15)), 40);
    // Nothing far from it.
    EXPECT_EQ(Lit({0, 0}, {size.x, 30}), 0);
    // The strip from the left edge to 30 pixels short of the centre stays dark, which text
    // starting at the left of its rectangle, 40 pixels out, would not manage.
    EXPECT_EQ(Lit({0, 0}, {c.x - 30, size.y}), 0);
    // Glyph shapes, not boxes: well under the ink's bounding box is covered.
    glm::ivec2 low(size);
    // The corners start inverted, so the first lit pixel sets both.
    glm::ivec2 high(-1);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            if (Pixel(x, y).Brightness() > 300) {
                low = glm::min(low, glm::ivec2(x, y));
                high = glm::max(high, glm::ivec2(x, y));
            }
        }
    }
    // Both corners are lit pixels themselves, hence the added one: columns 70 to 89 make 20.
    const int box = (high.x - low.x + 1) * (high.y - low.y + 1);
    EXPECT_LT(Lit(low, high + 1), box * 6 / 10);
    // White, not tinted.
    bool sawWhite = false;
    // Glyph edges blend with the black behind them, so a single fully covered pixel is enough to
    // show the colour.
    for (int y = c.y - 15; y < c.y + 15; ++y) {
        for (int x = c.x - 15; x < c.x + 15; ++x) sawWhite |= Pixel(x, y).Near(glm::vec3(1.0f), 2);
    }
    EXPECT_TRUE(sawWhite);
}

TEST_F(OverlayTest, ColourTagsColourTheirRunsOnly) {
    Frame([&] {
        TextStyle style;
        style.pixelSize = 32.0f;
        overlay.DrawText("<color=#FF0000>HH</color>HH", glm::vec2(10.0f, 40.0f), style);
    });
    // Measured without the tags: if the markup took up width, the white letters would start
    // further right than the red ones end.
    const float split = 10.0f + overlay.MeasureText("HH", 32.0f).x;
    int red = 0;
    int white = 0;
    int misplaced = 0;
    for (int y = 30; y < 90; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const Rgb p = Pixel(x, y);
            // Red and white both have a strong red channel, so this drops the background and the
            // soft glyph edges before the colours are told apart.
            if (p.r < 200) continue;
            const bool isRed = p.g < 40 && p.b < 40;
            const bool isWhite = p.g > 200 && p.b > 200;
            red += isRed;
            white += isWhite;
            if ((isRed && x > split + 2) || (isWhite && x < split - 2)) ++misplaced;
        }
    }
    EXPECT_GT(red, 30);
    EXPECT_GT(white, 30);
    EXPECT_EQ(misplaced, 0);
}

TEST_F(OverlayTest, RightAlignedTextEndsAtTheAnchor) {
    const int anchor = size.x - 20;
    Frame([&] {
        TextStyle style;
        style.pixelSize = 30.0f;
        style.align = TextAlign::Right;
        overlay.DrawText("88", glm::vec2(static_cast<float>(anchor), 20.0f), style);
    });
    int rightmost = -1;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            if (Pixel(x, y).Brightness() > 300) rightmost = std::max(rightmost, x);
        }
    }
    // The tolerance leaves room for blank space beside the last digit and for its soft edge.
    EXPECT_NEAR(rightmost, anchor, 4);
}

TEST_F(OverlayTest, RectanglesUseTopLeftPixelCoordinatesAndOpacity) {
    Frame([&] {
        // A rectangle is a position and a size: this one covers columns 10 to 39 and rows 10 to
        // 29, so columns 9 and 40 below are the first ones outside it.
        overlay.DrawRect({{10.0f, 10.0f}, {30.0f, 20.0f}}, kRed);
        overlay.DrawRect({{100.0f, 60.0f}, {40.0f, 40.0f}}, {1.0f, 1.0f, 1.0f, 0.5f});
    });
    EXPECT_TRUE(Pixel(25, 20).Near({1, 0, 0})) << Pixel(25, 20);
    EXPECT_TRUE(Pixel(25, size.y - 20).Near({0, 0, 0})) << "not flipped: " << Pixel(25, size.y - 20);
    EXPECT_TRUE(Pixel(9, 20).Near({0, 0, 0}));
    EXPECT_TRUE(Pixel(40, 20).Near({0, 0, 0}));
    EXPECT_TRUE(Pixel(120, 80).Near(glm::vec3(0.5f), 2)) << Pixel(120, 80);
}

TEST_F(OverlayTest, CirclesRingsAndRotatedShapes) {
    const glm::vec2 c(60.0f, 60.0f);
    Frame([&] {
        overlay.DrawCircle(c, 20.0f, kRed);
        overlay.DrawRing({130.0f, 60.0f}, 15.0f, 25.0f, kWhite);
    });
    EXPECT_TRUE(Pixel(60, 60).Near({1, 0, 0}));
    EXPECT_TRUE(Pixel(60 + 17, 60).Near({1, 0, 0}));
    EXPECT_TRUE(Pixel(60 + 23, 60).Near({0, 0, 0}));
    // The pixel's centre is 14.5 from the circle's on both axes, about 20.5 away, so just beyond
    // the radius of 20. A square of the same width would cover it.
    EXPECT_TRUE(Pixel(60 + 14, 60 + 14).Near({0, 0, 0})) << "round, not square";
    EXPECT_TRUE(Pixel(130, 60).Near({0, 0, 0})) << "ring has a hole";
    EXPECT_TRUE(Pixel(130, 60 - 20).Near({1, 1, 1}));
    EXPECT_TRUE(Pixel(130 + 20, 60).Near({1, 1, 1}));
    EXPECT_TRUE(Pixel(130 + 28, 60).Near({0, 0, 0}));

    // A bar turned a quarter turn stands upright; an arc covers only its angles (clockwise
    // from +x on screen, so a quarter arc from 0 reaches straight down).
    Frame([&] {
        // Upright, the bar spans rows 30 to 90 and columns 37 to 43. Lying flat it would reach
        // column 70 and cover the second sample, at (60, 60).
        overlay.DrawRotatedRect({40.0f, 60.0f}, {60.0f, 6.0f}, glm::half_pi<float>(), kWhite);
        overlay.DrawArc({120.0f, 60.0f}, 10.0f, 20.0f, 0.0f, glm::half_pi<float>(), kRed);
    });
    EXPECT_TRUE(Pixel(40, 35).Near({1, 1, 1}));
    EXPECT_TRUE(Pixel(60, 60).Near({0, 0, 0}));
    EXPECT_TRUE(Pixel(120, 75).Near({1, 0, 0})) << "below the centre";
    EXPECT_TRUE(Pixel(120, 45).Near({0, 0, 0})) << "above the centre";
    EXPECT_TRUE(Pixel(105, 60).Near({0, 0, 0})) << "left of the centre";
}

TEST_F(OverlayTest, ImagesKeepTheirOrientation) {
    // 2×2: red, green on the top row; blue, white below.
    const std::array<uint8_t, 16> pixels2x2{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const OverlayImage image = overlay.LoadImage(pixels2x2.data(), 2, 2);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(overlay.ImageSize(image), glm::ivec2(2, 2));
    // Bilinear filtering blends neighbours a little even near texel centres.
    const int w = size.x;
    const int h = size.y;
    Frame([&] { overlay.DrawImage(image, {{0.0f, 0.0f}, glm::vec2(size)}); });
    // A 2×2 image stretched over the frame has its texel centres at the quarter points, where
    // filtering mixes in the least of the neighbours.
    EXPECT_TRUE(Pixel(w / 4, h / 4).Near({1, 0, 0}, 8)) << Pixel(w / 4, h / 4);
    EXPECT_TRUE(Pixel(3 * w / 4, h / 4).Near({0, 1, 0}, 8)) << Pixel(3 * w / 4, h / 4);
    EXPECT_TRUE(Pixel(w / 4, 3 * h / 4).Near({0, 0, 1}, 8)) << Pixel(w / 4, 3 * h / 4);
    EXPECT_TRUE(Pixel(3 * w / 4, 3 * h / 4).Near({1, 1, 1}, 8));

    // Turned a quarter clockwise, the red top-left corner goes to the top-right.
    Frame([&] { overlay.DrawImageRotated(image, {80.0f, 60.0f}, {100.0f, 100.0f}, glm::half_pi<float>(), kWhite); });
    // Texel centres lie 25 pixels from the middle of the 100-pixel image. Clockwise with y down,
    // (x, y) becomes (−y, x), so red moves from (−25, −25) to (25, −25) and blue from (−25, 25) to
    // (−25, −25).
    EXPECT_TRUE(Pixel(80 + 25, 60 - 25).Near({1, 0, 0}, 8)) << Pixel(105, 35);
    EXPECT_TRUE(Pixel(80 - 25, 60 - 25).Near({0, 0, 1}, 8)) << Pixel(55, 35);

    // Half opacity tint over black.
    Frame([&] { overlay.DrawImage(image, {{0.0f, 0.0f}, glm::vec2(size)}, {1, 1, 1, 0.5f}); });
    EXPECT_TRUE(Pixel(3 * w / 4, 3 * h / 4).Near(glm::vec3(0.5f), 8));

    overlay.UnloadImage(image);
    EXPECT_FALSE(overlay.IsImageLoaded(image));
    // A new image takes the freed slot; the old handle must not draw it.
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    const OverlayImage next = overlay.LoadImage(white.data(), 1, 1);
    // The shared index gives the next check its meaning: had the slot stayed empty, the old handle
    // would have had nothing to draw anyway.
    EXPECT_EQ(next.index, image.index);
    Frame([&] { overlay.DrawImage(image, {{0.0f, 0.0f}, glm::vec2(size)}); });
    EXPECT_TRUE(Pixel(w / 4, h / 4).Near({0, 0, 0}, 8)) << "a stale image draws nothing";
}

TEST_F(OverlayTest, BadImagesAreRefusedWithOneLogLine) {
    const std::array<uint8_t, 4> one{1, 2, 3, 4};
    EXPECT_FALSE(overlay.LoadImage(nullptr, 2, 2).IsValid());
    EXPECT_FALSE(overlay.LoadImage(one.data(), 0, 1).IsValid());
    // The array holds a single pixel, so an oversized height has to be refused before the data is
    // read.
    EXPECT_FALSE(overlay.LoadImage(one.data(), 1, 100000).IsValid());
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(OverlayTest, OpacityFadesTextAndItsTaggedRuns) {
    Frame([&] {
        TextStyle style;
        style.pixelSize = 48.0f;
        style.opacity = 0.5f;
        overlay.DrawText("<color=#00FF00>I</color>I", glm::vec2(20.0f, 20.0f), style);
    });
    int brightest = 0;
    for (int y = 0; y < size.y; ++y) {
        // The first letter has only green and the second is white, so the larger of red and green
        // catches either one. Half of 255 rounds to 128; a tagged run that ignored the style's
        // opacity would reach 255.
        for (int x = 0; x < size.x; ++x) brightest = std::max({brightest, Pixel(x, y).r, Pixel(x, y).g});
    }
    EXPECT_NEAR(brightest, 128, 3);
}

}  // namespace
}  // namespace racer
