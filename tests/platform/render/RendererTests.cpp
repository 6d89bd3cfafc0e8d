/*
 * Renders small scenes through the 3D renderer and checks both the pixels read back and the
 * frame's statistics. The fixture provides a started renderer, a plain sky without fog and a white
 * 2 m cube; a test changes the camera or environment and then calls Draw, which begins a frame,
 * submits the items, ends it and captures the picture. Pixel and Stats then describe that latest
 * frame. Sampling points are fixed fractions of the frame or come from PixelOf, which projects a
 * world point through the camera, so the camera has to be set before either is used. One test
 * needs no window and covers running without a context.
 */
#include "platform/render/Renderer.h"

#include "GlTestSupport.h"
#include "platform/core/Math.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Overlay2D.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace racer {
namespace {

using test::Rgb;

// As a tint, white leaves a mesh's own colours as they are.
const glm::vec4 kWhite(1.0f);
const glm::vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
// Its red is about 26 of 255, well below the 80 that the tests ask of a lit red box, so the two
// cannot be mistaken for each other.
const glm::vec3 kSky(0.1f, 0.2f, 0.9f);

// GoogleTest builds a new fixture for each test, so quality levels, camera moves and loaded meshes
// do not carry over from one to the next.
class RendererTest : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be checked for here
        // before the renderer is started.
        if (IsSkipped()) return;
        ASSERT_TRUE(renderer.Init(log)) << (log.Lines().empty() ? "" : log.Lines().front());
        environment.skyColor = kSky;
        // Fog would shift colours with distance, so it is off unless a test asks for it.
        environment.fogEnabled = false;
        // White, so the tint alone decides the colour. The faces lie 1 m from the centre: placed
        // at z = 5, the cube shows its front at z = 4.
        cube = renderer.LoadMesh(BuildBox({2.0f, 2.0f, 2.0f}, kWhite));
        ASSERT_TRUE(cube.IsValid());
    }
    void TearDown() override {
        // Comes before the base class takes down its part, in the reverse order of SetUp, and also
        // runs when SetUp skipped or failed.
        renderer.Shutdown();
        GlTest::TearDown();
    }

    static glm::mat4 At(glm::vec3 position, float scale = 1.0f) {
        // Scales about the mesh's own origin and moves it afterwards, so the scale does not shift
        // the position.
        return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
    }

    // One frame of the given items, read back.
    void Draw(const std::vector<DrawItem>& list, glm::ivec2 viewport = glm::ivec2(0)) {
        // A zero viewport stands for the full frame.
        renderer.BeginFrame(camera, environment, viewport == glm::ivec2(0) ? size : viewport);
        for (const DrawItem& item : list) renderer.Submit(item);
        renderer.EndFrame();
        Capture();
    }

    Renderer renderer;
    Camera camera;
    Environment environment;
    MeshHandle cube;
};

