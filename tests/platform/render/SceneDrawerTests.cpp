/*
 * Builds small scenes, draws them with SceneDrawer and checks both the pixels read back and the
 * lists the drawer collected. The fixture prepares a scene with one camera and keeps it pending
 * while a test adds objects; Begin then hands it to the engine, and DrawFrame draws it and
 * captures the picture that At samples. Local components and a scene system supply lamps, lagging
 * poses, particles and debug lines through the interfaces the drawer reads. Colour checks mostly
 * compare channels with a margin, so lighting may change the shade without breaking them.
 */
#include "platform/render/SceneDrawer.h"

#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "GlTestSupport.h"
#include "platform/core/DrawnPose.h"
#include "platform/render/Atmosphere.h"
#include "platform/render/EffectParticles.h"
#include "platform/render/Lamp.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneCamera.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace racer {
namespace {

using test::Rgb;

// Lamps and particles come from rooms above render; these stand in for them.
class TestLamp final : public Component, public Lamp {
public:
    Vec2 size{0.3f, 0.12f};
    Vec4 LampColor() const override { return Vec4(1.0f, 0.08f, 0.05f, 1.0f); }
    Vec2 LampSize() const override { return size; }
    float LampIntensity() const override { return 1.0f; }
};

// A body stand-in: drawn `lag` behind where it is, turned a quarter round, or where it is.
class TestMover final : public Component, public DrawnPoseSource {
public:
    Vec3 lag{0.0f, 0.0f, 0.0f};
    bool moves = true;
    // Mutable because DrawnPose is const. It starts at -1, outside the range of a step fraction,
    // so a pose that was not asked for is noticed.
    mutable float fractionSeen = -1.0f;
    bool DrawnPose(float fraction, Vec3& position, Quat& rotation) const override {
        fractionSeen = fraction;
        // Returns before writing either output; the caller then has to use the object's own
        // transform.
        if (!moves) return false;
        position = Object().Position() - lag;
        // The quarter turn is multiplied on the left, so it applies after the object's own
        // rotation.
        rotation = QuatFromYaw(90.0f) * Object().Rotation();
        return true;
    }
};

class TestParticles final : public SceneSystem, public EffectParticleSource {
public:
    explicit TestParticles(Scene&) {}
    // The spans below view these arrays directly, so a slot written by a test is seen at the next
    // frame without any further call. They cover dead slots too, leaving it to the drawer to pass
    // over them.
    std::array<SmokeParticle, 2> smoke{};
    std::array<SkidSegment, 2> skids{};
    std::span<const SmokeParticle> DrawnSmoke() const override { return smoke; }
    std::span<const SkidSegment> DrawnSkidSegments() const override { return skids; }
};

// A camera 10 m behind the origin looking along +Z, and things to look at.
class SceneDrawerTest : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to leave by
        // itself before it touches the renderer.
        if (IsSkipped()) return;
        ASSERT_TRUE(renderer.Init(log));
        drawer = std::make_unique<SceneDrawer>(renderer, log);
        auto s = f.NewScene();
        SceneObject& cam = s->CreateObject("Camera");
        cam.SetPosition(Vec3(0.0f, 0.0f, -10.0f));
        lens = &cam.AddComponent<SceneCamera>();
        // Taken before the move. Moving the unique_ptr does not move the scene, so this pointer
        // stays good while it is pending and while the engine holds it.
        scene = s.get();
        pending = std::move(s);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the drawer was built on the renderer and goes first. This also
        // runs after a skipped SetUp, when the drawer is still null and the reset does nothing.
        drawer.reset();
        renderer.Shutdown();
        GlTest::TearDown();
    }
    // Call once per test, as it empties pending. Tests can go on using the scene pointer
    // afterwards.
    Scene& Begin() { return f.Activate(std::move(pending)); }
    void DrawFrame() {
        drawer->Draw(*scene, size);
        Capture();
    }
    // Projects with the camera of the latest drawn frame, so a DrawFrame has to come first. A
    // point outside the view is clamped to the nearest edge pixel, which keeps the read in bounds
    // but samples something else.
    Rgb At(Vec3 world) {
        const glm::ivec2 p = PixelOf(drawer->ViewCamera(), world);
        return Pixel(std::clamp(p.x, 0, size.x - 1), std::clamp(p.y, 0, size.y - 1));
    }

    test::EngineFixture f;
    Renderer renderer;
    std::unique_ptr<SceneDrawer> drawer;
    std::unique_ptr<Scene> pending;
    Scene* scene = nullptr;
    SceneCamera* lens = nullptr;
};

