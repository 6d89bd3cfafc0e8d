// The opponent's driving cycle: set-up, node passing, drive and steering limit, brakes and brake
// lights, the idle car, and a short drive on a flat ground along a path that turns.
#include <gtest/gtest.h>

#include "platform/store/Store.h"
#include "tests/vehicles/opponents/OpponentTestScene.h"

namespace racer::test {
namespace {

TEST(OpponentSetUp, RaisesTheLimitInvertsTheMaskAndBuildsTheNodesDepthFirst) {
    EngineFixture f;
    f.store.SetFloat("DifficultyIncrease", 12.5f);
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 20), Vec3(0, 0, 40)});
    // A nested waypoint follows its parent; an inactive one is left out.
    scene->CreateObject("Node0a", path.Find("Node0")).SetLocalPosition(Vec3(1, 0, 0));
    scene->CreateObject("Hidden", &path).SetActive(false);
    TestOpponent car = AddOpponent(*scene, &path, {.position = Vec3(3, 0, 4), .hovering = true});
    car.body->drag = 0.07f;
    car.light1->SetActive(true);
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);

    const CarPropEngine& d = *car.driver;
    EXPECT_FLOAT_EQ(d.maxSpeed, 112.5f);
    EXPECT_FLOAT_EQ(d.originalMaxSpeed, 112.5f);
    EXPECT_FLOAT_EQ(d.originalSteerAngle, 45.0f);
    EXPECT_FLOAT_EQ(d.originalDrag, 0.07f);
    EXPECT_EQ(d.layerMask, ~(1u << kCarLayer));
    EXPECT_EQ(d.currentPosition, Vec3(3.0f, 0.42f, 4.0f));
    EXPECT_FALSE(car.light1->OwnActive());
    EXPECT_FALSE(car.light2->OwnActive());
    ASSERT_EQ(d.nodes.size(), 3u);
    EXPECT_EQ(d.nodes[0]->Name(), "Node0");
    EXPECT_EQ(d.nodes[1]->Name(), "Node0a");
    EXPECT_EQ(d.nodes[2]->Name(), "Node1");
}

TEST(OpponentSetUp, AnEmptyPathIsOneLogLineAndTheCarStaysStill) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    car.driver->controlsEnabled = true;
    f.Activate(std::move(scene));
    RunGameSeconds(f, 1.0f);

    int complaints = 0;
    for (const std::string& line : f.log.Lines())
        if (line.find("no waypoints") != std::string::npos) ++complaints;
    EXPECT_EQ(complaints, 1);
    for (PhysicsWheel* w : car.wheels) EXPECT_EQ(w->motorTorque, 0.0f);
}

struct WaypointCase {
    const char* name;
    std::vector<float> nodeDistances;  // m straight ahead of the car
    int current, previous;
    int expectCurrent, expectPrevious;
};

class WaypointPassing : public ::testing::TestWithParam<WaypointCase> {};

TEST_P(WaypointPassing, PassesAtMostOneNodeWithinElevenMetres) {
    const WaypointCase& c = GetParam();
    EngineFixture f;
    auto scene = f.NewScene();
    std::vector<Vec3> points;
    for (float z : c.nodeDistances) points.push_back(Vec3(0.0f, 0.42f, z));
    SceneObject& path = AddPath(*scene, points);
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);

    car.driver->currentNode = c.current;
    car.driver->previousNode = c.previous;
    car.driver->CheckWaypointDistance();
    EXPECT_EQ(car.driver->currentNode, c.expectCurrent);
    EXPECT_EQ(car.driver->previousNode, c.expectPrevious);
}

INSTANTIATE_TEST_SUITE_P(
    Opponent, WaypointPassing,
    ::testing::Values(WaypointCase{"JustInside", {50, 10.99f, 50}, 1, 0, 2, 1},
                      WaypointCase{"AtElevenNotYet", {50, 11.0f, 50}, 1, 0, 1, 0},
                      WaypointCase{"OneNodePerStep", {5, 6, 50}, 0, 2, 1, 0},
                      // The last node wraps to node 0 and leaves previousNode alone.
                      WaypointCase{"LastWrapsToZero", {50, 50, 3}, 2, 1, 0, 1}),
    [](const ::testing::TestParamInfo<WaypointCase>& info) { return std::string(info.param.name); });

TEST(OpponentDrive, SteeringLimitShrinksAboveThirtyFiveAndKeepsItsLastValue) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);

    CarPropEngine& d = *car.driver;
    d.currentSpeed = 50.0f;  // the previous step's speed
    d.Drive();
    EXPECT_NEAR(d.maxSteerAngle, (2.0f + 45.0f) / 1.5f, 1e-4f);
    EXPECT_EQ(d.currentSpeed, 0.0f);  // the wheels stand still
    d.Drive();                         // now at 0: the limit stays
    EXPECT_NEAR(d.maxSteerAngle, (2.0f + 45.0f) / 1.5f, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(car.wheels[i]->motorTorque, d.maxMotorTorque);
        EXPECT_EQ(car.spins[i]->rotationSpeedX, -15.0f);
    }
    d.isBraking = true;
    d.Drive();
    for (PhysicsWheel* w : car.wheels) EXPECT_EQ(w->motorTorque, 0.0f);
}