TEST(RendererWithoutContext, RefusesToStartAndStaysHarmless) {
    // Headless runs build the renderer and overlay but never get a context.
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    Renderer renderer;
    EXPECT_FALSE(renderer.Init(log));
    EXPECT_FALSE(renderer.IsReady());
    EXPECT_FALSE(renderer.LoadMesh(BuildBox({1, 1, 1}, kWhite)).IsValid());
    renderer.BeginFrame(Camera{}, Environment{}, {320, 240});
    renderer.Submit(MeshHandle{}, glm::mat4(1.0f));
    renderer.EndFrame();
    // The calls above have to pass as no-ops, even with an invalid handle and without a frame that
    // really began.
    EXPECT_EQ(renderer.Stats().drawn, 0);
    Overlay2D overlay;
    EXPECT_FALSE(overlay.Init(log));
    overlay.Begin({320, 240});
    overlay.DrawRect({{0, 0}, {10, 10}}, kWhite);
    overlay.DrawText("3", glm::vec2(0.0f), TextStyle{});
    overlay.End();
    // One line for each of the two failed starts; the refused load and the draw calls add none.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(RendererTest, RedBoxInFrontOfTheCameraOnEveryQualityLevel) {
    for (int level = 0; level < kQualityLevelCount; ++level) {
        renderer.SetQualityLevel(level);
        // An item is a mesh, its model matrix, a tint and whether it is emissive.
        Draw({{cube, At({0.0f, 0.0f, 5.0f}), kRed, false}});
        const Rgb centre = Pixel(size.x / 2, size.y / 2);
        EXPECT_GT(centre.r, 80) << "level " << level << " centre " << centre;
        // Compares channels with each other, because the exact brightness depends on the default
        // sun and ambient light.
        EXPECT_LT(centre.g, centre.r / 3) << "level " << level;
        EXPECT_LT(centre.b, centre.r / 3) << "level " << level;
        for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(size.x - 1, size.y - 1)}) {
            EXPECT_TRUE(Pixel(corner.x, corner.y).Near(kSky)) << "level " << level << " " << Pixel(corner.x, corner.y);
        }
        EXPECT_EQ(renderer.Stats().drawn, 1);
    }
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(RendererTest, GameAxesShowRightAsRightAndUpAsUp) {
    // Pixel positions are written out for a 160×120 frame: 72 % of the width is column 115, whose
    // mirror image is column 45, and 21 % of the height is row 25, mirrored in row 95. A flipped
    // axis would swap the two.
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::ivec2 expectRed;  // pixel that must be covered
        glm::ivec2 expectSky;  // its mirror image, which must not
    };
    // 60° vertical view, 4:3: x = 2 at z = 6 lands at about 72 % of the width, y = 2 at
    // about 21 % of the height from the top.
    const Case cases[] = {
        {"right", {2.0f, 0.0f, 6.0f}, {115, 60}, {45, 60}},
        {"up", {0.0f, 2.0f, 6.0f}, {80, 25}, {80, 95}},
    };
    for (const Case& c : cases) {
        Draw({{cube, At(c.position, 0.4f), kRed, false}});
        EXPECT_GT(Pixel(c.expectRed.x, c.expectRed.y).r, 80) << c.name;
        EXPECT_TRUE(Pixel(c.expectSky.x, c.expectSky.y).Near(kSky)) << c.name;
    }
    // Turned 90° about Y the camera looks along +X.
    camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Draw({{cube, At({6.0f, 0.0f, 0.0f}), kRed, false}});
    EXPECT_GT(Pixel(size.x / 2, size.y / 2).r, 80);
    camera.rotation = LookRotation({0.0f, 0.0f, -1.0f});
    Draw({{cube, At({6.0f, 0.0f, 0.0f}), kRed, false}});
    EXPECT_TRUE(Pixel(size.x / 2, size.y / 2).Near(kSky)) << "behind the camera now";
}

TEST_F(RendererTest, BackFacesAreCulled) {
    const MeshHandle quad = renderer.LoadMesh(BuildQuad({4.0f, 4.0f}, kWhite));
    // The quad faces +Y; turned −90° about X it faces the camera (−Z), +90° away from it.
    const glm::mat4 facing = glm::rotate(At({0, 0, 5}), glm::radians(-90.0f), glm::vec3(1, 0, 0));
    // Same mesh, place and tint as the other matrix, so only the side turned to the camera can
    // explain a different picture.
    const glm::mat4 away = glm::rotate(At({0, 0, 5}), glm::radians(90.0f), glm::vec3(1, 0, 0));
    Draw({{quad, facing, kRed, false}});
    EXPECT_GT(Pixel(size.x / 2, size.y / 2).r, 80);
    Draw({{quad, away, kRed, false}});
    EXPECT_TRUE(Pixel(size.x / 2, size.y / 2).Near(kSky)) << Pixel(size.x / 2, size.y / 2);
}

TEST_F(RendererTest, SunLightsFacesTurnedToIt) {
    // The direction is the way the light travels, here straight down, so the top face gets all of
    // it and the upright faces none.
    environment.sunDirection = {0.0f, -1.0f, 0.0f};
    environment.sunColor = glm::vec3(0.6f);
    environment.ambientColor = glm::vec3(0.3f);
    camera.position = {0.0f, 4.0f, 0.0f};
    camera.rotation = LookRotation(glm::vec3(0.0f, 0.0f, 5.0f) - camera.position);
    Draw({{cube, At({0, 0, 5}), kWhite, false}});
    // The middle of the top face and of the front face.
    const glm::ivec2 top = PixelOf(camera, {0.0f, 1.0f, 5.0f});
    const glm::ivec2 front = PixelOf(camera, {0.0f, 0.0f, 4.0f});
    // Top: ambient + sun = 0.9; front: ambient only = 0.3.
    EXPECT_TRUE(Pixel(top.x, top.y).Near(glm::vec3(0.9f), 4)) << Pixel(top.x, top.y);
    EXPECT_TRUE(Pixel(front.x, front.y).Near(glm::vec3(0.3f), 4)) << Pixel(front.x, front.y);
}

