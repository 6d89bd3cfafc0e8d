// The stand-alone behaviours: node-path drawing, random body colour, constant spin.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/DebugDraw.h"
#include "platform/render/MaterialSlots.h"
#include "tests/support/EngineFixture.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "vehicles/BasicWheelCar.h"
#include "vehicles/CarWheel.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/Path.h"
#include "vehicles/RandomMaterialColor.h"

namespace racer::test {
namespace {

struct RecordingDraw final : DebugDraw {
    struct Line { Vec3 from, to; };
    std::vector<Line> lines;
    std::vector<Vec3> spheres;
    std::vector<float> radii;
    Vec4 color{0.0f};
    // Only the latest colour is kept; the recorded lines and spheres do not carry one.
    void SetColor(const Vec4& c) override { color = c; }
    void DrawLine(const Vec3& a, const Vec3& b) override { lines.push_back({a, b}); }
    // Centres and radii are pushed together, so entry i of both lists belongs to the same sphere.
    void DrawWireSphere(const Vec3& c, float r) override { spheres.push_back(c); radii.push_back(r); }
};

// Compares each component within 1e-5, because world positions come out of chained transforms and
// need not match to the last bit.
void ExpectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(PathDrawing, ASingleNodeIsJoinedToTheWorldOrigin) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& pathObject = scene->CreateObject("Path");
    pathObject.SetLocalPosition(Vec3(50.0f, 0.0f, 0.0f));  // the path object itself is no node
    scene->CreateObject("N0", &pathObject).SetLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
    Path& path = pathObject.AddComponent<Path>();
    path.lineColor = Vec4(0.0f, 1.0f, 0.0f, 1.0f);

    RecordingDraw draw;
    // The scene is never activated: drawing must gather the nodes itself and not rely on a start
    // step.
    path.DrawGizmos(draw);
    EXPECT_EQ(draw.color, Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_EQ(draw.lines.size(), 1u);
    // A lone node has no previous node to be joined to, so its line starts at the origin.
    ExpectVec(draw.lines[0].from, Vec3(0.0f));
    // Nodes are drawn in world space: the path object's x of 50 plus the node's local 1 gives 51.
    ExpectVec(draw.lines[0].to, Vec3(51.0f, 2.0f, 3.0f));
    ASSERT_EQ(draw.spheres.size(), 1u);
    EXPECT_FLOAT_EQ(draw.radii[0], 0.3f);
}

TEST(PathDrawing, DrawsAClosedLoopThroughActiveNodesDepthFirst) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& pathObject = scene->CreateObject("Path");
    SceneObject& a = scene->CreateObject("A", &pathObject);
    a.SetLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
    SceneObject& a1 = scene->CreateObject("A1", &a);  // a child comes before A's next sibling
    a1.SetLocalPosition(Vec3(1.0f, 0.0f, 0.0f));
    SceneObject& hidden = scene->CreateObject("Hidden", &pathObject);
    hidden.SetLocalPosition(Vec3(99.0f, 0.0f, 0.0f));
    // Inactive children must be left out of both the node list and the drawing, so x = 99 appears
    // nowhere below.
    hidden.SetActive(false);
    SceneObject& b = scene->CreateObject("B", &pathObject);
    b.SetLocalPosition(Vec3(5.0f, 0.0f, 0.0f));
    Path& path = pathObject.AddComponent<Path>();

    RecordingDraw draw;
    path.DrawGizmos(draw);
    ASSERT_EQ(path.nodes.size(), 3u);
    EXPECT_EQ(path.nodes[0], &a);
    EXPECT_EQ(path.nodes[1], &a1);
    EXPECT_EQ(path.nodes[2], &b);
    // Each node has one line, drawn from the node before it. Three nodes therefore give three
    // lines, and the first one closes the loop.
    ASSERT_EQ(draw.lines.size(), 3u);
    ExpectVec(draw.lines[0].from, Vec3(5.0f, 0.0f, 0.0f));   // node 0 from the last node
    ExpectVec(draw.lines[0].to, Vec3(0.0f, 0.0f, 10.0f));
    // A1 is local (1, 0, 0) under A at z = 10, hence (1, 0, 10) in the world.
    ExpectVec(draw.lines[1].to, Vec3(1.0f, 0.0f, 10.0f));
    ExpectVec(draw.lines[2].from, Vec3(1.0f, 0.0f, 10.0f));
    EXPECT_EQ(draw.spheres.size(), 3u);

