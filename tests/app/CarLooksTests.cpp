// Every car drawn as the game draws it (built from its file by the car builder, looks through
// mesh renderers, the scene drawer): seen from the side its paint, tinted glass, spoked wheels and
// a cabin standing above bonnet and tail must show; from behind its lit brake lamps. A picture of
// the whole line-up for the README:
//   RACER_CAR_LINEUP=docs/screenshots/cars.png build/tests/test_app --gtest_filter='CarLooks*Lineup*'
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneCamera.h"
#include "platform/render/SceneDrawer.h"
#include "tests/platform/render/GlTestSupport.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer {
namespace {

// The opponent comes last, after the cars of the list. A list that cannot be loaded counts as
// empty and a missing opponent is left out, so callers that need the full set check the size
// themselves.
std::vector<CarSpec> EveryCar() {
    Logger log;
    std::vector<CarSpec> cars = LoadCarList(RACER_DATA_DIR, log).value_or(std::vector<CarSpec>{});
    if (std::optional<CarSpec> opponent = LoadOpponentCar(RACER_DATA_DIR, log)) cars.push_back(*opponent);
    return cars;
}

// Stage, Car and Draw are called in that order for each picture: Stage replaces the scene, Car
// builds into it, and Draw renders it and captures the pixels the tests read.
class CarLooks : public test::GlTest {
protected:
    // The drawer holds a reference to the renderer, so it goes first. Both are gone before the
    // base class tears down its own part.
    void TearDown() override {
        drawer.reset();
        renderer.Shutdown();
        GlTest::TearDown();
    }

    // A fresh scene with a camera at `eye` looking at `focus`, and `carSpec` built at `at`.
    void Stage(Vec3 eye, Vec3 focus, float fov) {
        // Made on the first call and kept for later ones, so a test can open a window of its own
        // size before any rendering is set up.
        if (!drawer) {
            ASSERT_TRUE(renderer.Init(log));
            drawer = std::make_unique<SceneDrawer>(renderer, log);
        }
        // Has to come before the next line, which destroys the former scene if it is still held in
        // pending.
        drawer->ForgetScene();
        pending = f.NewScene();
        scene = pending.get();
        SceneObject& cam = scene->CreateObject("Camera");
        cam.SetPosition(eye);
        cam.SetRotation(LookRotation(focus - eye));
        cam.AddComponent<SceneCamera>().fieldOfView = fov;
    }
    SceneObject& Car(const CarSpec& carSpec, Vec3 at, float yaw, const Vec3& paint) {
        SceneObject& car = scene->CreateObject(carSpec.displayName + std::to_string(scene->Roots().size()));
        car.SetLocalPosition(at);
        car.SetLocalRotation(QuatFromYaw(yaw));
        CarBuildOptions options;
        // A spec with an engine of its own is built as an enemy, any other as a player's car.
        options.role = carSpec.engine ? CarRole::Enemy : CarRole::Player;
        options.paint = &paint;
        // Gives each mesh the builder hands over a renderer on its object; the scene drawer would
        // otherwise find no car to draw.
        options.meshSink = [](SceneObject& object, std::shared_ptr<LazyMesh> mesh) {
            object.AddComponent<MeshRenderer>().SetMesh(std::move(mesh));
        };
        std::string error;
        EXPECT_TRUE(BuildCar(car, carSpec, options, built, error)) << error;
        return car;
    }
    void Draw(int quality = 0) {
        scene->Engine().Settings().qualityLevel = quality;
        drawer->Draw(*scene, size);
        Capture();
    }