TEST_F(RendererTest, NormalsFollowNonUniformScale) {
    // A square facing (1, 1, −1): stretched three times along Y its true normal leans
    // towards X (the inverse transpose), not towards Y as the plain model matrix would say.
    const glm::vec3 n = glm::normalize(glm::vec3(1.0f, 1.0f, -1.0f));
    // Together with v this spans the square's plane. The cross product is usable because n is not
    // parallel to Z.
    const glm::vec3 u = glm::normalize(glm::cross(n, glm::vec3(0, 0, 1)));
    const glm::vec3 v = glm::cross(n, u);
    MeshBuilder builder;
    // Corners one unit along u and v make a 2×2 square around the origin, and passing −n turns its
    // front towards n.
    builder.AddQuadFacingAway(-u - v, u - v, u + v, -u + v, -n, kWhite);
    const MeshHandle tilted = renderer.LoadMesh(builder.Take());
    // Light travelling along −X with no ambient makes the brightness equal to the x part of the
    // normal, so the pixel's red channel reads the normal directly.
    environment.sunDirection = {-1.0f, 0.0f, 0.0f};
    environment.sunColor = glm::vec3(1.0f);
    environment.ambientColor = glm::vec3(0.0f);
    Draw({{tilted, glm::scale(At({0, 0, 5}), {1.0f, 3.0f, 1.0f}), kWhite, false}});
    // The inverse transpose divides y by 3: (1, 1/3, −1) normalised has x = 0.69, a red of about
    // 175. The plain model matrix would give (1, 3, −1), x = 0.30 and about 77, far outside the
    // tolerance.
    const glm::vec3 truth = glm::normalize(glm::vec3(n.x, n.y / 3.0f, n.z));
    EXPECT_NEAR(Pixel(size.x / 2, size.y / 2).r, truth.x * 255.0f, 4.0f) << Pixel(size.x / 2, size.y / 2);
}

TEST_F(RendererTest, ColourIsVertexColourTimesTintAndEmissiveIgnoresLight) {
    const MeshHandle yellow = renderer.LoadMesh(BuildBox({2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 0.0f, 1.0f}));
    // Full ambient and no sun make the light factor 1 on all faces, so the pixel is vertex colour
    // times tint: (1, 1, 0) times (0.5, 1, 1) is (0.5, 1, 0).
    environment.sunColor = glm::vec3(0.0f);
    environment.ambientColor = glm::vec3(1.0f);
    Draw({{yellow, At({0, 0, 5}), {0.5f, 1.0f, 1.0f, 1.0f}, false}});
    EXPECT_TRUE(Pixel(size.x / 2, size.y / 2).Near({0.5f, 1.0f, 0.0f})) << Pixel(size.x / 2, size.y / 2);

    // In the dark, a lit red box is black and an emissive one (a brake light) full red.
    environment.ambientColor = glm::vec3(0.0f);
    Draw({{cube, At({-1.5f, 0, 6}, 0.5f), kRed, false}, {cube, At({1.5f, 0, 6}, 0.5f), kRed, true}});
    // At half scale the cubes have their front faces at z = 5.5, which is where both samples are
    // taken.
    const glm::ivec2 lit = PixelOf(camera, {-1.5f, 0, 5.5f});
    const glm::ivec2 glowing = PixelOf(camera, {1.5f, 0, 5.5f});
    EXPECT_TRUE(Pixel(lit.x, lit.y).Near(glm::vec3(0.0f))) << Pixel(lit.x, lit.y);
    EXPECT_TRUE(Pixel(glowing.x, glowing.y).Near({1.0f, 0.0f, 0.0f})) << Pixel(glowing.x, glowing.y);
}

