// Cars built from their files as scene objects, standing on flat ground.
#include <gtest/gtest.h>

#include "platform/effects/BrakeLight.h"
#include "platform/effects/Registration.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Registration.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/SceneLoader.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/CarUserControl.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/Registration.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer::test {
namespace {

// A list that fails to load comes back as an empty vector and its messages stay in this local log,
// so a caller that takes front() depends on the list having loaded.
std::vector<CarSpec> ShowroomCars() {
    Logger log;
    return LoadCarList(RACER_DATA_DIR, log).value_or(std::vector<CarSpec>{});
}

// A failed load gives a default CarSpec instead of stopping the test. The callers read the engine
// figures from it, so they depend on the opponent's file loading.
CarSpec OpponentCar() {
    Logger log;
    return LoadOpponentCar(RACER_DATA_DIR, log).value_or(CarSpec{});
}

// The order of the two members matters: scene is made by calling f, so f must be built first, and
// being destroyed in reverse order the scene goes before the engine it came from. Once a test has
// moved scene into Activate the pointer is null, so Ground and Build must be called before that.
struct CarScene : ::testing::Test {
    EngineFixture f;
    std::unique_ptr<Scene> scene = f.NewScene();

    // The slab is 1 m thick and centred at y = -0.5, so its top face lies at -0.5 + 0.5 = 0. The
    // resting tests rely on this when they compare a car's height with zero.
    void Ground() {
        SceneObject& g = scene->CreateObject("Ground");
        g.SetLocalPosition({0.0f, -0.5f, 0.0f});
        g.AddComponent<BoxCollider>().size = {400.0f, 1.0f, 400.0f};
    }
    // Creates the car in the fixture's scene, which owns it, and fills built with pointers to the
    // parts. The position is set before BuildCar runs. Pass meshes to have the visible meshes
    // counted; it is added to, not reset, so the caller starts it at zero.
    SceneObject& Build(const CarSpec& carSpec, CarRole role, Vec3 at, BuiltCar& built, int* meshes = nullptr) {
        SceneObject& car = scene->CreateObject(carSpec.displayName);
        car.SetLocalPosition(at);
        CarBuildOptions options;
        options.role = role;
        // The sink receives each mesh the builder hands out, and Get() gives its data at once. A
        // mesh without indices adds 0, so an empty look cannot pass for a real one. The pointer is
        // captured by value, so the caller's counter must outlive the build.
        if (meshes) options.meshSink = [meshes](SceneObject&, std::shared_ptr<LazyMesh> mesh) { *meshes += mesh->Get()->indices.empty() ? 0 : 1; };
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method must return a reference. A test therefore carries on after a failed build, with
        // the error text already reported.
        EXPECT_TRUE(BuildCar(car, carSpec, options, built, error)) << error;
        return car;
    }
};

// The cars all stand at the origin of one scene. That does no harm, since the scene is not
// activated here and no physics step is run; what is compared is the wiring and the copied
// figures.
TEST_F(CarScene, PlayerCarsCarryTheirFiguresWheelsLightsAndCameraTarget) {
    for (const CarSpec& carSpec : ShowroomCars()) {
        SCOPED_TRACE(carSpec.displayName);
        BuiltCar built;
        int meshes = 0;
        SceneObject& car = Build(carSpec, CarRole::Player, {0.0f, 0.0f, 0.0f}, built, &meshes);
        EXPECT_EQ(car.Tag(), "Player");
        const CarController* controller = car.GetComponent<CarController>();
        ASSERT_NE(controller, nullptr);
        const CarControllerFigures& figures = *carSpec.controller;
        // The file's figures hold the drive and speed types as plain integers, while the
        // controller has types of its own, so the controller's value is cast before comparing.
        EXPECT_EQ(static_cast<int>(controller->m_CarDriveType), figures.m_CarDriveType);
        EXPECT_EQ(static_cast<int>(controller->m_SpeedType), figures.m_SpeedType);
        EXPECT_FLOAT_EQ(controller->m_Topspeed, figures.m_Topspeed);
        EXPECT_FLOAT_EQ(controller->m_FullTorqueOverAllWheels, figures.m_FullTorqueOverAllWheels);
        EXPECT_FLOAT_EQ(controller->m_SlipLimit, figures.m_SlipLimit);
        EXPECT_EQ(controller->m_CentreOfMassOffset, carSpec.body.centreOfMass);
        const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (int i = 0; i < 4; ++i) {
            // Front-left, front-right, rear-left, rear-right, as every wheel array is ordered.
            ASSERT_NE(controller->m_Wheels[i], nullptr);
            EXPECT_EQ(controller->m_Wheels[i]->Object().Name(), names[i]);
            EXPECT_EQ(controller->m_Wheels[i]->Object().LocalPosition(), carSpec.wheels[i].position);
            EXPECT_FLOAT_EQ(controller->m_Wheels[i]->radius, carSpec.wheels[i].radius);
            EXPECT_FLOAT_EQ(controller->m_Wheels[i]->spring, carSpec.wheels[i].spring);
            EXPECT_FLOAT_EQ(controller->m_Wheels[i]->sidewaysFriction.stiffness, carSpec.wheels[i].sidewaysFriction.stiffness);
            EXPECT_EQ(controller->m_WheelMeshes[i], built.wheelMeshes[i]);
            ASSERT_NE(controller->m_WheelEffects[i], nullptr);
            // The addresses are compared, not the names: each effect has to sit on the very object
            // that carries its wheel.
            EXPECT_EQ(&controller->m_WheelEffects[i]->Object(), &controller->m_Wheels[i]->Object());
        }
        const CarUserControl* user = car.GetComponent<CarUserControl>();
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->brakeLight1, built.brakeLights[0]);
        EXPECT_EQ(user->brakeLight2, built.brakeLights[1]);
        for (SceneObject* light : built.brakeLights) EXPECT_NE(light->GetComponent<BrakeLight>(), nullptr);
        ASSERT_NE(built.target, nullptr);
        EXPECT_EQ(built.target->Tag(), "Target");
        EXPECT_EQ(built.body->mass, carSpec.body.mass);
        // Body and four wheels have looks.
        EXPECT_EQ(meshes, 5);
    }
}