    // Declared first and so destroyed last: a scene still held in pending goes before the engine
    // fixture it was made from.
    test::EngineFixture f;
    Renderer renderer;
    std::unique_ptr<SceneDrawer> drawer;
    std::unique_ptr<Scene> pending;
    // Stays usable after a test has moved pending into the engine, and Draw relies on that.
    Scene* scene = nullptr;
    // Filled by Car. Its brake lights point at objects of the current scene, so they must be used
    // before the next Stage.
    BuiltCar built;
};

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// (10, 20, 30) against (13, 20, 25) gives 3 + 0 + 5 = 8.
int Difference(const test::Rgb& a, const test::Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Finds the parts of a car by comparison: the same view is drawn again with one colour changed,
// and the pixels that differ belong to that part. No reference pictures are needed, and the
// thresholds hold for each car in the list.
TEST_F(CarLooks, EveryCarShowsPaintGlassSpokedWheelsACabinAndLitBrakeLamps) {
    const std::vector<CarSpec> cars = EveryCar();
    ASSERT_EQ(cars.size(), 7u);
    const Vec3 paintA(0.9f, 0.1f, 0.1f);
    const Vec3 paintB(0.1f, 0.1f, 0.9f);
    for (const CarSpec& base : cars) {
        SCOPED_TRACE(base.sourcePath);
        const float length = base.model.length;
        // Seen from the right, the car filling most of the frame's width.
        const Vec3 eye(length * 1.5f, 0.8f, 0.0f);
        const Vec3 focus(0.0f, 0.75f, 0.0f);
        // Returns a copy of the pixels, as the next Draw overwrites them. Eye and focus stay the
        // same for one car, so the pictures can be compared pixel by pixel.
        auto side = [&](const CarSpec& carSpec, const Vec3& paint) {
            Stage(eye, focus, 45.0f);
            Car(carSpec, Vec3(0.0f), 0.0f, paint);
            Draw();
            return pixels;
        };
        const std::vector<uint8_t> a = side(base, paintA);
        const std::vector<uint8_t> b = side(base, paintB);
        CarSpec tinted = base;
        tinted.model.glass = Vec3(0.1f, 0.9f, 0.1f);
        const std::vector<uint8_t> glassed = side(tinted, paintA);
        CarSpec rimmed = base;
        rimmed.model.rim = Vec3(0.1f, 0.9f, 0.1f);
        const std::vector<uint8_t> rims = side(rimmed, paintA);
        // Taken from the last picture but valid for all four, which share one view.
        const Camera view = drawer->ViewCamera();

        // Four bytes a pixel, the fourth left out. Pixel 0 is the top left corner, which the car
        // does not reach, so it serves as the background colour.
        auto at = [&](const std::vector<uint8_t>& img, int i) { return test::Rgb{img[i * 4], img[i * 4 + 1], img[i * 4 + 2]}; };
        const test::Rgb sky = at(a, 0);
        int car = 0, paint = 0, glass = 0, paintLight = 0, glassLight = 0;
        std::vector<int> rimNear(2, 0);
        const glm::ivec2 frontWheel = PixelOf(view, Vec3(0.0f, base.wheels[1].radius, base.wheels[1].position.z));
        const glm::ivec2 rearWheel = PixelOf(view, Vec3(0.0f, base.wheels[3].radius, base.wheels[3].position.z));
        // An eighth of the distance between the wheels on screen: 160 pixels apart gives 20 to
        // each side of the centre. The lower bound of 2 keeps the search area from vanishing.
        const int wheelPixels = std::max(2, (frontWheel.x - rearWheel.x) / 8);
        // The highest car pixel in each column. Rows count downwards, so a smaller number is
        // higher up, and size.y means the column holds no car.
        std::vector<int> top(size.x, size.y);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const int i = y * size.x + x;
                // A low threshold, to catch dark parts close to the background as well. The
                // comparisons between pictures below use 60, so that slight changes in shading do
                // not count as a changed part.
                if (Difference(at(a, i), sky) > 12) {
                    ++car;
                    top[x] = std::min(top[x], y);
                }
                if (Difference(at(a, i), at(b, i)) > 60) {
                    ++paint;
                    paintLight += at(a, i).Brightness();
                }
                if (Difference(at(a, i), at(glassed, i)) > 60) {
                    ++glass;
                    glassLight += at(a, i).Brightness();
                }
                if (Difference(at(a, i), at(rims, i)) > 60) {
                    for (int w = 0; w < 2; ++w) {
                        const glm::ivec2 c = w == 0 ? frontWheel : rearWheel;
                        // Rim-coloured pixels count only inside a square around a wheel centre;
                        // changed pixels elsewhere on the car do not make up for a missing rim.
                        if (std::abs(x - c.x) <= wheelPixels && std::abs(y - c.y) <= wheelPixels) ++rimNear[w];
                    }
                }
            }
        }
        // Stops here if the car is missing, since the limits below are fractions of its pixel
        // count. With 40000 car pixels, paint needs more than 10000 and glass more than 1000.
        ASSERT_GT(car, size.x * size.y / 20) << "the car is missing";
        EXPECT_GT(paint, car / 4) << "too little of the body in its paint";
        EXPECT_GT(glass, car / 40) << "no windows";
        EXPECT_LT(glass, paint) << "more glass than body";
        // The EXPECTs above do not end the test, so the averages have to be guarded against
        // division by zero.
        if (glass > 0 && paint > 0) {
            EXPECT_LT(glassLight / glass, paintLight / paint) << "glass not darker than paint";
        }
        EXPECT_GT(rimNear[0], 3) << "no rim on the front wheel";
        EXPECT_GT(rimNear[1], 3) << "no rim on the rear wheel";
        // Not a slab: the roof stands clearly above the nose.
        const int roofX = PixelOf(view, Vec3(0.0f, 1.0f, 0.5f * (base.wheels[0].position.z + base.wheels[2].position.z) +
                                                            0.0f)).x;
        // A point near the front end: for a car 4 m long, 1.8 m ahead of the body's centre. Only
        // its column is used, so the height of 1 m hardly matters.
        const int noseX = PixelOf(view, Vec3(0.0f, 1.0f, base.body.centre.z + 0.45f * length)).x;
        int roofTop = size.y;
        // Takes the highest point in a band of a tenth of the picture's width around the middle
        // between the axles, so the roof need not peak exactly there.
        for (int x = std::max(0, roofX - size.x / 20); x <= std::min(size.x - 1, roofX + size.x / 20); ++x)
            roofTop = std::min(roofTop, top[x]);
        // The roof must be higher than the nose by more than a twentieth of the picture: 24 rows
        // at a height of 480.
        const int step = size.y / 20;
        EXPECT_LT(roofTop + step, top[std::clamp(noseX, 0, size.x - 1)]) << "no cabin above the nose";

        // From behind, brake lamps on: bright red where the lamps are.
        Stage(Vec3(0.0f, 1.2f, -length * 1.6f), Vec3(0.0f, 0.7f, 0.0f), 45.0f);
        // Blue paint, so that red found at a lamp cannot come from the body.
        Car(base, Vec3(0.0f), 0.0f, paintB);
        f.Activate(std::move(pending));
        for (SceneObject* lamp : built.brakeLights) lamp->SetActive(true);
        Draw();
        for (SceneObject* lamp : built.brakeLights) {
            const glm::ivec2 p = PixelOf(drawer->ViewCamera(), lamp->Position());
            // The clamp keeps the read inside the picture even if a lamp is projected beyond its
            // edge.
            const test::Rgb c = Pixel(std::clamp(p.x, 0, size.x - 1), std::clamp(p.y, 0, size.y - 1));
            // Both limits are needed: a white highlight passes the one on red but fails the one on
            // green.
            EXPECT_GT(c.r, 200) << lamp->Name() << " " << c;
            EXPECT_LT(c.g, 90) << lamp->Name() << " " << c;
        }
    }
}

