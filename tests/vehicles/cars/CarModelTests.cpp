// The generated car models: cheap, inside their cars, each its own shape, the brake lamps on the
// tail lights, opponents in colours no player car wears, and the model's figures checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/effects/BrakeLight.h"
#include "platform/render/MeshData.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/cars/CarBuilder.h"
#include "vehicles/cars/CarModel.h"

namespace racer {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Capture starts in the constructor, before a load can log anything, so Lines() holds every
// message of that load and none goes to stderr.
struct QuietLog : Logger {
    QuietLog() {
        SetEchoToStderr(false);
        BeginCapture();
    }
};

// The showroom cars come first and the opponent last. The colour test depends on this order: it
// takes back() as the opponent and the rest as player cars.
std::vector<CarSpec> EveryCar() {
    QuietLog log;
    std::vector<CarSpec> cars = LoadCarList(RACER_DATA_DIR, log).value_or(std::vector<CarSpec>{});
    if (std::optional<CarSpec> opponent = LoadOpponentCar(RACER_DATA_DIR, log)) cars.push_back(*opponent);
    return cars;
}

TEST(CarModels, AreCheapWellFormedAndStayInsideTheirCars) {
    const std::vector<CarSpec> cars = EveryCar();
    // Six showroom cars and the opponent. Adding or removing a shipped car means changing this
    // number; it also catches a file that failed to load, which would otherwise just shorten the
    // list.
    ASSERT_EQ(cars.size(), 7u);
    for (const CarSpec& car : cars) {
        SCOPED_TRACE(car.sourcePath);
        const CarLooks looks = BuildCarLooks(car, car.paint);
        // The count starts with the body and the wheel loop adds to it. The lower limit below
        // looks at the body alone, the upper one at the whole car.
        size_t triangles = looks.body.TriangleCount();
        // A null pointer means the mesh has no error; otherwise the result is the text of the
        // problem.
        EXPECT_EQ(FindMeshDataError(looks.body), nullptr);
        for (const MeshData& wheel : looks.wheels) {
            EXPECT_EQ(FindMeshDataError(wheel), nullptr);
            triangles += wheel.TriangleCount();
        }
        ::testing::Test::RecordProperty("triangles_" + car.displayName, static_cast<int>(triangles));
        EXPECT_GT(looks.body.TriangleCount(), 300u) << "a box, not a car";
        EXPECT_LT(triangles, 1600u) << "too dear to draw six of";
        const CarModelSpec& m = car.model;
        // Lengths are measured from the body box's centre, not from the car's origin. A 4 m car
        // may reach 2.06 m either way from that centre.
        const float tip = 0.5f * m.length + 0.06f;  // bumpers stand a little proud
        for (const glm::vec3& p : looks.body.positions) {
            EXPECT_LE(std::abs(p.x), 0.5f * m.width + 0.1f);
            EXPECT_LE(std::abs(p.z - car.body.centre.z), tip);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, m.roofHeight + m.spoiler + 0.1f);
            // Ends the test at the first bad vertex, since one misplaced part would otherwise
            // report a failure for each of its points.
            if (::testing::Test::HasFailure()) return;
        }
        for (int i = 0; i < 4; ++i) {
            float reach = 0.0f;
            // A wheel is modelled about its own centre with the axle along x, so a point's
            // distance from the axle is its length in y and z: y = 0.3 and z = 0.4 give 0.5. The
            // largest of these must equal the physics radius, or the tyre would float or sink.
            for (const glm::vec3& p : looks.wheels[i].positions) reach = std::max(reach, std::hypot(p.y, p.z));
            EXPECT_NEAR(reach, car.wheels[i].radius, 1e-3f);
            // The rim's face is on the outer side: most of the wheel's detail lies there.
            int outer = 0;
            // Even indexes are left wheels, whose outer side is negative x; odd ones are right
            // wheels. For i = 1 and p.x = 0.1 both comparisons are false, hence equal, and the
            // point counts as outer.
            for (const glm::vec3& p : looks.wheels[i].positions) outer += (p.x < 0.0f) == (i % 2 == 0);
            EXPECT_GT(outer, static_cast<int>(looks.wheels[i].positions.size()) / 2) << kWheelNames[i];
        }
        // The lamps sit on the tail, inside its width, above the bumper's height.
        for (const Vec3& lamp : looks.tailLights) {
            // The tail lies half the model's length behind the body box's centre, and the lamps
            // may stand off it by 3 cm at most.
            EXPECT_NEAR(lamp.z, car.body.centre.z - 0.5f * m.length, 0.03f);
            // The lamp's outer edge is what counts: a lamp 0.3 wide centred at x = 0.6 reaches
            // 0.75, which fits a car 1.8 wide.
            EXPECT_LT(std::abs(lamp.x) + 0.5f * looks.tailLightSize.x, 0.5f * m.width);
            EXPECT_GT(lamp.y, m.clearance + 0.1f);
            EXPECT_LT(lamp.y, m.tailHeight);
        }
        // Lamp 0 is the left one and lamp 1 its mirror image.
        EXPECT_LT(looks.tailLights[0].x, 0.0f);
        EXPECT_FLOAT_EQ(looks.tailLights[0].x, -looks.tailLights[1].x);
    }
}