    path.DrawGizmos(draw);  // rebuilt, not appended
    EXPECT_EQ(path.nodes.size(), 3u);
}

// A mesh renderer's materials as the test sets them.
class FakeMaterials final : public Component, public MaterialSlots {
public:
    // MaterialCount follows this list's size, so a test chooses the number of slots by filling it
    // before activation.
    std::vector<Vec4> colors;
    int MaterialCount() const override { return static_cast<int>(colors.size()); }
    Vec4 MaterialColor(int i) const override { return colors[i]; }
    void SetMaterialColor(int i, const Vec4& c) override { colors[i] = c; }
};

TEST(RandomMaterialColor, PaintsTheSecondMaterialOnlyAndNeverUses255) {
    const Vec4 trim(0.1f, 0.2f, 0.3f, 1.0f);
    // The colours are random, so one run proves little about their range; 200 runs, each with a
    // new engine, make a stray 255 likely to show.
    for (int run = 0; run < 200; ++run) {
        EngineFixture f;
        auto scene = f.NewScene();
        SceneObject& car = scene->CreateObject("Car");
        FakeMaterials& materials = car.AddComponent<FakeMaterials>();
        // Slot 0 holds the trim, which must survive; slot 1 starts white and is the one to be
        // painted.
        materials.colors = {trim, Vec4(1.0f)};
        RandomMaterialColor& paint = car.AddComponent<RandomMaterialColor>();
        f.Activate(std::move(scene));
        f.engine.RunFrames(1);

        // ASSERT ends the test at the first bad run, so a fault is not reported 200 times.
        ASSERT_LT(paint.randomColorR, 255);
        ASSERT_LT(paint.randomColorG, 255);
        ASSERT_LT(paint.randomColorB, 255);
        ASSERT_EQ(materials.colors[0], trim);
        // Uses the same division by 255 as the painter is expected to use, so exact equality
        // holds. A channel of 51, for example, becomes 0.2, and alpha is 1.
        const Vec4 expected(paint.randomColorR / 255.0f, paint.randomColorG / 255.0f, paint.randomColorB / 255.0f, 1.0f);
        ASSERT_EQ(materials.colors[1], expected);
        // The component's own colour list covers both slots, and its second entry must show the
        // new paint, not the white it replaced.
        ASSERT_EQ(paint.carMaterials.size(), 2u);
        ASSERT_EQ(paint.carMaterials[1], expected);
    }
}

TEST(RandomMaterialColor, WithOneMaterialLogsAndLeavesItAlone) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& car = scene->CreateObject("Plain");
    FakeMaterials& materials = car.AddComponent<FakeMaterials>();
    // One slot is below the two the painter needs, so it must log the object's name and change
    // nothing.
    materials.colors = {Vec4(0.5f)};
    car.AddComponent<RandomMaterialColor>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    EXPECT_EQ(materials.colors[0], Vec4(0.5f));
    EXPECT_TRUE(f.log.Contains("RandomMaterialColor on \"Plain\": the mesh renderer has fewer than two materials"));
}

TEST(GeneralRotation, TurnsAboutItsOwnAxesEveryFixedStepAndIdlesAtZero) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& still = scene->CreateObject("Still");
    // A tilted start makes the later exact comparison strict: even multiplying by a tiny turn or
    // normalising again could change the last bits.
    const Quat tilted = QuatFromEuler(Vec3(10.0f, 30.0f, 0.0f));
    still.SetLocalRotation(tilted);
    still.AddComponent<GeneralRotation>();
    SceneObject& wheel = scene->CreateObject("Wheel");
    wheel.SetLocalRotation(QuatFromYaw(90.0f));  // its own x axis is the world's -z
    wheel.AddComponent<GeneralRotation>().rotationSpeedX = -15.0f;
    f.Activate(std::move(scene));

    const long before = f.engine.Time().FixedStepCount();
    f.engine.RunFrames(6);
    // The turn is applied per fixed step, and a frame need not contain exactly one, so the
    // expected angle is built from the steps that really ran.
    const long steps = f.engine.Time().FixedStepCount() - before;
    ASSERT_GT(steps, 0);
    EXPECT_EQ(still.LocalRotation(), tilted);  // bit for bit
    // Multiplying on the right turns about the object's own axis; on the left it would be the
    // world's. The speed is degrees per step, so five steps at -15 make -75 degrees.
    const Quat expected = QuatFromYaw(90.0f) * glm::angleAxis(glm::radians(-15.0f * steps), kRight);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(wheel.LocalRotation(), expected)), 1.0f, 1e-5f);
}