TEST(OpponentDrive, SpeedComesFromTheFrontLeftWheelAndIsHeldAtTheLimit) {
    // Hovering, the wheels spin freely: the speed estimate follows the front-left wheel alone and
    // the torque is cut whenever it reaches maxSpeed.
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    car.driver->controlsEnabled = true;
    car.driver->maxSpeed = 60.0f;
    float expected = -1.0f;
    StepProbe& probe = scene->CreateObject("Probe").AddComponent<StepProbe>();
    probe.onStep = [&] {  // runs after the driver, before the physics step: the rpm it read
        expected = car.wheels[0]->Radius() * 6.5973444f * car.wheels[0]->Rpm() * 60.0f / 1000.0f;
    };
    f.Activate(std::move(scene));
    RunGameSeconds(f, 3.0f);

    EXPECT_FLOAT_EQ(car.driver->currentSpeed, expected);
    // Within one step's worth of spin-up of the limit (a step adds about 1.3 units here).
    EXPECT_GT(car.driver->currentSpeed, 57.0f);
    EXPECT_LT(car.driver->currentSpeed, 62.0f);
}

TEST(OpponentBraking, RearBrakesAtOnceLightsAfterFifteenHundredthsOffAtTheFirstFreeStep) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    CarPropEngine& d = *car.driver;
    bool braking = true;
    float speed = 50.0f;
    std::vector<bool> lit;
    StepProbe& probe = scene->CreateObject("Probe").AddComponent<StepProbe>();
    probe.onStep = [&] {
        d.currentSpeed = speed;
        d.isBraking = braking;
        d.Braking();
        lit.push_back(car.light1->OwnActive() && car.light2->OwnActive());
    };
    f.Activate(std::move(scene));
    RunSteps(f, 8);

    // 0.15 s of 0.02 s steps: still dark after 7, lit at the 8th (timer -0.01).
    ASSERT_EQ(lit.size(), 8u);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(lit[i]) << "step " << i + 1;
    EXPECT_TRUE(lit[7]);
    EXPECT_EQ(car.wheels[2]->brakeTorque, 150.0f);
    EXPECT_EQ(car.wheels[3]->brakeTorque, 150.0f);
    EXPECT_EQ(car.wheels[0]->brakeTorque, 0.0f);
    EXPECT_EQ(car.wheels[1]->brakeTorque, 0.0f);

    braking = false;
    RunSteps(f, 1);
    EXPECT_FALSE(lit.back());
    EXPECT_FLOAT_EQ(d.brakeLightsTimer, 0.15f);
    EXPECT_EQ(car.wheels[2]->brakeTorque, 0.0f);

    // At 2 or below only the wheel spin stops; brakes and lights are left as they were.
    braking = true;
    RunSteps(f, 9);
    ASSERT_TRUE(lit.back());
    for (GeneralRotation* s : car.spins) s->rotationSpeedX = -15.0f;
    speed = 2.0f;
    braking = false;
    RunSteps(f, 1);
    EXPECT_TRUE(lit.back());
    EXPECT_EQ(car.wheels[2]->brakeTorque, 150.0f);
    for (GeneralRotation* s : car.spins) EXPECT_EQ(s->rotationSpeedX, 0.0f);
}

TEST(OpponentIdle, WithoutControlsOnlyTheWheelSpinStops) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(30, 0, 30)});
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    for (PhysicsWheel* w : car.wheels) {
        w->motorTorque = 7.0f;
        w->brakeTorque = 3.0f;
        w->steerAngle = 4.0f;
    }
    for (GeneralRotation* s : car.spins) s->rotationSpeedX = -15.0f;
    f.Activate(std::move(scene));
    RunGameSeconds(f, 0.5f);

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(car.wheels[i]->motorTorque, 7.0f);
        EXPECT_EQ(car.wheels[i]->brakeTorque, 3.0f);
        EXPECT_EQ(car.wheels[i]->steerAngle, 4.0f);
        EXPECT_EQ(car.spins[i]->rotationSpeedX, 0.0f);
    }
}

TEST(OpponentDrive, FollowsAPathThatTurnsRight) {
    // On flat ground: 40 m straight, then a right turn onto +X. The front wheels ease towards the
    // node ahead, so the car passes the corner nodes and ends up heading along +X.
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 20), Vec3(0, 0, 40), Vec3(10, 0, 55), Vec3(30, 0, 62),
                                        Vec3(55, 0, 64), Vec3(80, 0, 64), Vec3(105, 0, 64), Vec3(130, 0, 64)});
    TestOpponent car = AddOpponent(*scene, &path);
    car.driver->controlsEnabled = true;
    car.driver->maxMotorTorque = 300.0f;
    car.driver->maxSpeed = 60.0f;
    f.Activate(std::move(scene));
    RunGameSeconds(f, 14.0f);

    EXPECT_GE(car.driver->currentNode, 5);
    EXPECT_GT(car.object->Position().x, 40.0f);
    EXPECT_NEAR(car.object->Position().z, 64.0f, 6.0f);  // roughly on the straight along +X
    EXPECT_GT(car.object->Forward().x, 0.9f);
    EXPECT_FALSE(f.log.Contains("respawned! at"));
}

}  // namespace
}  // namespace racer::test
