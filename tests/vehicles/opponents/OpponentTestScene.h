#pragma once
// Tiny scenes for the opponent tests, built in code: a node path, boxes standing in for
// obstacles, barriers and trigger volumes, and one opponent car shaped like the generated one: a
// rigid body with a solid chassis box (no trigger volume of its own), four physics wheels, four
// spinning visible wheels, two brake lights and a stand-in mesh (so blinking has something to
// hide).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/render/MaterialSlots.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/GeneralRotation.h"

namespace racer::test {

constexpr float kFixedStep = 0.02f;
constexpr int kCarLayer = 8;  // the opponents' own layer, which their rays ignore

/// Stands in for the renderer's mesh component: it offers material slots, as that one does.
class FakeMesh final : public Component, public MaterialSlots {
public:
    int MaterialCount() const override { return 1; }
    Vec4 MaterialColor(int) const override { return Vec4(1.0f); }
    void SetMaterialColor(int, const Vec4&) override {}
};

/// Runs test code inside the fixed step (so Time().Delta() is the step length), before the
/// components enabled after it.
class StepProbe final : public Component {
public:
    std::function<void()> onStep;
    void OnFixedStep() override {
        if (onStep) onStep();
    }
};

/// A path object with one child per point, named "Node0", "Node1", ...
inline SceneObject& AddPath(Scene& scene, const std::vector<Vec3>& points) {
    SceneObject& path = scene.CreateObject("Path");
    for (std::size_t i = 0; i < points.size(); ++i)
        scene.CreateObject("Node" + std::to_string(i), &path).SetLocalPosition(points[i]);
    return path;
}

/// A static box (an obstacle, a barrier or, with `trigger`, a volume) turned `yawDegrees`.
inline SceneObject& AddBox(Scene& scene, const std::string& name, const std::string& tag, Vec3 centre, Vec3 size,
                          float yawDegrees = 0.0f, bool trigger = false, int layer = 0) {
    SceneObject& box = scene.CreateObject(name);
    box.SetTag(tag);
    box.SetLayer(layer);
    box.SetLocalPosition(centre);
    box.SetLocalRotation(QuatFromYaw(yawDegrees));
    BoxCollider& collider = box.AddComponent<BoxCollider>();
    collider.size = size;
    collider.isTrigger = trigger;
    return box;
}

/// A flat static box whose top is at y = 0.
inline SceneObject& AddGround(Scene& scene) {
    return AddBox(scene, "Ground", "", Vec3(0.0f, -0.5f, 0.0f), Vec3(400.0f, 1.0f, 2000.0f));
}

struct TestOpponent {
    SceneObject* object = nullptr;
    RigidBody* body = nullptr;
    BoxCollider* chassis = nullptr;  ///< null when made without one
    std::array<PhysicsWheel*, 4> wheels{};
    std::array<GeneralRotation*, 4> spins{};
    SceneObject* light1 = nullptr;
    SceneObject* light2 = nullptr;
    FakeMesh* mesh = nullptr;
    CarPropEngine* driver = nullptr;
};

struct OpponentSetup {
    Vec3 position{0.0f};      ///< where the wheels touch down
    float yawDegrees = 0.0f;
    bool hovering = false;    ///< kinematic body with nothing below: it stays put and its wheels spin freely
    bool chassis = true;      ///< a solid chassis box (the sensor tests leave it out)
};

/// An opponent driving `path` (may be null), tagged "Enemy", on kCarLayer, with the driver's
/// defaults except layerMask (its own layer is ignored).
inline TestOpponent AddOpponent(Scene& scene, SceneObject* path, const OpponentSetup& setup = {}) {
    TestOpponent car;
    SceneObject& object = scene.CreateObject("Opponent");
    object.SetTag("Enemy");
    object.SetLayer(kCarLayer);
    // The wheel mounts sit 0.42 m up: radius 0.35 plus half the 0.3 m travel, less a little sag.
    object.SetLocalPosition(setup.position + Vec3(0.0f, 0.42f, 0.0f));
    object.SetLocalRotation(QuatFromYaw(setup.yawDegrees));
    car.object = &object;

    RigidBody& body = object.AddComponent<RigidBody>();
    body.mass = 1200.0f;
    body.drag = 0.05f;
    body.isKinematic = setup.hovering;
    car.body = &body;
    if (setup.chassis) {
        car.chassis = &object.AddComponent<BoxCollider>();
        car.chassis->size = Vec3(1.8f, 0.6f, 4.0f);
        car.chassis->center = Vec3(0.0f, 0.45f, 0.0f);
    }
    car.mesh = &object.AddComponent<FakeMesh>();

    const Vec3 mounts[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f}, {0.8f, 0.0f, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    std::vector<SceneObject*> visible;
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = scene.CreateObject(names[i], &object);
        w.SetLayer(kCarLayer);
        w.SetLocalPosition(mounts[i]);
        PhysicsWheel& wheel = w.AddComponent<PhysicsWheel>();
        wheel.radius = 0.35f;
        car.wheels[i] = &wheel;
        SceneObject& mesh = scene.CreateObject(std::string(names[i]) + "Mesh", &object);
        mesh.SetLocalPosition(mounts[i]);
        car.spins[i] = &mesh.AddComponent<GeneralRotation>();
        visible.push_back(&mesh);
    }
    car.light1 = &scene.CreateObject("BrakeLight1", &object);
    car.light2 = &scene.CreateObject("BrakeLight2", &object);

    CarPropEngine& driver = object.AddComponent<CarPropEngine>();
    driver.path = path;
    driver.wheelFL = car.wheels[0];
    driver.wheelFR = car.wheels[1];
    driver.wheelRL = car.wheels[2];
    driver.wheelRR = car.wheels[3];
    driver.wheels = visible;
    driver.brakeLight1 = car.light1;
    driver.brakeLight2 = car.light2;
    driver.layerMask = 1u << kCarLayer;
    car.driver = &driver;
    return car;
}

/// A contact whose other side is `other` (its tag decides), as the physics would report it.
inline ContactReport ContactWith(SceneObject& other) {
    ContactReport c;
    c.otherObject = &other;
    return c;
}

/// Runs frames until `seconds` of game time have passed in fixed steps.
inline void RunSteps(EngineFixture& f, int steps) {
    const long target = f.engine.Time().FixedStepCount() + steps;
    while (f.engine.Time().FixedStepCount() < target) f.engine.RunFrame();
}
inline void RunGameSeconds(EngineFixture& f, float seconds) { RunSteps(f, static_cast<int>(seconds / kFixedStep + 0.5f)); }

/// Number of captured log lines equal to `text`.
inline int CountLines(const Logger& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines())
        if (line == text) ++n;
    return n;
}

}  // namespace racer::test