TEST(GeneralRotation, ADrawnOnlySpinRestsWhileNothingDrawsAndSceneryTurnsRegardless) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& wheel = scene->CreateObject("Wheel");
    auto& spin = wheel.AddComponent<GeneralRotation>();
    spin.rotationSpeedX = 10.0f;
    spin.drawnOnly = true;
    SceneObject& turntable = scene->CreateObject("Turntable");
    turntable.AddComponent<GeneralRotation>().rotationSpeedY = 10.0f;
    f.Activate(std::move(scene));
    // Stops drawing before the first frame, so the drawnOnly wheel has had no chance to turn and
    // can be compared with the exact identity.
    f.engine.SetDraws(false);
    f.engine.RunFrames(6);
    EXPECT_EQ(wheel.LocalRotation(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // For a rotation, |w| is the cosine of half the angle. A single 10 degree step gives cos 5° =
    // 0.9962, already below the limit.
    EXPECT_LT(std::fabs(turntable.LocalRotation().w), 0.9999f) << "scenery may carry colliders: it turns";
    f.engine.SetDraws(true);
    // The same spin must pick up again once drawing returns, without being reset or activated
    // anew.
    f.engine.RunFrames(6);
    EXPECT_LT(std::fabs(wheel.LocalRotation().w), 0.9999f);
}

// A kart on four wheels over a flat box, driven by BasicWheelCar, with CarWheel followers.
TEST(BasicWheelCar, DrivesStraightFromTheAxesWithNoBrakeOrLimit) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& ground = scene->CreateObject("Ground");
    ground.SetLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground.AddComponent<BoxCollider>().size = Vec3(200.0f, 1.0f, 400.0f);
    SceneObject& kart = scene->CreateObject("Kart");
    kart.SetLocalPosition(Vec3(0.0f, 0.42f, 0.0f));
    RigidBody& body = kart.AddComponent<RigidBody>();
    body.mass = 600.0f;
    kart.AddComponent<BoxCollider>().size = Vec3(1.4f, 0.4f, 2.6f);
    SceneObject& com = scene->CreateObject("Com", &kart);
    // Com is a direct child of the kart, so its local position can be compared with the body's
    // centre of mass further down.
    com.SetLocalPosition(Vec3(0.0f, 0.05f, 0.2f));
    BasicWheelCar& car = kart.AddComponent<BasicWheelCar>();
    car.t_CenterOfMass = &com;
    const Vec3 mounts[4] = {{-0.6f, 0.0f, 1.0f}, {0.6f, 0.0f, 1.0f}, {-0.6f, 0.0f, -1.0f}, {0.6f, 0.0f, -1.0f}};
    // Only the last wheel gets a follower. It hangs on an object outside the kart, so it must copy
    // the world pose and cannot inherit the kart's movement.
    CarWheel* follower = nullptr;
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = scene->CreateObject("W" + std::to_string(i), &kart);
        w.SetLocalPosition(mounts[i]);
        PhysicsWheel& wheel = w.AddComponent<PhysicsWheel>();
        wheel.radius = 0.3f;
        car.physicsWheels[i] = &wheel;
        car.wheelMesh[i] = &scene->CreateObject("Mesh" + std::to_string(i), &kart);
        if (i == 3) {
            follower = &scene->CreateObject("Follower").AddComponent<CarWheel>();
            follower->targetWheel = &wheel;
        }
    }
    f.Activate(std::move(scene));
    // Lets the kart start and settle. The test never assigns car.body, so the check below shows
    // that the component found the body itself.
    f.engine.RunFrames(30);
    EXPECT_EQ(car.body, &body);
    EXPECT_EQ(body.CenterOfMass(), Vec3(0.0f, 0.05f, 0.2f));

    f.engine.Input().SetAxis("Vertical", InputSource::Keyboard, -1.0f);
    f.engine.Input().SetAxis("Horizontal", InputSource::Keyboard, 0.5f);
    f.engine.RunFrames(120);
    // The torque is axis times maximum on all four wheels: -1 × 500 = -500. The steering angle is
    // 0.5 × 45 = 22.5 and goes to wheels 0 and 1 only, the pair mounted at z = +1.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car.physicsWheels[i]->motorTorque, -500.0f) << "wheel " << i;
    EXPECT_FLOAT_EQ(car.physicsWheels[0]->steerAngle, 22.5f);
    EXPECT_FLOAT_EQ(car.physicsWheels[1]->steerAngle, 22.5f);
    EXPECT_EQ(car.physicsWheels[2]->steerAngle, 0.0f);
    EXPECT_LT(glm::dot(body.Velocity(), kart.Forward()), -1.0f);  // backwards, on every wheel's torque

    // The visible wheels and the follower sit on their physics wheels after each frame.
    Vec3 p;
    Quat r;
    // Fills p and r with the wheel's pose after the last frame, the common reference for the mesh
    // and the follower.
    car.physicsWheels[3]->GetWorldPose(p, r);
    EXPECT_NEAR(glm::length(car.wheelMesh[3]->Position() - p), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(follower->Object().Position() - p), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(follower->wheelPosition - p), 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(glm::dot(follower->wheelRotation, r)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace racer::test
