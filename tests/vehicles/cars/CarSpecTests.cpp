// The shipped cars and the car-file checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "vehicles/cars/CarSpec.h"

namespace racer {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// In metres per second squared; used to work out how far the car's weight presses its springs.
constexpr float kGravity = 9.81f;

// The bad-file tests provoke errors on purpose, so nothing is echoed; the captured lines are what
// those tests examine.
struct QuietLog : Logger {
    QuietLog() {
        SetEchoToStderr(false);
        BeginCapture();
    }
};

// The list is loaded on the first call and shared from then on. A load failure is therefore
// reported once, in whichever test asks first, and later callers get the same empty list.
const std::vector<CarSpec>& ShowroomCars() {
    static const std::vector<CarSpec> cars = [] {
        QuietLog log;
        std::optional<std::vector<CarSpec>> list = LoadCarList(RACER_DATA_DIR, log);
        EXPECT_TRUE(list.has_value()) << (log.Lines().empty() ? "" : log.Lines().front());
        return list.value_or(std::vector<CarSpec>{});
    }();
    return cars;
}

// Every shipped car, opponent included, for the checks that hold for all of them.
std::vector<CarSpec> AllCars() {
    // A copy, because the shared list is const and must not gain the opponent. The opponent goes
    // last and is left out if its file does not load.
    std::vector<CarSpec> all = ShowroomCars();
    QuietLog log;
    if (std::optional<CarSpec> opponent = LoadOpponentCar(RACER_DATA_DIR, log)) all.push_back(*opponent);
    return all;
}

TEST(ShippedCars, ShowroomListsFiveOrMoreCarsFromCarNumberOneWithRisingPrices) {
    const std::vector<CarSpec>& cars = ShowroomCars();
    // Fatal, because front() and cars[1] below need the entries to exist.
    ASSERT_GE(cars.size(), 5u);
    EXPECT_EQ(cars.front().carNumber, 1);
    EXPECT_LE(cars.front().price, 1000);  // owned from the start
    // A player starting with 5000 credits and earning up to 3000 a race can reach car 2 soon.
    EXPECT_LE(cars[1].price, 10000);
    std::set<int> numbers;
    std::set<std::string> names;
    for (size_t i = 0; i < cars.size(); ++i) {
        const CarSpec& car = cars[i];
        // A showroom car is driven by a player, so it has controller figures and no engine
        // figures; the opponent is the other way round.
        EXPECT_TRUE(car.controller.has_value()) << car.sourcePath;
        EXPECT_FALSE(car.engine.has_value()) << car.sourcePath;
        // insert() reports false in second when the value is already in the set, so a repeated
        // number or name fails at the later car.
        EXPECT_TRUE(numbers.insert(car.carNumber).second) << car.sourcePath;
        EXPECT_TRUE(names.insert(car.displayName).second) << car.sourcePath;
        EXPECT_GE(car.carNumber, 1);
        EXPECT_LE(car.carNumber, kMaxCarNumber);
        // The first car has no predecessor. After it the rise must be strict: two cars at the same
        // price fail.
        if (i > 0) {
            EXPECT_GT(car.price, cars[i - 1].price) << car.sourcePath;
        }
        for (const int rating : {car.ratings.speed, car.ratings.power, car.ratings.steering}) {
            EXPECT_GE(rating, 0) << car.sourcePath;
            EXPECT_LE(rating, kMaxRating) << car.sourcePath;
        }
    }
    // Prices rise through the list, so the last car is the dearest and this one limit covers them
    // all.
    EXPECT_LE(cars.back().price, 60000);
}

TEST(ShippedCars, RatingsFollowTheFiguresTheyDescribe) {
    // The showroom bars must not contradict the driving: a faster car never shows a
    // lower speed bar, a stronger engine never a lower power bar.
    const std::vector<CarSpec>& cars = ShowroomCars();
    // Both loops run over the full list, so each pair is met in both orders and testing for
    // "greater" is enough. A car met with itself passes through neither branch.
    for (const CarSpec& a : cars) {
        for (const CarSpec& b : cars) {
            if (a.controller->m_Topspeed > b.controller->m_Topspeed) {
                // Equal bars are allowed for unequal speeds, since ratings are whole numbers: top
                // speeds of 180 and 190 may both show 6.
                EXPECT_GE(a.ratings.speed, b.ratings.speed) << a.displayName << " vs " << b.displayName;
            }
            if (a.controller->m_FullTorqueOverAllWheels > b.controller->m_FullTorqueOverAllWheels) {
                EXPECT_GE(a.ratings.power, b.ratings.power) << a.displayName << " vs " << b.displayName;
            }
        }
    }
}

TEST(ShippedCars, WheelsSitOnTheGroundUnderTheBodyAtRest) {
    for (const CarSpec& car : AllCars()) {
        SCOPED_TRACE(car.sourcePath);
        const CarBodySpec& body = car.body;
        // The two opposite corners of the body box, from its centre and full size; the checks on
        // wheels and centre of mass below measure against them.
        const Vec3 low = body.centre - body.size * 0.5f;
        const Vec3 high = body.centre + body.size * 0.5f;
        EXPECT_GT(low.y, 0.15f) << "body box scrapes the ground";
        for (int i = 0; i < 4; ++i) {
            const WheelSpec& w = car.wheels[i];
            // Mirror images across the car, same axle height.
            const WheelSpec& twin = car.wheels[i ^ 1];
            // The twin's index flips the lowest bit of i, which pairs 0 with 1 and 2 with 3: front
            // left with front right, rear left with rear right. Their x must be opposite and their
            // z equal.
            EXPECT_FLOAT_EQ(w.position.x, -twin.position.x) << kWheelNames[i];
            EXPECT_FLOAT_EQ(w.position.z, twin.position.z) << kWheelNames[i];
            EXPECT_GT(std::abs(w.position.x), 0.5f) << kWheelNames[i];
            // Together with the line above, this keeps each wheel more than half a metre from the
            // centre line yet inside the body's right edge.
            EXPECT_LT(std::abs(w.position.x), high.x) << kWheelNames[i];
            EXPECT_LT(std::abs(w.position.z), high.z) << kWheelNames[i];
            // The spring rests at targetPosition of its travel and compresses further
            // under the car's weight, shared by four wheels.
            const float compression = w.targetPosition * w.suspensionDistance + body.mass * kGravity / 4.0f / w.spring;
            // With targetPosition 0.5, a travel of 0.2 m, a mass of 1200 and a spring of 35000,
            // the compression is 0.1 + 1200 * 9.81 / 4 / 35000, about 0.184 m. That is under the
            // travel of 0.2; reaching it would leave the spring no room to move.
            EXPECT_LT(compression, w.suspensionDistance) << kWheelNames[i] << " bottoms out";
            // The wheel's position is the top of its travel, and it hangs below that by the travel
            // left over. With the figures above and position.y = 0.32 the centre is at 0.32 - (0.2
            // - 0.184) = 0.304, which suits a radius of 0.3: the tyre just touches the ground at y
            // = 0.
            const float centreHeight = w.position.y - (w.suspensionDistance - compression);
            EXPECT_NEAR(centreHeight, w.radius, 0.05f) << kWheelNames[i] << " floats or sinks";
        }
        const Vec3 com = body.centreOfMass;
        // The centre of mass must lie within the box seen from above, but in height it need only
        // be above the ground and under the top. It may sit lower than the box's underside.
        EXPECT_TRUE(com.x > low.x && com.x < high.x && com.z > low.z && com.z < high.z && com.y > 0.0f &&
                    com.y < high.y);
        // Lamp 0 is the left one, and the lamps are behind the car's origin, as z points forward.
        EXPECT_GT(car.brakeLights[1].x, car.brakeLights[0].x);
        EXPECT_LT(car.brakeLights[0].z, 0.0f);
    }
}

TEST(ShippedCars, OpponentSensorsStartAheadOfItsOwnBodyAtBodyHeight) {
    QuietLog log;
    const std::optional<CarSpec> opponent = LoadOpponentCar(RACER_DATA_DIR, log);
    // Fatal, with the loader's first message attached, because the optional is dereferenced below.
    ASSERT_TRUE(opponent.has_value()) << (log.Lines().empty() ? "" : log.Lines().front());
    ASSERT_TRUE(opponent->engine.has_value());
    const CarPropEngineFigures& e = *opponent->engine;
    const CarBodySpec& body = opponent->body;
    // A ray starting inside the car's own box would see the car itself.
    EXPECT_GT(e.frontSensorPosition.z, body.centre.z + body.size.z * 0.5f);
    // Rays at body height see other cars' boxes and the barriers (1 m high).
    EXPECT_GT(e.frontSensorPosition.y, body.centre.y - body.size.y * 0.5f);
    // The upper bound is the barriers' height: a level ray starting above 1 m would pass over
    // them.
    EXPECT_LT(e.frontSensorPosition.y, 1.0f);
    EXPECT_GT(e.maxMotorTorque, 0.0f);
    EXPECT_GT(e.maxSpeed, 0.0f);
}

// --- Bad car files -------------------------------------------------------------------------

class TempDataDir {
public:
    // Lays out a data folder as the loaders expect it, with the car files under "cars". The name
    // depends on the process id alone, so two objects alive at once in one program would share a
    // folder and the first destroyed would empty it for the other.
    TempDataDir() : root(fs::temp_directory_path() / ("racer-cars-" + std::to_string(::getpid()))) {
        fs::create_directories(root / "cars");
    }
    // The overload taking an error code reports failure without throwing; an exception leaving a
    // destructor would end the whole test program.
    ~TempDataDir() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Replaces a file of the same name and returns the full path, which the tests look for in the
    // messages. The unnamed stream closes at the end of its statement, so the text is on disk
    // before the path is returned.
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path path = root / "cars" / name;
        std::ofstream(path) << text;
        return path.string();
    }
    std::string Dir() const { return root.string(); }

private:
    fs::path root;
};