TEST_F(SceneDrawerTest, DrawsShapesAndMeshesWithTheirObjectsTransformsAndUploadsEachOnce) {
    SceneObject& parent = scene->CreateObject("Parent");
    parent.SetPosition(Vec3(-2.0f, 0.0f, 0.0f));
    // The box has no offset of its own, so seeing it at x = -2 proves that the parent's transform
    // is applied.
    SceneObject& box = parent.CreateChild("Box");
    auto& red = box.AddComponent<MeshRenderer>();
    red.shape = "box";
    red.tint = Vec4(1.0f, 0.0f, 0.0f, 1.0f);
    SceneObject& made = scene->CreateObject("Made");
    made.SetPosition(Vec3(2.0f, 0.0f, 0.0f));
    auto& green = made.AddComponent<MeshRenderer>();
    green.SetMesh(std::make_shared<const MeshData>(BuildBox({1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f})));
    // A copy sharing the same mesh data (a template's copy) needs no upload of its own.
    SceneObject& twin = scene->CreateObject("Twin");
    twin.SetPosition(Vec3(2.0f, 3.0f, 0.0f));
    twin.AddComponent<MeshRenderer>().SetMesh(green.Mesh());
    Begin();

    DrawFrame();
    const Rgb left = At(Vec3(-2.0f, 0.0f, 0.0f));
    const Rgb right = At(Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_GT(left.r, left.g + 60) << left;
    EXPECT_GT(right.g, right.r + 60) << right;
    const int loaded = renderer.LoadedMeshCount();
    // Three renderers but two uploads: the named box shape, and the mesh that Made and Twin share.
    EXPECT_EQ(loaded, 2);
    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(renderer.LoadedMeshCount(), loaded) << "uploaded once, not every frame";

    // A new mesh (its version bumped) is uploaded and drawn; a hidden object is not drawn.
    green.SetMesh(std::make_shared<const MeshData>(BuildBox({1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f})));
    box.SetActive(false);
    DrawFrame();
    // One more, not the same number: the earlier mesh still counts, and the twin still uses it.
    EXPECT_EQ(renderer.LoadedMeshCount(), loaded + 1);
    const Rgb blue = At(Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_GT(blue.b, blue.g + 60) << blue;
    const Rgb gone = At(Vec3(-2.0f, 0.0f, 0.0f));
    EXPECT_LT(gone.r, gone.b) << "sky where the box was: " << gone;

    // Moved objects are drawn where they are now.
    parent.SetPosition(Vec3(-2.0f, 2.0f, 0.0f));
    box.SetActive(true);
    DrawFrame();
    EXPECT_GT(At(Vec3(-2.0f, 2.0f, 0.0f)).r, 150);
}

// Generated looks wait for the drawer: made at the first frame that shows them, not before and
// not again; a hidden object's never; one that cannot be made draws nothing (not its shape).
TEST_F(SceneDrawerTest, MakesMeshesLeftToBeMadeWhenFirstDrawnAndDrawsNothingForOneThatFails) {
    // Counted through references captured by the mesh functions, so the test sees how often and
    // when each one ran.
    int made = 0, hiddenMade = 0;
    SceneObject& lazy = scene->CreateObject("Lazy");
    lazy.SetPosition(Vec3(2.0f, 0.0f, 0.0f));
    MeshRenderer& green = lazy.AddComponent<MeshRenderer>();
    green.SetMesh(MakeLazyMesh([&made] {
        ++made;
        return BuildBox({1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    }));
    SceneObject& hidden = scene->CreateObject("Hidden");
    hidden.AddComponent<MeshRenderer>().SetMesh(MakeLazyMesh([&hiddenMade] {
        ++hiddenMade;
        return BuildBox({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    }));
    hidden.SetActive(false);
    SceneObject& broken = scene->CreateObject("Broken");
    broken.SetPosition(Vec3(-2.0f, 0.0f, 0.0f));
    MeshRenderer& red = broken.AddComponent<MeshRenderer>();
    // Given a shape as well, so that falling back to it would paint red on the left and fail the
    // sky check below.
    red.shape = "box";
    red.tint = Vec4(1.0f, 0.0f, 0.0f, 1.0f);
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    red.SetMesh(MakeLazyMesh([]() -> MeshData { throw std::runtime_error("no room"); }));
    Begin();
    // Runs the engine without the drawer, which shows that activating and updating a scene is not
    // enough to make a mesh.
    f.engine.RunFrame();
    EXPECT_EQ(made, 0) << "nothing drew yet";

    for (int i = 0; i < 3; ++i) DrawFrame();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(hiddenMade, 0);
    EXPECT_TRUE(green.MeshIsMade());
    // Only the green mesh: the hidden one was not made and the broken one gave nothing to upload.
    EXPECT_EQ(renderer.LoadedMeshCount(), 1);
    const Rgb right = At(Vec3(2.0f, 0.0f, 0.0f));
    EXPECT_GT(right.g, right.r + 60) << right;
    const Rgb left = At(Vec3(-2.0f, 0.0f, 0.0f));
    EXPECT_LT(left.r, left.b) << "sky where the broken mesh would be: " << left;
    int lines = 0;
    // Adds one for each log line naming the object. Three frames were drawn, so a total of one
    // means the failure is reported once, not every frame.
    for (const std::string& line : f.log.Lines()) lines += line.find("Broken") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(SceneDrawerTest, BodiesAreDrawnAtTheirDrawnPoseAndCarryWhatIsBelowThemAlong) {
    SceneObject& car = scene->CreateObject("Car");
    car.SetPosition(Vec3(1.0f, 0.0f, 5.0f));
    auto& mover = car.AddComponent<TestMover>();
    mover.lag = Vec3(0.0f, 0.0f, 0.5f);
    car.AddComponent<MeshRenderer>().shape = "box";
    SceneObject& wheel = car.CreateChild("Wheel");
    wheel.SetLocalPosition(Vec3(0.0f, 0.0f, 2.0f));
    wheel.AddComponent<MeshRenderer>().shape = "cylinder";
    Begin();
    // With 0.03 s being one and a half steps, a step is 0.02 s and the leftover share is 0.5.
    f.engine.RunFrame(0.03f);  // one step and half of the next
    // Collect fills the item list without drawing a picture, which is enough to check the
    // matrices.
    drawer->Collect(*scene, size);
    ASSERT_EQ(drawer->Items().size(), 2u);
    EXPECT_FLOAT_EQ(mover.fractionSeen, 0.5f) << "asked with the frame's share of a step";
    // Column 3 of a model matrix is its translation. The car comes before its child in the list,
    // and the checks rely on that order. The car is drawn at z = 5 - 0.5 = 4.5; its quarter turn
    // swings the wheel's 2 m from +Z to +X, so the wheel lands at x = 1 + 2 = 3.
    const glm::vec3 carAt(drawer->Items()[0].model[3]), wheelAt(drawer->Items()[1].model[3]);
    EXPECT_NEAR(glm::distance(carAt, Vec3(1.0f, 0.0f, 4.5f)), 0.0f, 1e-5f);
    // The wheel sits 2 m ahead of the drawn car, which is drawn turned to face +X.
    EXPECT_NEAR(glm::distance(wheelAt, Vec3(3.0f, 0.0f, 4.5f)), 0.0f, 1e-5f);
    // Game code still finds both where they are.
    EXPECT_EQ(car.Position(), Vec3(1.0f, 0.0f, 5.0f));

    mover.moves = false;
    drawer->Collect(*scene, size);
    // With no drawn pose, lag and turn are both gone, and the wheel is back at z = 5 + 2 = 7.
    EXPECT_NEAR(glm::distance(glm::vec3(drawer->Items()[1].model[3]), Vec3(1.0f, 0.0f, 7.0f)), 0.0f, 1e-5f);
}

// The sky and light come from the first active Atmosphere: a switched-off place lends none.
TEST_F(SceneDrawerTest, TheFirstActivePlacesAtmosphereLightsTheFrame) {
    // Created first, so it would win if it were active; switching it off is what lets the desert
    // through.
    SceneObject& dusk = scene->CreateObject("Dusk");
    dusk.AddComponent<Atmosphere>().environment.skyColor = {0.4f, 0.1f, 0.5f};
    SceneObject& desert = scene->CreateObject("Desert");
    desert.AddComponent<Atmosphere>().environment.skyColor = {0.9f, 0.6f, 0.2f};
    Begin();
    dusk.SetActive(false);
    DrawFrame();
    EXPECT_EQ(drawer->FrameEnvironment().skyColor, glm::vec3(0.9f, 0.6f, 0.2f));
    // Nothing stands in this scene, so the centre pixel is pure sky. The desert's 0.9 red and 0.2
    // blue are about 230 and 51 of 255, well beyond the margin of 80.
    const Rgb sky = Pixel(size.x / 2, size.y / 2);
    EXPECT_GT(sky.r, sky.b + 80) << sky;
    desert.SetActive(false);
    DrawFrame();
    EXPECT_EQ(drawer->FrameEnvironment().skyColor, Environment{}.skyColor) << "no place: the default daylight";
}

// A car the camera comes into is drawn see-through, every part of it; one at a distance and
// anything that is not a car stay solid.
TEST_F(SceneDrawerTest, ACarAtTheCameraIsDrawnSeeThrough) {
    // Builds a body with a child wheel and tags only the body, so the wheel can turn see-through
    // only by following its parent. The near car's wheel is about 2.7 m from the camera, farther
    // than the body.
    auto car = [&](const char* name, Vec3 at, const char* tag) -> MeshRenderer& {
        SceneObject& o = scene->CreateObject(name);
        o.SetTag(tag);
        o.SetPosition(at);
        o.AddComponent<MeshRenderer>().shape = "box";
        SceneObject& wheel = o.CreateChild("Wheel");
        wheel.SetLocalPosition(Vec3(0.8f, -0.3f, 1.4f));
        wheel.AddComponent<MeshRenderer>().shape = "cylinder";
        return *o.GetComponent<MeshRenderer>();
    };
    car("Near", Vec3(0.5f, 0.0f, -9.0f), "Enemy");      // 1.1 m from the camera
    car("Far", Vec3(0.0f, 0.0f, 0.0f), "Enemy");        // 10 m ahead
    // About 0.7 m from the camera, closer than the near car, so distance alone cannot explain its
    // staying solid.
    car("Wall", Vec3(-0.5f, 0.0f, -9.5f), "Untagged");  // not a car
    Begin();
    DrawFrame();
    int seeThrough = 0, solid = 0;
    // The conditional picks one of the two counters and the increment applies to it. Three objects
    // of two parts give six items, split two to four.
    for (const DrawItem& item : drawer->Items()) (item.tint.a < 0.5f ? seeThrough : solid)++;
    EXPECT_EQ(seeThrough, 2) << "the near car's body and wheel";
    EXPECT_EQ(solid, 4);
}

TEST_F(SceneDrawerTest, ViewsFromTheFirstActiveCameraWithItsLens) {
    lens->fieldOfView = 40.0f;
    SceneObject& other = scene->CreateObject("Other");
    // Far off to the side, so the view position alone tells which camera was used.
    other.SetPosition(Vec3(50.0f, 0.0f, 0.0f));
    other.AddComponent<SceneCamera>();
    Begin();
    DrawFrame();
    EXPECT_EQ(drawer->ViewCamera().position, Vec3(0.0f, 0.0f, -10.0f));
    EXPECT_FLOAT_EQ(drawer->ViewCamera().verticalFov, 40.0f);
    lens->Object().SetActive(false);
    DrawFrame();
    EXPECT_EQ(drawer->ViewCamera().position, Vec3(50.0f, 0.0f, 0.0f));
    other.SetActive(false);
    DrawFrame();  // none left: a fallback view, no crash
    // Only asks that the fallback position is a usable number, leaving its exact place open.
    EXPECT_TRUE(std::isfinite(drawer->ViewCamera().position.y));
}

TEST_F(SceneDrawerTest, LampsGlowWhileShownAndSitDarkWhenHidden) {
    SceneObject& car = scene->CreateObject("Car");
    SceneObject& lamp = car.CreateChild("BrakeLight1");
    lamp.SetRotation(QuatFromYaw(180.0f));  // facing back at the camera, as on a car's tail
    auto& light = lamp.AddComponent<TestLamp>();
    // Much larger than the default size, so the sampled centre falls well inside the lamp.
    light.size = Vec2(3.0f, 3.0f);
    Begin();
    DrawFrame();
    const Rgb lit = At(Vec3(0.0f));
    EXPECT_GT(lit.r, 230) << "emissive: full brightness whatever the sun " << lit;
    lamp.SetActive(false);
    DrawFrame();
    const Rgb dark = At(Vec3(0.0f));
    // The two checks work as a pair: the upper limit rules out a lamp still glowing, and red above
    // blue rules out bare sky, which is what a lamp left out of the frame would show.
    EXPECT_LT(dark.r, 150) << dark;
    EXPECT_GT(dark.r, dark.b) << "still there, a dark red " << dark;
}

TEST_F(SceneDrawerTest, SmokeAndSkidMarksComeFromTheScenesParticleSource) {
    Scene& s = Begin();
    DrawFrame();
    // Baseline of the same scene before any live particle, so the later count measures just what
    // the particles add.
    const size_t plain = drawer->Items().size();
    auto& pool = s.System<TestParticles>();
    // Dead slots beside the live ones are not drawn.
    pool.smoke[1] = SmokeParticle{Vec3(0.0f), Vec3(0.0f), 0.0f, 10.0f, 4.0f, true};
    // The live skid is in the first slot and the live smoke in the second, so a dead slot is tried
    // both before and after a live one. Four slots with two live add two items.
    pool.skids[0] = SkidSegment{Vec3(0.0f, -2.0f, 0.0f), Vec3(0.0f, -2.0f, 3.0f), kUp, 0.3f, 0.0f, 10.0f, true};
    DrawFrame();
    EXPECT_EQ(drawer->Items().size(), plain + 2);
    const Rgb smoke = At(Vec3(0.0f));
    EXPECT_GT(smoke.r, 150) << "a pale puff over the sky " << smoke;
    // The limit works out as |140 - 191| = 51, so the red and green of the smoke must lie closer
    // together than that.
    EXPECT_LT(std::abs(smoke.r - smoke.g), std::abs(static_cast<int>(0.55f * 255) - static_cast<int>(0.75f * 255)))
        << "greyer than the sky " << smoke;
}

}  // namespace
}  // namespace racer

namespace racer {
namespace {

// A red patch of 200 horizontal debug lines round the origin, in the paths layer.
class TestPathDrawing final : public Component, public DebugDrawn {
public:
    std::uint32_t DebugDrawLayerOf() const override { return kDebugDrawPaths; }
    void DrawDebug(DebugDraw& draw) override {
        draw.SetColor(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        for (int i = 0; i < 200; ++i) {
            const float y = -0.5f + 0.005f * static_cast<float>(i);
            draw.DrawLine(Vec3(-0.5f, y, 0.0f), Vec3(0.5f, y, 0.0f));
        }
    }
};

TEST_F(SceneDrawerTest, DebugLinesAreDrawnOverTheSceneOnlyForTheLayersTurnedOn) {
    SceneObject& marker = scene->CreateObject("Marker");
    auto& drawing = marker.AddComponent<TestPathDrawing>();
    // Behind a box: the lines still show, drawn over everything.
    SceneObject& wall = scene->CreateObject("Wall");
    // Stands between the camera at z = -10 and the lines at z = 0, so depth testing against the
    // scene would hide them.
    wall.SetPosition(Vec3(0.0f, 0.0f, -2.0f));
    auto& box = wall.AddComponent<MeshRenderer>();
    box.shape = "box";
    box.size = Vec3(4.0f, 4.0f, 0.2f);
    box.tint = Vec4(0.0f, 0.0f, 1.0f, 1.0f);
    Begin();
    // A reference to the engine's own settings, so each layer change below applies to the next
    // frame.
    EngineSettings& settings = f.engine.Settings();

    struct Case {
        std::uint32_t layers;
        bool enabled;
        bool drawn;
    };
    // Lines need both their layer bit and an enabled component. The cases try no layers, only
    // other layers, the right layer with the component off, the right layer alone, and that layer
    // among all the others.
    for (const Case c : {Case{0, true, false}, Case{kDebugDrawTriggers | kDebugDrawRays, true, false},
                         Case{kDebugDrawPaths, false, false}, Case{kDebugDrawPaths, true, true},
                         Case{kDebugDrawAll, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "layers " << c.layers << " enabled " << c.enabled);
        settings.debugDraw = c.layers;
        drawing.SetEnabled(c.enabled);
        DrawFrame();
        const Rgb centre = At(Vec3(0.0f));
        if (c.drawn) {
            // Checked at three stages: the lines collected, the lines the renderer counted, and
            // the colour that reached the picture.
            EXPECT_EQ(drawer->DebugLines().size(), 200u);
            EXPECT_EQ(renderer.Stats().lines, 200);
            EXPECT_GT(centre.r, 200) << centre;
            EXPECT_LT(centre.b, 60) << centre;
        } else {
            EXPECT_TRUE(drawer->DebugLines().empty());
            EXPECT_EQ(renderer.Stats().lines, 0);
            EXPECT_GT(centre.b, centre.r) << "the wall " << centre;
        }
    }
}

}  // namespace
}  // namespace racer