TEST_F(CarScene, TheOpponentCarDrivesByItsEngineFiguresAndSpinsItsWheels) {
    const CarSpec carSpec = OpponentCar();
    BuiltCar built;
    SceneObject& car = Build(carSpec, CarRole::Enemy, {0.0f, 0.0f, 0.0f}, built);
    EXPECT_EQ(car.Tag(), "Enemy");
    const CarPropEngine* engine = car.GetComponent<CarPropEngine>();
    ASSERT_NE(engine, nullptr);
    const CarPropEngineFigures& e = *carSpec.engine;
    EXPECT_FLOAT_EQ(engine->maxMotorTorque, e.maxMotorTorque);
    EXPECT_FLOAT_EQ(engine->maxSpeed, e.maxSpeed);
    EXPECT_FLOAT_EQ(engine->sensorLength, e.sensorLength);
    EXPECT_EQ(engine->frontSensorPosition, e.frontSensorPosition);
    EXPECT_EQ(engine->layerMask, e.layerMask);
    EXPECT_EQ(engine->centerOfMass, carSpec.body.centreOfMass);
    // Indexes 0 and 3 are the two ends of the shared wheel order, so a reversed or shifted array
    // shows up here.
    EXPECT_EQ(engine->wheelFL, built.wheels[0]);
    EXPECT_EQ(engine->wheelRR, built.wheels[3]);
    ASSERT_EQ(engine->wheels.size(), 4u);
    for (SceneObject* wheel : engine->wheels) EXPECT_NE(wheel->GetComponent<GeneralRotation>(), nullptr);
    EXPECT_EQ(engine->brakeLight1, built.brakeLights[0]);
    // One driver per car: the opponent has the engine component and must not get the player's
    // controller as well.
    EXPECT_EQ(car.GetComponent<CarController>(), nullptr);
    // The chase camera's target belongs to the player's car alone.
    EXPECT_EQ(built.target, nullptr);
}

TEST_F(CarScene, EveryCarComesToRestOnItsWheelsWithItsOriginOnTheGround) {
    Ground();
    std::vector<CarSpec> cars = ShowroomCars();
    cars.push_back(OpponentCar());
    std::vector<std::pair<SceneObject*, BuiltCar>> placed;
    for (size_t i = 0; i < cars.size(); ++i) {
        BuiltCar built;
        // Dropped from a little above the ground, ten metres apart.
        const CarRole role = cars[i].engine ? CarRole::Enemy : CarRole::Player;
        // The index sets the place: the third car, i = 2, starts at x = 20 with its origin 0.2 m
        // above the slab.
        SceneObject& car = Build(cars[i], role, {10.0f * static_cast<float>(i), 0.2f, 0.0f}, built);
        placed.emplace_back(&car, built);
    }
    // Moving the unique_ptr hands over ownership but leaves the Scene where it is in memory, so
    // the pointers gathered in placed stay valid.
    f.Activate(std::move(scene));
    // A free fall of 0.2 m takes about 0.2 s under normal gravity, so nearly all of the four
    // seconds is there for the springs to settle.
    f.engine.RunFor(4.0f);
    for (auto& [car, built] : placed) {
        SCOPED_TRACE(car->Name());
        for (PhysicsWheel* w : built.wheels) EXPECT_TRUE(w->IsGrounded());
        // Within the suspension's sag tolerance of the data's rest figures.
        EXPECT_NEAR(car->Position().y, 0.0f, 0.06f);
        // An up vector with y above 0.999 means a tilt of less than about 2.6 degrees.
        EXPECT_GT(car->Up().y, 0.999f);
        EXPECT_LT(glm::length(built.body->Velocity()), 0.05f);
    }
}

