// The autopilot drives the real player car (controller, user control, physics) only through the
// input axes, round a small stadium-shaped loop of nodes.
#include "vehicles/Autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/vehicles/CarTestScene.h"

namespace racer::test {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStraight = 120.0f;  // m, length of each straight
constexpr float kRadius = 25.0f;     // m, of the two half circles

// A stadium loop in the ground plane: node 0 at the origin heading +Z, the first straight along
// +Z, a right-hand half circle, the way back along -Z at x = 2R, and the second half circle.
std::vector<Vec3> StadiumPoints(float spacing = 5.0f) {
    std::vector<Vec3> points;
    const int straightSteps = static_cast<int>(kStraight / spacing);
    const int arcSteps = static_cast<int>(kPi * kRadius / spacing);
    for (int i = 0; i < straightSteps; ++i) points.push_back(Vec3(0.0f, 0.0f, i * spacing));
    for (int i = 0; i < arcSteps; ++i) {
        const float a = kPi * i / arcSteps;
        points.push_back(Vec3(kRadius - kRadius * std::cos(a), 0.0f, kStraight + kRadius * std::sin(a)));
    }
    for (int i = 0; i < straightSteps; ++i) points.push_back(Vec3(2.0f * kRadius, 0.0f, kStraight - i * spacing));
    for (int i = 0; i < arcSteps; ++i) {
        const float a = kPi * i / arcSteps;
        points.push_back(Vec3(kRadius + kRadius * std::cos(a), 0.0f, -kRadius * std::sin(a)));
    }
    return points;
}

float LoopLength(const std::vector<Vec3>& p) {
    float length = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) length += glm::length(p[(i + 1) % p.size()] - p[i]);
    return length;
}

// Distance from a point to the loop through the points, in the ground plane.
float DistanceToLoop(const std::vector<Vec3>& p, Vec3 q) {
    q.y = 0.0f;
    float best = 1e9f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec3 a = p[i], b = p[(i + 1) % p.size()];
        const float t = std::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        best = std::min(best, glm::length(q - glm::mix(a, b, t)));
    }
    return best;
}

struct AutopilotTest : ::testing::Test {
    EngineFixture f;
    std::unique_ptr<Scene> owned = f.NewScene();
    Scene& scene = *owned;
    std::vector<Vec3> points = StadiumPoints();
    TestCar car;
    Autopilot* pilot = nullptr;

    void SetUp() override {
        AddGround(scene, Vec3(600.0f, 1.0f, 600.0f), Vec3(25.0f, 0.0f, 60.0f));
        SceneObject& path = scene.CreateObject("PlayerPath");
        path.SetTag("PlayerPath");
        for (std::size_t i = 0; i < points.size(); ++i)
            scene.CreateObject("Node" + std::to_string(i), &path).SetLocalPosition(points[i]);
        car = AddCar(scene);
        car.controller->m_TractionControl = 1.0f;  // as the shipped cars: no wild wheel spin
        car.wheels[0]->antiLock = car.wheels[1]->antiLock = true;  // and brakes that do not lock
        pilot = &scene.CreateObject("Autopilot").AddComponent<Autopilot>();
    }
    void Start() {
        f.Activate(std::move(owned));
        RunSeconds(f, 0.5f);
    }
};

TEST_F(AutopilotTest, DrivesALapOfTheLoopStayingOnItAndSlowingForTheBends) {
    Start();
    car.controller->controlsEnabled = true;
    ASSERT_EQ(pilot->Car(), car.object);
    ASSERT_EQ(pilot->NodeCount(), static_cast<int>(points.size()));
    EXPECT_NEAR(pilot->PathLength(), LoopLength(points), 1e-2f);

    float worstOffset = 0.0f, fastestOnStraight = 0.0f, fastestInBend = 0.0f;
    while (pilot->Laps() < 1 && f.engine.Time().GameTime() < 120.0f) {
        RunSeconds(f, kStepSeconds);
        const Vec3 p = car.object->Position();
        worstOffset = std::max(worstOffset, DistanceToLoop(points, p));
        const float speed = glm::length(car.body->Velocity());
        const bool inFirstBend = p.z > kStraight + 5.0f;
        const bool midStraight = p.x < 5.0f && p.z > 30.0f && p.z < 90.0f;
        if (inFirstBend) fastestInBend = std::max(fastestInBend, speed);
        if (midStraight) fastestOnStraight = std::max(fastestOnStraight, speed);
    }
    EXPECT_EQ(pilot->Laps(), 1) << "no lap within two minutes";
    EXPECT_LT(f.engine.Time().GameTime(), 60.0f);  // an average well above walking pace
    EXPECT_LT(worstOffset, 6.0f);                  // a road is about 12 m wide
    EXPECT_EQ(pilot->BackOutCount(), 0);
    // It braked for the bend: the corner speed is about sqrt(grip * radius), well under the straight.
    EXPECT_LT(fastestInBend, std::sqrt(pilot->cornerGrip * kRadius) * 1.3f);
    EXPECT_GT(fastestOnStraight, fastestInBend + 3.0f);
}