TEST_F(RendererTest, FogHidesFarThingsInItsColour) {
    environment.fogEnabled = true;
    environment.fogColor = {1.0f, 1.0f, 0.0f};
    environment.fogStart = 10.0f;
    environment.fogEnd = 20.0f;
    // Five times the size, the cube still has its front at 35 m, well past the end of the fog.
    Draw({{cube, At({0, 0, 40}, 5.0f), kRed, false}});
    EXPECT_TRUE(Pixel(size.x / 2, size.y / 2).Near(environment.fogColor)) << Pixel(size.x / 2, size.y / 2);
    // The front is at 4 m, before the fog starts, so no fog green may show on it.
    Draw({{cube, At({0, 0, 5}), kRed, false}});
    EXPECT_GT(Pixel(size.x / 2, size.y / 2).r, 80);
    EXPECT_LT(Pixel(size.x / 2, size.y / 2).g, 20);
    // Half way through the fog, half fog colour.
    environment.ambientColor = glm::vec3(1.0f);
    environment.sunColor = glm::vec3(0.0f);
    Draw({{cube, At({0, 0, 16}), kRed, false}});  // front face at 15 m
    // (15 − 10) / (20 − 10) is one half. Green is measured because the box has none of its own,
    // while red is full in both the box and the fog.
    EXPECT_NEAR(Pixel(size.x / 2, size.y / 2).g, 128, 8);
}

TEST_F(RendererTest, ShadowsDarkenTheGroundUnderABoxOnlyFromLevelOne) {
    const MeshHandle ground = renderer.LoadMesh(BuildQuad({40.0f, 40.0f}, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f)));
    // Nearly overhead: over the 2 m below the box the shadow moves only about 0.1 m, so the ground
    // at (3, 0, 0) stays within the shadow of the 1 m wide box.
    environment.sunDirection = {0.05f, -1.0f, 0.05f};
    // Dim enough that lit ground does not saturate, so partial self-shadowing would show.
    environment.sunColor = glm::vec3(0.5f);
    // Lit ground comes to about 0.8 × (0.3 + 0.5) = 0.64 and shaded ground to 0.8 × 0.3 = 0.24.
    environment.ambientColor = glm::vec3(0.3f);
    camera.position = {0.0f, 10.0f, -10.0f};
    camera.rotation = LookRotation(-camera.position);
    // The box floats above (3, 0, 0); the camera sees that ground spot past the box.
    const glm::ivec2 shaded = PixelOf(camera, {3.0f, 0.0f, 0.0f});
    const glm::ivec2 open = PixelOf(camera, {-3.0f, 0.0f, 0.0f});
    int openAtLevel0 = 0;
    for (int level = 0; level < kQualityLevelCount; ++level) {
        renderer.SetQualityLevel(level);
        Draw({{ground, glm::mat4(1.0f), kWhite, false}, {cube, At({3.0f, 2.0f, 0.0f}, 0.5f), kWhite, false}});
        const Rgb under = Pixel(shaded.x, shaded.y);
        const Rgb lit = Pixel(open.x, open.y);
        if (level == 0) {
            // Kept as the reference for the higher levels, so the loop has to start at level 0.
            openAtLevel0 = lit.Brightness();
            EXPECT_NEAR(under.Brightness(), lit.Brightness(), 6) << "no shadows at level 0";
            EXPECT_EQ(renderer.Stats().shadowCasters, 0);
        } else {
            EXPECT_LT(under.Brightness(), lit.Brightness() - 90) << "level " << level << " " << under << " vs " << lit;
            // Lit ground is as bright as without shadows: no self-shadowing acne.
            EXPECT_NEAR(lit.Brightness(), openAtLevel0, 6) << "level " << level;
            // The ground counts as a caster as well as the box.
            EXPECT_EQ(renderer.Stats().shadowCasters, 2);
        }
    }
}

TEST_F(RendererTest, CastersOutsideTheViewStillCastIntoIt) {
    const MeshHandle ground = renderer.LoadMesh(BuildQuad({60.0f, 60.0f}, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f)));
    environment.sunColor = glm::vec3(0.5f);
    environment.ambientColor = glm::vec3(0.3f);
    // Looking straight down from 10 m; a wide slab at 12 m is above (behind) the camera,
    // and a slanting sun throws its shadow onto the ground the camera sees.
    camera.position = {0.0f, 10.0f, 0.0f};
    // The view is vertical, so the up direction is given explicitly; +Z becomes the top of the
    // picture.
    camera.rotation = LookRotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // Light moves 0.5 m along X for each metre it falls. From 12 m up that is 6 m, so the slab at
    // x = −6 shades x = 0, right at the centre of the view.
    environment.sunDirection = {0.5f, -1.0f, 0.0f};
    renderer.SetQualityLevel(1);
    Draw({{ground, glm::mat4(1.0f), kWhite, false}, {cube, glm::scale(At({-6.0f, 12.0f, 0.0f}), {2.0f, 0.2f, 2.0f}), kWhite, false}});
    // Leaving an item out of the view pass must not also drop it from the shadow pass.
    EXPECT_EQ(renderer.Stats().culled, 1) << "the slab itself is out of view";
    const Rgb under = Pixel(size.x / 2, size.y / 2);
    // A tenth of the way down the frame is ground about 4.6 m from the centre, while the shadow of
    // the 4 m wide slab ends about 2 m from it.
    const Rgb open = Pixel(size.x / 2, size.y / 10);
    EXPECT_LT(under.Brightness(), open.Brightness() - 90) << under << " vs " << open;
}