// The highest point of the body in each tenth of its length, nose first.
std::array<float, 10> Outline(const CarSpec& car, const MeshData& body) {
    // Starts at zero, so a tenth that holds no vertex keeps the height 0.
    std::array<float, 10> top{};
    const float rear = car.body.centre.z - 0.5f * car.model.length;
    for (const glm::vec3& p : body.positions) {
        // With a length of 4 and the rear at z = -2, a point at z = 1.9 gives 9.75, bin 9, stored
        // in top[0] at the nose. Bumpers may stand past the ends: z = 2.05 gives bin 10, which the
        // clamp brings back to 9 so that it stays inside the array.
        const int bin = std::clamp(static_cast<int>((p.z - rear) / car.model.length * 10.0f), 0, 9);
        top[9 - bin] = std::max(top[9 - bin], p.y);
    }
    return top;
}

TEST(CarModels, EachCarHasItsOwnSilhouette) {
    const std::vector<CarSpec> cars = EveryCar();
    std::vector<std::array<float, 10>> outlines;
    for (const CarSpec& car : cars) outlines.push_back(Outline(car, BuildCarLooks(car, car.paint).body));
    for (size_t a = 0; a < cars.size(); ++a) {
        // Every car's roof stands well above its nose.
        EXPECT_GT(*std::max_element(outlines[a].begin(), outlines[a].end()), outlines[a][0] + 0.3f) << cars[a].sourcePath;
        // Starting at a + 1 compares each pair once and no car with itself: seven cars make 21
        // pairs.
        for (size_t b = a + 1; b < cars.size(); ++b) {
            float apart = 0.0f;
            // Keeps the largest gap found in a single tenth, so two cars count as different when
            // their outlines part by more than 12 cm in one place, however alike the rest is.
            for (int i = 0; i < 10; ++i) apart = std::max(apart, std::abs(outlines[a][i] - outlines[b][i]));
            EXPECT_GT(apart, 0.12f) << cars[a].sourcePath << " and " << cars[b].sourcePath << " look alike";
        }
    }
}

TEST(CarModels, OpponentsWearNoPlayerCarsColour) {
    const std::vector<CarSpec> cars = EveryCar();
    const CarSpec& opponent = cars.back();
    // Confirms that the last car really is the opponent before its liveries are used; if its file
    // had failed to load, a showroom car would stand here.
    ASSERT_TRUE(opponent.engine.has_value());
    ASSERT_GE(opponent.liveries.size(), 5u);
    // The distance is taken across red, green and blue together: (1, 0, 0) against (0.8, 0, 0) is
    // 0.2 and too close. The inner loop stops one short of the end to leave out the opponent
    // itself.
    for (const Vec3& livery : opponent.liveries)
        for (size_t i = 0; i + 1 < cars.size(); ++i)
            EXPECT_GT(glm::length(livery - cars[i].paint), 0.3f) << cars[i].sourcePath << " against a livery";
}