// Figures that pass the file checks can still blow the simulation up. The car's own step puts
// it back at its last good pose (one line) before the autopilot or anything else reads it, and
// the autopilot drives on.
TEST_F(AutopilotTest, ACarWhoseSimulationBlowsUpIsPutBackAndDrivenOn) {
    Start();
    car.controller->controlsEnabled = true;
    RunSeconds(f, 3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    int expectedLines = 0;
    for (const bool viaVelocity : {true, false}) {
        SCOPED_TRACE(viaVelocity ? "velocity NaN" : "position infinite");
        const Vec3 before = car.object->Position();
        if (viaVelocity) car.body->SetVelocity(Vec3(nan, 0.0f, nan));
        else car.object->SetPosition(Vec3(inf, 0.0f, 0.0f));
        RunSeconds(f, 3 * kStepSeconds);
        ++expectedLines;
        int lines = 0;
        for (const std::string& line : f.log.Lines())
            lines += line == "car \"Car\": position or speed no longer a sane number; put back at its last good pose";
        EXPECT_EQ(lines, expectedLines);
        const Vec3 back = car.object->Position();
        ASSERT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
        EXPECT_LT(glm::distance(back, before), 2.0f);  // where it was a step or two earlier
        RunSeconds(f, 3.0f);
        EXPECT_GT(glm::distance(car.object->Position(), back), 5.0f) << "it drives on";
    }
}

TEST_F(AutopilotTest, WritesOnlyItsOwnAxesAndReleasesThemWhenSwitchedOff) {
    Start();
    car.controller->controlsEnabled = true;
    RunSeconds(f, 1.0f);
    EXPECT_GT(f.engine.Input().GetAxis("Vertical"), 0.0f);
    EXPECT_GT(car.ForwardSpeed(), 1.0f);
    // A person's keys stay theirs: the autopilot never writes another source.
    f.engine.Input().SetAxis("Horizontal", InputSource::Keyboard, 0.0f);
    pilot->SetEnabled(false);
    EXPECT_EQ(f.engine.Input().GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(f.engine.Input().GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(f.engine.Input().GetAxis("Jump"), 0.0f);
}

TEST_F(AutopilotTest, WaitingAtTheStartIsNotBeingStuck) {
    Start();
    RunSeconds(f, 5.0f);  // the countdown: controls off, the car cannot move
    EXPECT_EQ(pilot->BackOutCount(), 0);
    EXPECT_FALSE(pilot->IsReversing());
    car.controller->controlsEnabled = true;
    RunSeconds(f, 3.0f);
    EXPECT_EQ(pilot->BackOutCount(), 0);
    EXPECT_GT(pilot->Progress(), 10.0f);
}

TEST_F(AutopilotTest, BacksOutWhenABarrierBlocksTheWay) {
    // A wall across the first straight, 30 m ahead.
    SceneObject& wall = scene.CreateObject("Wall");
    wall.SetTag("CircuitBarrier");
    wall.SetLocalPosition(Vec3(0.0f, 1.0f, 30.0f));
    wall.AddComponent<BoxCollider>().size = Vec3(30.0f, 2.0f, 1.0f);
    Start();
    car.controller->controlsEnabled = true;

    float reversedSpeed = 0.0f;
    float progressBeforeBackOut = 0.0f;
    float lowestWhileBacking = 1e9f;
    bool backedOut = false;
    while (f.engine.Time().GameTime() < 20.0f && !backedOut) {
        const bool wasReversing = pilot->IsReversing();
        RunSeconds(f, kStepSeconds);
        if (!wasReversing && pilot->IsReversing()) progressBeforeBackOut = pilot->Progress();
        if (pilot->IsReversing()) {
            reversedSpeed = std::min(reversedSpeed, car.ForwardSpeed());
            lowestWhileBacking = std::min(lowestWhileBacking, pilot->Progress());
        }
        backedOut = wasReversing && !pilot->IsReversing();
    }
    ASSERT_TRUE(backedOut);
    EXPECT_EQ(pilot->BackOutCount(), 1);
    EXPECT_LT(car.object->Position().z, 30.0f);     // it never went through
    EXPECT_LT(reversedSpeed, -0.5f);                 // it really drove backwards
    EXPECT_LT(lowestWhileBacking, progressBeforeBackOut - 0.5f);
}

TEST(AutopilotAlone, WithoutACarOrPathItWaitsAndLogsAShortPath) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = scene->CreateObject("Path");
    path.SetTag("PlayerPath");
    scene->CreateObject("OnlyNode", &path);
    Autopilot& pilot = scene->CreateObject("Autopilot").AddComponent<Autopilot>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(120);
    EXPECT_EQ(pilot.Car(), nullptr);
    EXPECT_EQ(pilot.NodeCount(), 0);
    int lines = 0;
    for (const std::string& line : f.log.Lines())
        lines += line.find("Autopilot: path \"Path\" has fewer than two active nodes") != std::string::npos;
    EXPECT_EQ(lines, 1);  // said once, not every time it looks again
    EXPECT_EQ(f.engine.Input().GetAxis("Vertical"), 0.0f);
}

TEST(AutopilotPath, PointAtWrapsAroundTheLoopBothWays) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = scene->CreateObject("Square");
    path.SetTag("PlayerPath");
    const Vec3 corners[4] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    for (int i = 0; i < 4; ++i) scene->CreateObject("N" + std::to_string(i), &path).SetLocalPosition(corners[i]);
    scene->CreateObject("Car").SetTag("Player");
    Autopilot& pilot = scene->CreateObject("Autopilot").AddComponent<Autopilot>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    ASSERT_FLOAT_EQ(pilot.PathLength(), 40.0f);
    struct Case { float along; Vec3 point; } cases[] = {
        {0.0f, {0, 0, 0}}, {5.0f, {0, 0, 5}}, {15.0f, {5, 0, 10}}, {35.0f, {5, 0, 0}},
        {40.0f, {0, 0, 0}}, {45.0f, {0, 0, 5}}, {-5.0f, {5, 0, 0}}, {-85.0f, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vec3 p = pilot.PointAt(c.along);
        EXPECT_NEAR(glm::length(p - c.point), 0.0f, 1e-4f) << "at " << c.along;
    }
    // Off either end, the point is that of the distance fmod brings into the loop, to the bit.
    for (float along : {40.0f, 40.001f, 57.3f, 79.99f, 80.0f, 123.4f, -0.001f, -17.2f, -40.0f, -40.5f, -131.0f}) {
        float wrapped = std::fmod(along, 40.0f);
        if (wrapped < 0.0f) wrapped += 40.0f;
        const Vec3 p = pilot.PointAt(along), q = pilot.PointAt(wrapped);
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << "at " << along;
    }
}

// The speed plan as first written: every sample of the scan, three path points each, one root
// per sample. The planner must give the same float, to the bit, however it gets there.
float PlainPlanSpeed(const Autopilot& p, float along, float currentSpeed) {
    auto radius = [](const Vec3& a, const Vec3& b, const Vec3& c) {
        const Vec2 ab(b.x - a.x, b.z - a.z), bc(c.x - b.x, c.z - b.z), ac(c.x - a.x, c.z - a.z);
        const float twiceArea = std::fabs(ab.x * bc.y - ab.y * bc.x);
        if (twiceArea < 1e-6f) return std::numeric_limits<float>::infinity();
        return glm::length(ab) * glm::length(bc) * glm::length(ac) / (2.0f * twiceArea);
    };
    const float decel = std::max(p.brakeDeceleration, 0.1f);
    const float grip = std::max(p.cornerGrip, 0.1f);
    const float sample = std::max(p.cornerSample, 0.5f);
    const float scan = std::min(currentSpeed * currentSpeed / (2.0f * decel) + 3.0f * sample + 10.0f, 400.0f);
    const float stride = std::max(sample * 0.5f, 1.0f);
    float allowed = p.maxTargetSpeed;
    for (float d = 0.0f; d <= scan; d += stride) {
        const float r = radius(p.PointAt(along + d - sample), p.PointAt(along + d), p.PointAt(along + d + sample));
        if (!std::isfinite(r)) continue;
        allowed = std::min(allowed, std::sqrt(grip * r + 2.0f * decel * d));
    }
    return std::clamp(allowed, p.minTargetSpeed, std::max(p.minTargetSpeed, p.maxTargetSpeed));
}

TEST(AutopilotPath, SpeedPlanIsThePlainScanToTheBitAllRoundTheLoop) {
    // The stadium at several sizes, from 400 m to 4 km of loop, so that its bends fall on
    // powers of two (256 m, 512 m, ...) and on the loop's end, where sums along the path round
    // differently and a point shared between samples may differ in its last bit.
    for (float scale : {1.0f, 1.7f, 2.0833f, 2.6f, 4.3f, 10.0f}) {
        EngineFixture f;
        auto scene = f.NewScene();
        SceneObject& path = scene->CreateObject("Stadium");
        path.SetTag("PlayerPath");
        const std::vector<Vec3> points = StadiumPoints();
        for (std::size_t i = 0; i < points.size(); ++i)
            scene->CreateObject("N" + std::to_string(i), &path).SetLocalPosition(points[i] * scale);
        scene->CreateObject("Car").SetTag("Player");
        Autopilot& pilot = scene->CreateObject("Autopilot").AddComponent<Autopilot>();
        f.Activate(std::move(scene));
        f.engine.RunFrames(1);
        ASSERT_GT(pilot.NodeCount(), 0);
        const float length = pilot.PathLength();
        int slower = 0;
        for (float speed : {0.0f, 12.0f, 35.0f, 80.0f}) {
            for (float along = -20.0f; along < length + 20.0f; along += length / 4999.0f) {
                const float planned = pilot.PlanSpeed(along, speed);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(planned), std::bit_cast<std::uint32_t>(PlainPlanSpeed(pilot, along, speed)))
                    << "scale " << scale << ", " << speed << " m/s at " << along << " m: " << planned;
                slower += planned < pilot.maxTargetSpeed;
            }
        }
        EXPECT_GT(slower, 100) << "the bends are planned for";
    }
}

}  // namespace
}  // namespace racer::test