// Reads the file afresh on each call, so a test can change its copy without touching the shipped
// file or another test's data. A file that is missing or malformed makes parse throw.
Json ShippedJson(const std::string& file) {
    std::ifstream in(std::string(RACER_DATA_DIR) + "/cars/" + file);
    return Json::parse(in);
}

// One row: a single change to a good car file and a piece of the message it must bring. The label
// goes into the test's name.
struct BadCar {
    const char* label;
    std::function<void(Json&)> edit;
    const char* problem;
};

// The large whole numbers show why a range must be checked before a value is narrowed. 4294967297
// is 2^32 + 1 and would become 1 if cut to 32 bits, a perfectly good car number; 4294967296 would
// become a price of 0. The messages quote the figure as written in the file. Likewise 1e300 fits a
// double but not a float.
const BadCar kBadCars[] = {
    {"RearLeftWheelMissing", [](Json& j) { j["wheels"].erase("rearLeft"); }, "wheel \"rearLeft\" is missing"},
    {"NoWheels", [](Json& j) { j.erase("wheels"); }, "missing field \"wheels\""},
    {"ZeroMass", [](Json& j) { j["body"]["mass"] = 0; }, "field \"mass\" in body = 0 is outside 10..100000"},
    {"NegativeRadius", [](Json& j) { j["wheels"]["frontRight"]["radius"] = -0.3; },
     "field \"radius\" in wheel \"frontRight\" = -0.3 is outside 0.05..3"},
    {"LeftAndRightSwapped", [](Json& j) { std::swap(j["wheels"]["frontLeft"], j["wheels"]["frontRight"]); },
     "wheel \"frontLeft\" must lie left of the centre"},
    {"FrontBehindRear", [](Json& j) { std::swap(j["wheels"]["frontLeft"], j["wheels"]["rearLeft"]);
                                      // Both sides are swapped, so the left wheels stay left and
                                      // the right ones right, and only the order from front to
                                      // rear is wrong.
                                      std::swap(j["wheels"]["frontRight"], j["wheels"]["rearRight"]); },
     "front wheels must lie ahead"},
    {"MisspeltControllerField", [](Json& j) { j["controller"]["m_TopSpeed"] = 200; },
     "unknown field \"m_TopSpeed\" in controller"},
    {"UnknownDriveType", [](Json& j) { j["controller"]["m_CarDriveType"] = "AllWheels"; }, "must be one of"},
    {"RatingAboveTen", [](Json& j) { j["ratings"]["power"] = 11; }, "ratings must be 0..10"},
    {"CarNumberZero", [](Json& j) { j["carNumber"] = 0; }, "carNumber of 1..8"},
    {"CarNumberWrapsToOne", [](Json& j) { j["carNumber"] = 4294967297LL; }, "field \"carNumber\" = 4294967297 is outside 0..8"},
    {"BothDrivers", [](Json& j) { j["engine"] = Json::object(); }, "exactly one of"},
    {"CurveFallsBeforeItsPeak", [](Json& j) { j["wheelDefaults"]["sidewaysFriction"]["asymptoteSlip"] = 0.1; },
     "asymptoteSlip must not be below extremumSlip in sidewaysFriction"},
    {"PositionNotAVector", [](Json& j) { j["wheels"]["rearRight"]["position"] = "under"; }, "must be [x, y, z]"},
    // Damaged files with figures far out of any car's range (each once made the physics or the
    // autopilot fail): one line each, no car.
    {"BodyTheSizeOfASolarSystem", [](Json& j) { j["body"]["size"] = {1.8, 0.8, 3e18}; },
     "field \"size\" in body = [1.8, 0.8, 3e+18] has a coordinate outside 0.1..20"},
    {"FeatherweightBody", [](Json& j) { j["body"]["mass"] = 1e-30; }, "field \"mass\" in body = 1e-30 is outside 10..100000"},
    {"SteelSpring", [](Json& j) { j["wheelDefaults"]["spring"] = 1e30; },
     "field \"spring\" in wheelDefaults = 1e+30 is outside 0..1e+07"},
    {"HugeWheel", [](Json& j) { j["wheels"]["rearLeft"]["radius"] = 1e30; },
     "field \"radius\" in wheel \"rearLeft\" = 1e+30 is outside 0.05..3"},
    {"WheelFarOut", [](Json& j) { j["wheels"]["rearLeft"]["position"] = {-1e6, 0.4, -1.3}; }, "has a coordinate outside -10..10"},
    {"BeyondAFloat", [](Json& j) { j["body"]["drag"] = 1e300; }, "field \"drag\" in body = 1e+300 is outside 0..100"},
    {"VectorBeyondAFloat", [](Json& j) { j["cameraTarget"] = {0, 1e300, 0}; }, "field \"cameraTarget\" must be finite numbers"},
    {"PaintBrighterThanWhite", [](Json& j) { j["paint"] = {2, 0, 0}; }, "field \"paint\" = [2, 0, 0] has a coordinate outside 0..1"},
    {"PriceBeyondAnInt", [](Json& j) { j["price"] = 4294967296LL; }, "field \"price\" = 4294967296 is outside 0..1000000000"},
    {"SpeedOfLight", [](Json& j) { j["controller"]["m_Topspeed"] = 3e8; }, "field \"m_Topspeed\" in controller = 3e+08 is outside 0..1000"},
    {"TorqueBeyondReason", [](Json& j) { j["controller"]["m_FullTorqueOverAllWheels"] = 1e12; },
     "field \"m_FullTorqueOverAllWheels\" in controller = 1e+12 is outside 0..1e+06"},
    {"FrictionBeyondReason", [](Json& j) { j["wheelDefaults"]["forwardFriction"]["stiffness"] = 1e9; },
     "field \"stiffness\" in forwardFriction in wheelDefaults = 1e+09 is outside 0..100"},
};