TEST_F(CarLooks, LineupPicture) {
    const char* requested = std::getenv("RACER_CAR_LINEUP");
    const std::vector<CarSpec> cars = EveryCar();
    ASSERT_EQ(cars.size(), 7u);
    ASSERT_TRUE(window.Open("car line-up", 1600, 480, log));
    // The drawable size can differ from the window size asked for on high-density screens, and
    // both the drawing and the PNG go by it.
    size = window.DrawableSize();
    // Showroom order from left to right, the opponent last.
    const float spacing = -3.2f;
    // The middle of the row: seven cars stand from 0 to -19.2, so it lies at 0.5 * 6 * -3.2 =
    // -9.6. The spacing is negative because the camera looks along -z, where -x is to the right.
    const float mid = 0.5f * static_cast<float>(cars.size() - 1) * spacing;
    Stage(Vec3(mid + 1.5f, 4.2f, 12.5f), Vec3(mid, 0.8f, 0.0f), 34.0f);
    SceneObject& ground = scene->CreateObject("Ground");
    ground.AddComponent<MeshRenderer>().SetMesh(
        std::make_shared<const MeshData>(BuildQuad({80.0f, 40.0f}, {0.42f, 0.43f, 0.45f, 1.0f})));
    for (size_t i = 0; i < cars.size(); ++i) {
        const CarSpec& carSpec = cars[i];
        Car(carSpec, Vec3(static_cast<float>(i) * spacing, 0.0f, 0.0f), -35.0f, carSpec.liveries.empty() ? carSpec.paint : carSpec.liveries[0]);
    }
    Draw(2);
    // Without the variable the picture goes to the test's temporary folder, so drawing and writing
    // are exercised in ordinary runs too.
    const std::filesystem::path path =
        requested ? std::filesystem::path(requested) : std::filesystem::path(::testing::TempDir()) / "cars.png";
    ASSERT_TRUE(WriteScreenshotPng(path.string(), size.x, size.y, log));
    std::cout << "car line-up written to " << path.string() << "\n";
}