TEST(CarModels, BrakeLampsOfABuiltCarLightItsTailLights) {
    test::EngineFixture f;
    std::unique_ptr<Scene> scene = f.NewScene();
    for (const CarSpec& carSpec : EveryCar()) {
        SCOPED_TRACE(carSpec.sourcePath);
        // The looks are worked out here a second time, apart from those BuildCar uses, to give the
        // places and size the lamps must match.
        const CarLooks looks = BuildCarLooks(carSpec, carSpec.paint);
        SceneObject& car = scene->CreateObject(carSpec.displayName);
        CarBuildOptions options;
        options.role = carSpec.engine ? CarRole::Enemy : CarRole::Player;
        BuiltCar built;
        std::string error;
        ASSERT_TRUE(BuildCar(car, carSpec, options, built, error)) << error;
        for (int i = 0; i < 2; ++i) {
            // Both positions are relative to the car, so the lamp's local position is compared and
            // the car's own place does not matter.
            EXPECT_LT(glm::length(built.brakeLights[i]->LocalPosition() - looks.tailLights[i]), 1e-5f);
            const auto* lamp = built.brakeLights[i]->GetComponent<BrakeLight>();
            ASSERT_NE(lamp, nullptr);
            EXPECT_EQ(lamp->size, looks.tailLightSize);
        }
    }
}

// One row of the table: the edit spoils the model part of a good car file, and problem is a piece
// of the message expected, not the whole line. The label becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct BadModel {
    const char* label;
    std::function<void(Json&)> edit;
    const char* problem;
};

const BadModel kBadModels[] = {
    {"RoofUnderTheBonnet", [](Json& m) { m["roofHeight"] = 0.7; }, "field \"roofHeight\" must be at least"},
    {"TwoSpokes", [](Json& m) { m["spokes"] = 2; }, "field \"spokes\" in model = 2 is outside"},
    {"BedNotAFlag", [](Json& m) { m["bed"] = 1; }, "field \"bed\" in model must be true or false"},
    {"PartsLongerThanTheCar", [](Json& m) { m["roofLength"] = 3.0; }, "must stay under the length"},
    {"TaperToNothing", [](Json& m) { m["noseTaper"] = 0.1; }, "field \"noseTaper\" in model = 0.1 is outside"},
    {"GlassColourAboveOne", [](Json& m) { m["glass"] = Json::array({0.1, 2.0, 0.1}); }, "\"glass\" in model"},
    {"MisspeltField", [](Json& m) { m["spoilerHeight"] = 0.2; }, "unknown field \"spoilerHeight\" in model"},
    {"HeightNotANumber", [](Json& m) { m["tailHeight"] = "high"; }, "tailHeight"},
};

class BadCarModel : public testing::TestWithParam<BadModel> {};

TEST_P(BadCarModel, FailsWithOneLineNamingTheFileAndTheField) {
    // The process id keeps test programs running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("racer-models-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(std::string(RACER_DATA_DIR) + "/cars/sparrow.json");
    Json j = Json::parse(in);
    // The edit works on a reference into j, so the rest of the file stays valid and the one change
    // is what gets refused.
    GetParam().edit(j["model"]);
    const std::string path = (dir / "broken.json").string();
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is loaded.
    std::ofstream(path) << j.dump(2);
    QuietLog log;
    EXPECT_FALSE(LoadCarFile(path, log).has_value());
    // The folder goes before the fatal assertion below, which would otherwise leave it behind on
    // failure. The path string is still good for the comparison.
    fs::remove_all(dir);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().problem), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Table, BadCarModel, testing::ValuesIn(kBadModels),
                         [](const testing::TestParamInfo<BadModel>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace racer