class BadCarFile : public testing::TestWithParam<BadCar> {};

// The base is a valid shipped file, so a refusal comes from the row's own edit. The folder object
// lives to the end of the test and is cleaned up even when a fatal assertion returns early.
TEST_P(BadCarFile, FailsWithOneLineNamingTheFileAndTheProblem) {
    TempDataDir dir;
    Json j = ShippedJson("sparrow.json");
    GetParam().edit(j);
    const std::string path = dir.Write("broken.json", j.dump(2));
    QuietLog log;
    EXPECT_FALSE(LoadCarFile(path, log).has_value());
    const std::vector<std::string> lines = log.Lines();
    // Exactly one line: a second message about the same fault fails the row. It is fatal because
    // lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().problem), std::string::npos) << lines[0];
}

// Uses each row's label as the test's suffix in place of a number, so labels must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, BadCarFile, testing::ValuesIn(kBadCars),
                         [](const testing::TestParamInfo<BadCar>& info) { return std::string(info.param.label); });

TEST(CarFile, MalformedJsonAndMissingFilesAreNamed) {
    TempDataDir dir;
    // One log serves all the cases below and is not cleared between them, so each check includes
    // the file's name to tell its message from the earlier ones.
    QuietLog log;
    // The text breaks off inside the body object, with neither brace closed.
    const std::string path = dir.Write("truncated.json", R"({"displayName": "X", "body": {)");
    EXPECT_FALSE(LoadCarFile(path, log).has_value());
    EXPECT_TRUE(log.Contains(path + ": malformed JSON"));
    EXPECT_FALSE(LoadCarFile(dir.Dir() + "/cars/none.json", log).has_value());
    EXPECT_TRUE(log.Contains("none.json: cannot open the file"));
    // A figure too large for a double is nlohmann's out-of-range error, not a parse error: it
    // is a malformed file all the same, for a car file and for the list.
    const std::string huge = dir.Write("huge.json", R"({"displayName": 1e400})");
    EXPECT_FALSE(LoadCarFile(huge, log).has_value());
    EXPECT_TRUE(log.Contains(huge + ": malformed JSON"));
    // The excessive number is in the list file itself, under a key of its own. The message must
    // therefore name cars.json and not huge.json, which the list also mentions.
    dir.Write("cars.json", R"({"cars": ["huge.json"], "x": 1e400})");
    EXPECT_FALSE(LoadCarList(dir.Dir(), log).has_value());
    EXPECT_TRUE(log.Contains("cars.json: malformed JSON"));
}

