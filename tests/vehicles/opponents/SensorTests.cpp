// The seven-ray obstacle fan and the path target: one opponent standing at the origin facing +Z
// (its sensor origin at (0, 0.62, 0.5), the right and left points 0.2 m to either side) and a
// few boxes placed where particular rays reach.
#include <gtest/gtest.h>

#include "tests/vehicles/opponents/OpponentTestScene.h"

namespace racer::test {
namespace {

struct Box {
    const char* tag;
    Vec3 centre;
    Vec3 size;
    float yaw = 0.0f;
    int layer = 0;
};

struct FanCase {
    const char* name;
    std::vector<Box> boxes;
    float speed;
    bool reversing;
    bool avoiding;
    bool braking;
    float target;  // degrees
};

constexpr float kPathTarget = 31.819805f;  // node at 45 degrees to the right: sin 45 × 45
const Vec3 kWall{1.5f, 2.0f, 0.2f};
const Vec3 kPole{0.2f, 2.0f, 0.2f};
const Vec3 kPeg{0.2f, 2.0f, 0.2f};

class SensorFan : public ::testing::TestWithParam<FanCase> {};

TEST_P(SensorFan, ChoosesAvoidanceBrakingAndTarget) {
    const FanCase& c = GetParam();
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(10.0f, 0.42f, 10.0f)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true, .chassis = false});
    int i = 0;
    for (const Box& b : c.boxes) AddBox(*scene, "Box" + std::to_string(i++), b.tag, b.centre, b.size, b.yaw, false, b.layer);
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);

    CarPropEngine& d = *car.driver;
    d.currentSpeed = c.speed;
    d.isDrivingBackwards = c.reversing;
    d.Sensors();
    d.ApplySteer();
    EXPECT_EQ(d.avoiding, c.avoiding);
    EXPECT_EQ(d.isBraking, c.braking);
    EXPECT_NEAR(d.targetSteerAngle, c.target, 1e-3f);
}

// Obstacles stand 2 m tall on y = 0 so every ray (at y = 0.62) meets them.
INSTANTIATE_TEST_SUITE_P(
    Opponent, SensorFan,
    ::testing::Values(
        FanCase{"NothingInReachSteersByThePath", {}, 50.0f, false, false, false, kPathTarget},
        FanCase{"CircuitHitChangesNothing", {{"Circuit", {0, 1, 1.6f}, kWall}}, 50.0f, false, false, false, kPathTarget},
        FanCase{"TerrainAheadCancels", {{"Terrain", {0, 1, 1.6f}, kWall}}, 50.0f, false, false, false, kPathTarget},
        // Turned +30 degrees, the near face's normal points to -x: steer left, half lock.
        FanCase{"CloseObstacleNormalLeft", {{"CircuitBarrier", {0, 1, 1.2f}, kWall, 30.0f}}, 50.0f, false, true, true, -22.5f},
        FanCase{"FarObstacleNormalRight", {{"CircuitBarrier", {0, 1, 2.6f}, kWall, -30.0f}}, 50.0f, false, true, false, 22.5f},
        FanCase{"NoBrakingAtSpeedTen", {{"CircuitBarrier", {0, 1, 1.2f}, kWall, 30.0f}}, 10.0f, false, true, false, -22.5f},
        FanCase{"NoBrakingWhileReversing", {{"CircuitBarrier", {0, 1, 1.2f}, kWall, 30.0f}}, 50.0f, true, true, false, -22.5f},
        // R1 meets a pole on the right, L1 and M miss, L2 meets a peg to the left: -0.2 + 0.2.
        FanCase{"RightStraightAndLeftAngledCancel",
                {{"CircuitBarrier", {0.25f, 1, 2.0f}, kPole}, {"CircuitBarrier", {-1.2f, 1, 2.23f}, kPeg}},
                50.0f, false, true, false, 0.0f},
        FanCase{"RightAngledOnly", {{"Enemy", {1.2f, 1, 2.23f}, kPeg}}, 50.0f, false, true, false, -9.0f},
        FanCase{"LeftAngledOnly", {{"Player", {-1.2f, 1, 2.23f}, kPeg}}, 50.0f, false, true, false, 9.0f},
        // The wide rays reach back beside the car (5 × 30 = 150 degrees) and never brake.
        FanCase{"RightWideOnly", {{"Enemy", {0.5f, 1, 0.0f}, kPeg}}, 50.0f, false, true, false, -9.0f},
        FanCase{"LeftWideOnlyPushesHarder", {{"Enemy", {-0.5f, 1, 0.0f}, kPeg}}, 50.0f, false, true, false, 11.25f},
        // A later "Terrain" hit (L1, then M) cancels R1's avoidance: the path target applies.
        FanCase{"LaterTerrainCancelsEarlierObstacle",
                {{"CircuitBarrier", {0.25f, 1, 2.0f}, kPole}, {"Terrain", {-0.25f, 1, 2.0f}, kPole}},
                50.0f, false, false, false, kPathTarget},
        // The editor's mask names the layers to ignore.
        FanCase{"IgnoredLayerIsNotSeen", {{"CircuitBarrier", {0, 1, 1.2f}, kWall, 30.0f, kCarLayer}}, 50.0f, false, false,
                false, kPathTarget}),
    [](const ::testing::TestParamInfo<FanCase>& info) { return std::string(info.param.name); });