// Close-ups of each car from the side, from the front three-quarters and from behind, to look at:
//   RACER_CAR_CLOSEUPS=folder build/tests/test_app --gtest_filter='CarLooks*CloseUps*'
TEST_F(CarLooks, CloseUps) {
    const char* folder = std::getenv("RACER_CAR_CLOSEUPS");
    // Makes pictures for people to look at and checks nothing but the writing, so it is skipped
    // unless a folder is named.
    if (!folder) GTEST_SKIP() << "RACER_CAR_CLOSEUPS names no folder";
    ASSERT_TRUE(window.Open("car close-ups", 640, 400, log));
    size = window.DrawableSize();
    for (const CarSpec& carSpec : EveryCar()) {
        const float l = carSpec.model.length;
        const std::string name = carSpec.displayName;
        // The eye distances grow with the car's length, so short and long cars fill the frame
        // alike. At 4 m the side view stands 5.2 m away.
        const struct {
            const char* view;
            Vec3 eye;
        } views[] = {{"side", Vec3(l * 1.3f, 0.9f, 0.0f)}, {"front", Vec3(l * 0.75f, 1.7f, l * 0.95f)},
                     {"rear", Vec3(-l * 0.6f, 1.6f, -l * 1.0f)}};
        for (const auto& v : views) {
            // Stage starts an empty scene, so ground and car are built anew for each view.
            Stage(v.eye, Vec3(0.0f, 0.6f, 0.0f), 40.0f);
            SceneObject& ground = scene->CreateObject("Ground");
            ground.AddComponent<MeshRenderer>().SetMesh(
                std::make_shared<const MeshData>(BuildQuad({40.0f, 40.0f}, {0.42f, 0.43f, 0.45f, 1.0f})));
            Car(carSpec, Vec3(0.0f), 0.0f, carSpec.liveries.empty() ? carSpec.paint : carSpec.liveries[0]);
            Draw(2);
            ASSERT_TRUE(WriteScreenshotPng(std::string(folder) + "/" + name + "-" + v.view + ".png", size.x, size.y, log));
        }
    }
}

}  // namespace
}  // namespace racer