TEST_F(CarScene, ACopyOfACarTemplateDrivesItsOwnWheels) {
    // The race places a copy of the chosen template; every link the builder made must point
    // into the copy, not back into the template.
    ComponentRegistry registry;
    RegisterPhysicsComponents(registry);
    RegisterEffectsComponents(registry);
    RegisterVehicleComponents(registry);
    Ground();
    BuiltCar built;
    SceneObject& original = Build(ShowroomCars().front(), CarRole::Player, {0.0f, 0.0f, 0.0f}, built);
    Scene& active = f.Activate(std::move(scene));
    // The copy stands 20 m from the template so that the two cannot touch, and the quaternion, w
    // first, is the identity.
    SceneObject& copy = active.CopyTemplate(original, {20.0f, 0.1f, 0.0f}, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    const CarController* controller = copy.GetComponent<CarController>();
    ASSERT_NE(controller, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(controller->m_Wheels[i], nullptr);
        // The parent tells the two cars apart: a link still pointing at the template's wheel would
        // have the template as its parent, although the wheel's name is the same.
        EXPECT_EQ(controller->m_Wheels[i]->Object().Parent(), &copy);
        EXPECT_EQ(controller->m_WheelMeshes[i]->Parent(), &copy);
        EXPECT_EQ(controller->m_WheelEffects[i]->Object().Parent(), &copy);
    }
    const CarUserControl* user = copy.GetComponent<CarUserControl>();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->brakeLight1->Parent(), &copy);
    f.engine.RunFor(2.0f);
    EXPECT_NEAR(copy.Position().y, 0.0f, 0.06f);
    // The copy must settle where it was placed, without driving or sliding off sideways.
    EXPECT_NEAR(copy.Position().x, 20.0f, 0.05f);
}

// Car1 gives no role and is expected to come out as the player's car, while Rival asks for Enemy
// and names another object of the same scene as its path.
TEST_F(CarScene, TheCarGeneratorBuildsFromASceneFileAndNamesBadFiles) {
    ComponentRegistry registry;
    RegisterCarGenerator(registry);
    SceneLoader loader(registry, f.log, RACER_DATA_DIR);
    const std::string good = R"({"objects": [
        {"name": "Path", "children": [{"name": "Node0"}]},
        {"name": "Car1", "generate": {"type": "Car", "file": "cars/sparrow.json"}},
        {"name": "Rival", "generate": {"type": "Car", "file": "cars/opponent.json", "role": "Enemy", "path": "Path"}}]})";
    std::unique_ptr<Scene> built = loader.Build(f.engine, "Cars", 0, loader.ParseText(good, "cars-scene.json"));
    ASSERT_NE(built, nullptr) << (f.log.Lines().empty() ? "" : f.log.Lines().back());
    SceneObject* car = built->FindObject("Car1");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->Tag(), "Player");
    EXPECT_NE(built->FindObject("Car1/WheelRR"), nullptr);
    SceneObject* rival = built->FindObject("Rival");
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(rival->GetComponent<CarPropEngine>(), nullptr);
    // The file holds just the name "Path"; the engine must end up with a pointer to that object in
    // the finished scene.
    EXPECT_EQ(rival->GetComponent<CarPropEngine>()->path, built->FindObject("Path"));

    // Drops the lines captured so far, so the last check can be met only by what the bad scene
    // logs.
    f.log.ClearCapture();
    const std::string bad = R"({"objects": [{"name": "Car1", "generate": {"type": "Car", "file": "cars/nothing.json"}}]})";
    // One car file that cannot be opened fails the whole scene: the result is null, not a scene
    // lacking that car.
    EXPECT_EQ(loader.Build(f.engine, "Cars", 0, loader.ParseText(bad, "bad-scene.json")), nullptr);
    EXPECT_TRUE(f.log.Contains("cars/nothing.json: cannot open the file"));
}

}  // namespace
}  // namespace racer::test
