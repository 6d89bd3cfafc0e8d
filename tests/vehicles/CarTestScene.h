#pragma once
// A tiny driving scene for the player-car tests: a flat static box to drive on and one car with
// a rigid body, a chassis box, four physics wheels with their effects and visible wheels, a
// CarController, a CarUserControl and two brake lights. Built in code, so each test shows the
// values that matter to it.
#include <array>
#include <memory>

#include "platform/core/SceneObject.h"
#include "platform/effects/WheelEffects.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarController.h"
#include "vehicles/CarUserControl.h"

namespace racer::test {

constexpr float kStepSeconds = 0.02f;

/// A static box whose top face is at y = 0, centred at `centre` (x, z).
inline SceneObject& AddGround(Scene& scene, Vec3 size = Vec3(400.0f, 1.0f, 2000.0f), Vec3 centre = Vec3(0.0f)) {
    SceneObject& ground = scene.CreateObject("Ground");
    ground.SetLocalPosition(Vec3(centre.x, -0.5f * size.y, centre.z));
    ground.AddComponent<BoxCollider>().size = size;
    return ground;
}

/// A trigger volume with a tag ("Circuit", "Enemy", ...): a box standing on the ground.
inline SceneObject& AddTriggerBox(Scene& scene, const char* name, const char* tag, Vec3 centre, Vec3 size) {
    SceneObject& box = scene.CreateObject(name);
    box.SetTag(tag);
    box.SetLocalPosition(centre);
    BoxCollider& collider = box.AddComponent<BoxCollider>();
    collider.size = size;
    collider.isTrigger = true;
    return box;
}

struct TestCar {
    SceneObject* object = nullptr;
    RigidBody* body = nullptr;
    CarController* controller = nullptr;
    CarUserControl* user = nullptr;
    std::array<PhysicsWheel*, 4> wheels{};
    std::array<WheelEffects*, 4> effects{};
    std::array<SceneObject*, 4> meshes{};
    SceneObject* light1 = nullptr;
    SceneObject* light2 = nullptr;

    float ForwardSpeed() const { return glm::dot(body->Velocity(), object->Forward()); }
};

/// A 1500 kg car standing on the ground at `position` (its wheels touch down at y = 0), facing
/// `yawDegrees`. The controller's figures are those of an ordinary road car; tests change them
/// before the scene starts.
inline TestCar AddCar(Scene& scene, Vec3 position = Vec3(0.0f), float yawDegrees = 0.0f) {
    TestCar car;
    SceneObject& object = scene.CreateObject("Car");
    object.SetTag("Player");
    // The wheel mounts sit 0.42 m up: radius 0.35 plus half the 0.3 m travel, less a little sag.
    object.SetLocalPosition(position + Vec3(0.0f, 0.42f, 0.0f));
    object.SetLocalRotation(QuatFromYaw(yawDegrees));
    car.object = &object;

    RigidBody& body = object.AddComponent<RigidBody>();
    body.mass = 1500.0f;
    body.drag = 0.05f;
    body.angularDrag = 0.05f;
    car.body = &body;
    BoxCollider& chassis = object.AddComponent<BoxCollider>();
    chassis.size = Vec3(1.8f, 0.6f, 4.0f);
    chassis.center = Vec3(0.0f, 0.45f, 0.0f);

    const Vec3 mounts[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f}, {0.8f, 0.0f, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = scene.CreateObject(names[i], &object);
        w.SetLocalPosition(mounts[i]);
        PhysicsWheel& wheel = w.AddComponent<PhysicsWheel>();
        wheel.radius = 0.35f;
        car.wheels[i] = &wheel;
        car.effects[i] = &w.AddComponent<WheelEffects>();
        car.meshes[i] = &scene.CreateObject(std::string(names[i]) + "Mesh", &object);
    }
    car.light1 = &scene.CreateObject("BrakeLight1", &object);
    car.light2 = &scene.CreateObject("BrakeLight2", &object);

    CarController& c = object.AddComponent<CarController>();
    c.m_CarDriveType = CarDriveType::FourWheelDrive;
    c.m_Wheels = car.wheels;
    c.m_WheelMeshes = car.meshes;
    c.m_WheelEffects = car.effects;
    c.m_CentreOfMassOffset = Vec3(0.0f, 0.1f, 0.0f);
    c.m_MaximumSteerAngle = 25.0f;
    c.m_SteerHelper = 0.6f;
    c.m_TractionControl = 0.0f;
    c.m_FullTorqueOverAllWheels = 2500.0f;
    c.m_ReverseTorque = 500.0f;
    c.m_Downforce = 100.0f;
    c.m_SpeedType = SpeedType::KPH;
    c.m_Topspeed = 200.0f;
    c.m_SlipLimit = 0.3f;
    c.m_BrakeTorque = 3000.0f;
    car.controller = &c;

    CarUserControl& user = object.AddComponent<CarUserControl>();
    user.brakeLight1 = car.light1;
    user.brakeLight2 = car.light2;
    car.user = &user;
    return car;
}

/// Sets the player's axes as the on-screen controls would.
inline void SetPlayerInput(Engine& engine, float horizontal, float vertical, float handbrake = 0.0f) {
    engine.Input().SetAxis("Horizontal", InputSource::Touch, horizontal);
    engine.Input().SetAxis("Vertical", InputSource::Touch, vertical);
    engine.Input().SetAxis("Jump", InputSource::Touch, handbrake);
}

/// Runs frames until `seconds` of game time have passed in fixed steps.
inline void RunSeconds(EngineFixture& f, float seconds) {
    const long target = f.engine.Time().FixedStepCount() + static_cast<long>(seconds / kStepSeconds + 0.5f);
    while (f.engine.Time().FixedStepCount() < target) f.engine.RunFrame();
}

}  // namespace racer::test