TEST(OpponentSensors, WideRayIsCastOnlyWhenBothLongRaysMiss) {
    // An obstacle hit by R1 is not looked for by R2 or R3: with a pole in front of R1 and a peg
    // where only R3 reaches, the result is R1's alone (no braking: the pole is 1.5 m away).
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0.0f, 0.42f, 50.0f)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true, .chassis = false});
    AddBox(*scene, "Pole", "CircuitBarrier", {0.25f, 1, 2.0f}, kPole);
    AddBox(*scene, "Peg", "Terrain", {0.5f, 1, 0.0f}, kPeg);  // R3 would cancel the avoidance
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    car.driver->currentSpeed = 50.0f;
    car.driver->Sensors();
    EXPECT_TRUE(car.driver->avoiding);
    EXPECT_NEAR(car.driver->targetSteerAngle, -9.0f, 1e-3f);
}

struct RecordedLines final : DebugDraw {
    struct Line {
        Vec3 from, to;
        Vec4 color;
    };
    std::vector<Line> lines;
    Vec4 color{1.0f};
    void SetColor(const Vec4& c) override { color = c; }
    void DrawLine(const Vec3& from, const Vec3& to) override { lines.push_back(Line{from, to, color}); }
    void DrawWireSphere(const Vec3&, float) override {}
};

TEST(OpponentSensors, DebugDrawingShowsEveryCastRayOnlyWhileTheRaysLayerIsOn) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0.0f, 0.42f, 50.0f)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true, .chassis = false});
    AddBox(*scene, "Pole", "CircuitBarrier", {0.25f, 1, 2.0f}, kPole);  // in front of R1 only
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    car.driver->currentSpeed = 50.0f;
    ASSERT_EQ(car.driver->DebugDrawLayerOf(), kDebugDrawRays);

    // Off (the default): the step keeps nothing to draw.
    car.driver->Sensors();
    RecordedLines off;
    car.driver->DrawDebug(off);
    EXPECT_TRUE(off.lines.empty());

    // Only another layer on: still nothing.
    f.engine.Settings().debugDraw = kDebugDrawPaths | kDebugDrawTriggers;
    car.driver->Sensors();
    car.driver->DrawDebug(off);
    EXPECT_TRUE(off.lines.empty());

    f.engine.Settings().debugDraw = kDebugDrawRays;
    car.driver->Sensors();
    RecordedLines on;
    car.driver->DrawDebug(on);
    // R1 hits the pole, so R2 and R3 are not cast; on the left L1, L2 and the wide L3 miss.
    ASSERT_EQ(on.lines.size(), 4u);
    const float length = car.driver->sensorLength;
    EXPECT_GT(on.lines[0].color.r, on.lines[0].color.g) << "a hit is red";
    EXPECT_LT(glm::length(on.lines[0].to - on.lines[0].from), length) << "and ends on the pole";
    EXPECT_NEAR(on.lines[0].to.z, 2.0f - kPole.z * 0.5f, 0.05f);
    for (size_t i = 1; i < on.lines.size(); ++i) {
        EXPECT_GT(on.lines[i].color.g, on.lines[i].color.r) << "a miss is green, line " << i;
        // At the full length of its ray: the wide one (last) is the short one.
        const float drawn = glm::length(on.lines[i].to - on.lines[i].from);
        if (i < 3) EXPECT_NEAR(drawn, length, 1e-3f) << "line " << i;
        else EXPECT_NEAR(drawn, 0.25f * length, 1e-3f);
    }
    // The next step draws its own rays, not an ever longer list.
    car.driver->Sensors();
    RecordedLines again;
    car.driver->DrawDebug(again);
    EXPECT_EQ(again.lines.size(), on.lines.size());
}

// Sensor points just in front of the chassis (its front face is at z = 2): the wide rays reach
// back into the car's own nose, on a layer the editor's mask does not exclude. `peg`, if set,
// is an "Enemy" post placed there; the fan is cast once the blinking is over.
CarPropEngine& CastFromInsideTheNose(EngineFixture& f, float sensorLength, const Vec3* peg) {
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(10.0f, 0.42f, 10.0f)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    car.driver->layerMask = 0;
    car.driver->frontSensorPosition = Vec3(0.0f, 0.2f, 2.1f);
    car.driver->sensorLength = sensorLength;
    if (peg) AddBox(*scene, "Peg", "Enemy", *peg, kPeg);
    f.Activate(std::move(scene));
    RunGameSeconds(f, 1.5f);  // blinking over: the chassis is back in the world
    EXPECT_TRUE(car.chassis->IsEnabled());
    car.driver->currentSpeed = 50.0f;
    car.driver->Sensors();
    car.driver->ApplySteer();
    return *car.driver;
}

TEST(OpponentSensors, TheCarsOwnBodyIsNeverAnObstacle) {
    EngineFixture f;
    const CarPropEngine& d = CastFromInsideTheNose(f, 3.0f, nullptr);  // the default length
    EXPECT_FALSE(d.avoiding);
    EXPECT_NEAR(d.targetSteerAngle, kPathTarget, 1e-3f);
}

TEST(OpponentSensors, TheWideRaysSeeThroughTheCarsOwnBodyToWhatIsBesideIt) {
    // Rays long enough for the right wide ray (150 degrees, a quarter of the length) to leave
    // the car's flank: a peg there, beside the front wheel, is seen.
    EngineFixture f;
    const Vec3 peg(1.25f, 1.0f, 0.35f);
    const CarPropEngine& d = CastFromInsideTheNose(f, 12.0f, &peg);
    EXPECT_TRUE(d.avoiding);
    EXPECT_NEAR(d.targetSteerAngle, -9.0f, 1e-3f);
}

}  // namespace
}  // namespace racer::test
