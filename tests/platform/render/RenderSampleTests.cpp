// A small scene drawn with every building block, written to a PNG to look at:
//   RACER_RENDER_SAMPLE=out.png ./test_platform_render --gtest_filter='RenderSample*'
// Without the variable the picture goes to the test temp folder (its path is printed);
// RACER_RENDER_SAMPLE_QUALITY=0|1|2 picks the quality level (default 2).
#include "GlTestSupport.h"
#include "platform/core/Math.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace racer {
namespace {

// Holds a renderer and an overlay but starts neither, because the test first opens its own, larger
// window. TearDown therefore also meets objects that were never started, if the test is skipped or
// stops early.
class RenderSample : public test::GlTest {
protected:
    void TearDown() override {
        overlay.Shutdown();
        renderer.Shutdown();
        GlTest::TearDown();
    }
    Renderer renderer;
    Overlay2D overlay;
};

TEST_F(RenderSample, WritesAPictureOfEveryBuildingBlock) {
    // A larger frame than the other tests, for looking at.
    ASSERT_TRUE(window.Open("render sample", 640, 360, log));
    // The drawable can differ from the 640×360 asked for on scaled displays. Viewport, overlay
    // layout and the saved picture all use this size, so it is read again before the first frame.
    size = window.DrawableSize();
    ASSERT_TRUE(renderer.Init(log));
    ASSERT_TRUE(overlay.Init(log));

    // Meshes are loaded once and submitted by handle, many times within a frame and again in the
    // second frame.
    const MeshHandle ground = renderer.LoadMesh(BuildQuad({200.0f, 200.0f}, {0.35f, 0.6f, 0.3f, 1.0f}));
    const MeshHandle road = renderer.LoadMesh(BuildQuad({8.0f, 200.0f}, {0.3f, 0.3f, 0.32f, 1.0f}));
    const MeshHandle kerbRed = renderer.LoadMesh(BuildBox({0.6f, 0.1f, 2.0f}, {0.9f, 0.1f, 0.1f, 1.0f}));
    const MeshHandle kerbWhite = renderer.LoadMesh(BuildBox({0.6f, 0.1f, 2.0f}, {0.95f, 0.95f, 0.95f, 1.0f}));
    const MeshHandle tree = renderer.LoadMesh(BuildTree(6.0f, 1.6f, {0.15f, 0.45f, 0.2f, 1.0f}, {0.45f, 0.3f, 0.15f, 1.0f}));
    const MeshHandle body = renderer.LoadMesh(BuildCarBody(4.2f, 1.8f, 1.25f, {0.1f, 0.3f, 0.85f, 1.0f}, {0.1f, 0.12f, 0.15f, 1.0f}));
    const MeshHandle wheel = renderer.LoadMesh(BuildWheel(0.34f, 0.26f, {0.08f, 0.08f, 0.08f, 1.0f}, {0.75f, 0.75f, 0.8f, 1.0f}));
    const MeshHandle lamp = renderer.LoadMesh(BuildBox({0.35f, 0.12f, 0.05f}, {1.0f, 0.1f, 0.1f, 1.0f}));
    const MeshHandle post = renderer.LoadMesh(BuildCylinder(0.15f, 2.0f, 8, {0.9f, 0.9f, 0.9f, 1.0f}));
    const MeshHandle smoke = renderer.LoadMesh(BuildBox({1.0f, 1.0f, 1.0f}, {0.85f, 0.85f, 0.85f, 1.0f}));

    Camera camera;
    camera.position = {-3.2f, 2.0f, -3.6f};
    camera.rotation = LookRotation(glm::vec3(0.0f, 0.6f, 2.0f) - camera.position);
    Environment environment;

    // Draws the whole picture at one quality level. Both frames go through it with the same camera
    // and scene, so the level is the only thing that can make their pixels differ.
    auto drawFrame = [&](int level) {
    renderer.SetQualityLevel(level);
    renderer.BeginFrame(camera, environment, size);
    // Lowered by a centimetre so that it does not fight with the road, which lies at height 0, for
    // the same depth.
    renderer.Submit(ground, glm::translate(glm::mat4(1.0f), {0.0f, -0.01f, 0.0f}));
    renderer.Submit(road, glm::mat4(1.0f));
    // Kerb stones are 2 m long and 2 m apart, so they join end to end from z = −40 to z = 118.
    for (int i = -20; i < 60; ++i) {
        const float z = static_cast<float>(i) * 2.0f;
        const MeshHandle kerb = i % 2 == 0 ? kerbRed : kerbWhite;
        renderer.Submit(kerb, glm::translate(glm::mat4(1.0f), {-4.3f, 0.05f, z}));
        renderer.Submit(kerb, glm::translate(glm::mat4(1.0f), {4.3f, 0.05f, z}));
        if (i % 3 == 0) {
            // The remainder keeps the sign of i, so the trees on this side stand between x = −6
            // and x = −12, clear of the 8 m wide road.
            renderer.Submit(tree, glm::translate(glm::mat4(1.0f), {-9.0f - static_cast<float>(i % 4), 0.0f, z}));
            renderer.Submit(tree, glm::scale(glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, z + 1.0f}), glm::vec3(1.3f)));
        }
        if (i % 5 == 0) renderer.Submit(post, glm::translate(glm::mat4(1.0f), {5.5f, 1.0f, z}));
    }
    // The car, its wheels turned a little (spokes show it), brake lights on.
    const glm::mat4 car = glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.3f, 2.0f}), 0.3f, glm::vec3(0, 1, 0));
    renderer.Submit(body, car);
    for (const glm::vec3 at : {glm::vec3(-0.85f, 0.04f, 1.35f), glm::vec3(0.85f, 0.04f, 1.35f), glm::vec3(-0.85f, 0.04f, -1.3f),
                               glm::vec3(0.85f, 0.04f, -1.3f)}) {
        // Placed in the car's frame first and turned afterwards, so a wheel spins about its own
        // axle and still follows the car's position and heading.
        renderer.Submit(wheel, glm::rotate(glm::translate(car, at), 0.4f, glm::vec3(1, 0, 0)));
    }
    // The last argument makes the lamps emissive, so they keep their full colour whatever the
    // light.
    for (const float x : {-0.6f, 0.6f}) renderer.Submit(lamp, glm::translate(car, {x, 0.55f, -2.11f}), glm::vec4(1.0f), true);
    // Tyre smoke: translucent.
    renderer.Submit(smoke, glm::scale(glm::translate(car, {-0.9f, 0.3f, -2.6f}), glm::vec3(0.8f)), {1, 1, 1, 0.4f});
    // The 3D frame has to be finished before the overlay begins, since the overlay is blended on
    // top of it.
    renderer.EndFrame();

    overlay.Begin(size);
    TextStyle hud;
    hud.pixelSize = 26.0f;
    overlay.DrawRect({{10.0f, 10.0f}, {170.0f, 74.0f}}, {0.0f, 0.0f, 0.0f, 0.45f});
    overlay.DrawText("<color=#FFD900>Pos:</color> 3/8\nLap 2/3", glm::vec2(20.0f, 16.0f), hud);
    TextStyle countdown;
    countdown.pixelSize = 96.0f;
    countdown.align = TextAlign::Center;
    countdown.verticalAlign = VerticalAlign::Middle;
    // The rectangle is the top half of the frame, so the middle-aligned digit sits a quarter of
    // the way down.
    overlay.DrawText("3", ScreenRect{{0.0f, 0.0f}, glm::vec2(static_cast<float>(size.x), static_cast<float>(size.y) * 0.5f)}, countdown);
    const glm::vec2 wheelCentre(90.0f, static_cast<float>(size.y) - 90.0f);
    overlay.DrawRing(wheelCentre, 52.0f, 66.0f, {0.1f, 0.1f, 0.1f, 0.8f});
    for (int spoke = 0; spoke < 3; ++spoke) {
        // Spokes are a third of a turn apart, and the 0.3 is the steering angle.
        const float angle = 0.3f + glm::two_pi<float>() / 3.0f * static_cast<float>(spoke) + glm::half_pi<float>();
        // A bar 52 long centred 28 from the hub reaches from radius 2 to 54, so its outer end runs
        // into the ring, which begins at 52.
        overlay.DrawRotatedRect(wheelCentre + 28.0f * glm::vec2(std::cos(angle), std::sin(angle)), {52.0f, 10.0f}, angle,
                                {0.1f, 0.1f, 0.1f, 0.8f});
    }
    overlay.DrawCircle(wheelCentre, 14.0f, {0.85f, 0.1f, 0.1f, 0.9f});
    TextStyle speed;
    speed.pixelSize = 30.0f;
    speed.align = TextAlign::Right;
    overlay.DrawText("<color=#AAAAAA>km/h</color> 142", glm::vec2(static_cast<float>(size.x) - 16.0f, static_cast<float>(size.y) - 46.0f), speed);
    overlay.End();
    };

    // The same frame without and with shadows: shadows must darken a fair part of it
    // (the trees' shade, the car's), not just a few pixels.
    drawFrame(0);
    Capture();
    // A copy, because the next Capture overwrites the pixels.
    const std::vector<uint8_t> plain = pixels;
    const char* quality = std::getenv("RACER_RENDER_SAMPLE_QUALITY");
    // Text that is not a number gives level 0. Both frames are then drawn alike, and the shadow
    // check below is left out.
    drawFrame(quality ? std::atoi(quality) : 2);
    Capture();
    int shaded = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Pixels are four bytes each. One counts as shaded when its colour sum fell by more than
        // 60: from 600 it has to drop below 540. That keeps slight differences, such as smoothed
        // edges, from counting.
        shaded += pixels[i] + pixels[i + 1] + pixels[i + 2] + 60 < plain[i] + plain[i + 1] + plain[i + 2];
    }
    if (!quality || std::atoi(quality) > 0) {
        // Bytes divided by 4 are pixels, and by 100 one percent of them: 2304 for a 640×360 frame.
        EXPECT_GT(shaded, static_cast<int>(pixels.size() / 4 / 100)) << "under 1 % in shadow";
    }

    const char* requested = std::getenv("RACER_RENDER_SAMPLE");
    const std::filesystem::path path =
        requested ? std::filesystem::path(requested) : std::filesystem::path(::testing::TempDir()) / "out.png";
    // Called after the second frame, so the file shows the requested quality and not the plain
    // level 0.
    ASSERT_TRUE(WriteScreenshotPng(path.string(), size.x, size.y, log));
    std::cout << "render sample written to " << path.string() << "\n";
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();

    // A real picture: many colours, the sky at the top, the ground at the bottom.
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for three channels fixes the step at 3 bytes per pixel, even if the file also stores
    // alpha.
    uint8_t* image = stbi_load(path.string().c_str(), &width, &height, &channels, 3);
    ASSERT_NE(image, nullptr);
    std::set<int> colours;
    // Keeps the top five bits of each channel, packed into one number, so tiny shading differences
    // do not count as new colours. Looking at one pixel in seven is enough for that.
    for (int i = 0; i < width * height; i += 7) colours.insert((image[i * 3] >> 3) << 10 | (image[i * 3 + 1] >> 3) << 5 | image[i * 3 + 2] >> 3);
    EXPECT_GT(colours.size(), 40u);
    // Third row from the top, middle column. The image is loaded with its top row first.
    const uint8_t* sky = image + (static_cast<size_t>(2) * width + width / 2) * 3;
    EXPECT_GT(sky[2], sky[0]) << "blue sky at the top";
    stbi_image_free(image);
}

}  // namespace
}  // namespace racer