TEST_F(RendererTest, TranslucentItemsBlendOverOpaqueOnesWhateverTheOrder) {
    // The translucent cube is submitted first although it is nearer. Blended in that order it
    // would mix with the sky and not with the red cube. Both are emissive, so lighting does not
    // alter the sums.
    Draw({{cube, At({0, 0, 4}, 0.8f), {0.0f, 0.0f, 1.0f, 0.5f}, true}, {cube, At({0, 0, 9}, 2.0f), kRed, true}});
    const Rgb mixed = Pixel(size.x / 2, size.y / 2);
    EXPECT_NEAR(mixed.r, 128, 6) << mixed;
    EXPECT_NEAR(mixed.b, 128, 6) << mixed;

    // Two translucent layers over the sky blend far first: blue over (red over sky).
    Draw({{cube, At({0, 0, 4}, 0.8f), {0.0f, 0.0f, 1.0f, 0.5f}, true}, {cube, At({0, 0, 8}), {1.0f, 0.0f, 0.0f, 0.5f}, true}});
    const Rgb layered = Pixel(size.x / 2, size.y / 2);
    // Comes to (0.275, 0.05, 0.725). Blending the near layer first would leave red on top, with a
    // red channel of 0.525. Each cube adds one layer only, as its back faces are culled.
    const glm::vec3 expected = 0.5f * glm::vec3(0, 0, 1) + 0.5f * (0.5f * glm::vec3(1, 0, 0) + 0.5f * kSky);
    EXPECT_TRUE(layered.Near(expected, 4)) << layered;
}

TEST_F(RendererTest, BatchesByMeshAndCullsWhatIsOutOfView) {
    const MeshHandle meshes[3] = {cube, renderer.LoadMesh(BuildCylinder(0.5f, 1.0f, 8, kWhite)),
                                  renderer.LoadMesh(BuildTree(2.0f, 0.6f, kWhite, kWhite))};
    std::vector<DrawItem> list;
    int64_t triangles = 0;
    // In the order of the meshes: 12 for the box, 32 for the eight-sided cylinder and 24 for the
    // tree.
    const int64_t perMesh[3] = {12, 8 * 2 + 8 * 2, 5 * 2 + 7 * 2};
    for (int i = 0; i < 300; ++i) {
        // Interleaved meshes on a grid in front of the camera.
        const glm::vec3 at(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) * 0.5f - 4.0f, 40.0f);
        // The grid is 20 wide and 15 high, from −10 to 9 across and −4 to 3 up, which at 40 m lies
        // well inside the view. Neighbours use different meshes, so drawing in submission order
        // would need a call for nearly every item.
        list.push_back({meshes[i % 3], At(at, 0.2f), kWhite, false});
        triangles += perMesh[i % 3];
    }
    // Behind the camera, from z = −5 to z = −54. Their triangles are not added to the expected
    // total.
    for (int i = 0; i < 50; ++i) list.push_back({meshes[i % 3], At({0.0f, 0.0f, -5.0f - i}), kWhite, false});
    Draw(list);
    const RenderStats& stats = renderer.Stats();
    EXPECT_EQ(stats.submitted, 350);
    EXPECT_EQ(stats.drawn, 300);
    EXPECT_EQ(stats.culled, 50);
    // One call per mesh, however the items were interleaved.
    EXPECT_EQ(stats.drawCalls, 3);
    // A hundred of each mesh: 100 × (12 + 32 + 24) = 6800.
    EXPECT_EQ(stats.triangles, triangles);
}