// The default is set to 0.4 and one wheel to 0.45, so the two sources can be told apart. It relies
// on the shipped file giving no radius to wheels 0 and 2; a figure of their own would win over the
// default.
TEST(CarFile, WheelDefaultsApplyWhereAWheelGivesNoFigure) {
    Json j = ShippedJson("sparrow.json");
    j["wheelDefaults"]["radius"] = 0.4;
    j["wheels"]["rearRight"]["radius"] = 0.45;
    std::string error;
    // Parses text directly, with no file and no log, so the reason for a failure comes back in the
    // error string.
    const std::optional<CarSpec> car = ParseCarSpec(j.dump(), error);
    ASSERT_TRUE(car.has_value()) << error;
    EXPECT_FLOAT_EQ(car->wheels[0].radius, 0.4f);
    EXPECT_FLOAT_EQ(car->wheels[2].radius, 0.4f);
    EXPECT_FLOAT_EQ(car->wheels[3].radius, 0.45f);
    // The file names these types in words and the loader turns them into integers.
    EXPECT_EQ(car->controller->m_CarDriveType, 0);  // FrontWheelDrive
    EXPECT_EQ(car->controller->m_SpeedType, 1);     // KPH
}

// One row: the file names to put in the list, in that order, and a piece of the message expected.
struct BadList {
    const char* label;
    std::vector<std::string> files;
    const char* problem;
};

// The order counts as well as the content: the same two cars are refused when the second is listed
// first. The number is read from each car's file, so twoAgain.json clashes with two.json although
// the names differ.
TEST(CarList, RejectsListsTheShowroomCouldNotUse) {
    const BadList cases[] = {
        {"FirstIsNotCarOne", {"two.json", "one.json"}, "two.json must be car number 1"},
        {"NumberTwice", {"one.json", "two.json", "twoAgain.json"}, "twoAgain.json repeats car number 2"},
        {"OpponentInShowroom", {"one.json", "opponent.json"}, "opponent.json is not a showroom car"},
        {"MissingFile", {"one.json", "gone.json"}, "gone.json: cannot open the file"},
        {"Empty", {}, "a non-empty list"},
    };
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case and removed at the end of the pass, before the next one takes
        // the same path.
        TempDataDir dir;
        Json one = ShippedJson("sparrow.json");
        Json two = ShippedJson("falcon.json");
        // The same four car files are written for each case, and the list alone decides which are
        // used. gone.json is deliberately not among them.
        dir.Write("one.json", one.dump());
        dir.Write("two.json", two.dump());
        dir.Write("twoAgain.json", two.dump());
        dir.Write("opponent.json", ShippedJson("opponent.json").dump());
        // The nested braces make an object with one key, "cars", holding the names as an array;
        // the Empty row gives an empty array, not a missing field.
        dir.Write("cars.json", Json{{"cars", c.files}}.dump());
        QuietLog log;
        EXPECT_FALSE(LoadCarList(dir.Dir(), log).has_value());
        // Loading must stop with a single message, and the check is fatal because the first line
        // is read next.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(c.problem), std::string::npos) << log.Lines()[0];
    }
}

}  // namespace
}  // namespace racer