TEST_F(RendererTest, StaleAndBadMeshesAreHarmless) {
    const MeshHandle first = renderer.LoadMesh(BuildBox({1, 1, 1}, kWhite));
    renderer.UnloadMesh(first);
    EXPECT_FALSE(renderer.IsMeshLoaded(first));
    const MeshHandle second = renderer.LoadMesh(BuildBox({1, 1, 1}, kWhite));
    EXPECT_EQ(second.index, first.index) << "slot reused";
    // The handles share an index and still differ, which is how an old one can be told from the
    // new mesh in its slot.
    EXPECT_NE(second, first);
    EXPECT_TRUE(renderer.IsMeshLoaded(second));
    renderer.UnloadMesh(first);  // stale: must not free the new mesh
    EXPECT_TRUE(renderer.IsMeshLoaded(second));

    // One handle whose mesh was unloaded and one that never had a mesh. Both are counted as
    // skipped, and the rest of the frame goes on.
    Draw({{first, At({0, 0, 5}), kRed, false}, {MeshHandle{}, At({0, 0, 5}), kRed, false}});
    EXPECT_EQ(renderer.Stats().skipped, 2);
    EXPECT_TRUE(Pixel(size.x / 2, size.y / 2).Near(kSky));

    MeshData broken = BuildBox({1, 1, 1}, kWhite);
    // Three indices are added so that they still form whole triangles, leaving 9999 as the only
    // thing wrong.
    broken.indices.push_back(9999);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    EXPECT_FALSE(renderer.LoadMesh(broken).IsValid());
    EXPECT_FALSE(renderer.LoadMesh(MeshData{}).IsValid());
    // One line for each refused load; drawing with the stale handles logged nothing.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("index out of range"));
}

TEST_F(RendererTest, QualityLevelIsClampedAndLogged) {
    renderer.SetQualityLevel(7);
    EXPECT_EQ(renderer.QualityLevel(), 2);
    renderer.SetQualityLevel(-1);
    EXPECT_EQ(renderer.QualityLevel(), 0);
    // One line for each of the two calls.
    EXPECT_EQ(log.Lines().size(), 2u);
    // A size of 0 means no shadow map, which matches level 0 drawing no shadows.
    EXPECT_EQ(QualityPresetFor(0).shadowMapSize, 0);
    EXPECT_EQ(QualityPresetFor(2).shadowMapSize, 2048);
    EXPECT_EQ(QualityPresetFor(2).msaaSamples, 4);
}

TEST_F(RendererTest, MultisampledTargetFollowsTheViewportSize) {
    renderer.SetQualityLevel(2);
    Draw({{cube, At({0, 0, 5}), kRed, false}});
    // A smaller viewport: the picture fills the lower-left quarter only.
    Draw({{cube, At({0, 0, 5}), kRed, false}}, size / 2);
    // The viewport starts at the lower left while rows are counted from the top, so the quarter's
    // centre is three quarters of the way down.
    EXPECT_GT(Pixel(size.x / 4, size.y * 3 / 4).r, 80) << "centre of the lower-left quarter";
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RendererTest, MeshesPastSixtyFiveThousandVerticesUseWideIndices) {
    // A hundred 64-sided cylinders of 768 vertices each, as one mesh.
    MeshBuilder builder;
    const MeshData cylinder = BuildCylinder(0.25f, 0.5f, 64, kRed);
    // A 10×10 grid, 0.6 m apart and from −2.7 to 2.7 both ways. At 6 m the view reaches about 3.46
    // m up and down, so the last one is still in the picture.
    auto place = [](int i) { return glm::vec3(static_cast<float>(i % 10) * 0.6f - 2.7f, static_cast<float>(i / 10) * 0.6f - 2.7f, 6.0f); };
    for (int i = 0; i < 100; ++i) builder.AddMesh(cylinder, At(place(i)));
    const MeshData many = builder.Take();
    // 100 × 768 is 76800. The check stops the test if the cylinder ever gets fewer vertices and
    // the mesh would fit 16-bit indices after all.
    ASSERT_GT(many.VertexCount(), 65535u);
    const MeshHandle mesh = renderer.LoadMesh(many);
    ASSERT_TRUE(mesh.IsValid());
    Draw({{mesh, glm::mat4(1.0f), kWhite, false}});
    // The last cylinder must be there: with 16-bit indices it would wrap to the first ones.
    const glm::ivec2 last = PixelOf(camera, place(99) - glm::vec3(0.0f, 0.0f, 0.25f));
    EXPECT_GT(Pixel(last.x, last.y).r, 60) << Pixel(last.x, last.y);
}

}  // namespace
}  // namespace racer
