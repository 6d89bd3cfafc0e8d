#include "vehicles/cars/CarBuilder.h"

#include <algorithm>

#include "platform/effects/BrakeLight.h"
#include "platform/effects/EngineSound.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/ComponentRegistry.h"
#include "vehicles/CarController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/CarUserControl.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/cars/MeshShapes.h"

namespace racer {
namespace {

constexpr float kGravity = 9.81f;
constexpr std::array<const char*, 4> kWheelSuffix{"FL", "FR", "RL", "RR"};

void Attach(const MeshSink& sink, SceneObject& object, MeshData mesh) {
    if (sink) sink(object, std::move(mesh));
}

MeshData BodyMesh(const CarBodySpec& body, const Vec3& paint) {
    // A lower shell a little narrower and higher than the body box, so the wheels show beside and
    // below it, and a narrower cabin on top.
    MeshData mesh;
    const Vec4 colour(paint, 1.0f);
    const Vec4 glass(0.12f, 0.14f, 0.18f, 1.0f);
    const Vec3 s = body.size;
    const float shell = s.y * 0.55f;
    const float lift = s.y * 0.12f;
    const Quat none(1.0f, 0.0f, 0.0f, 0.0f);
    AppendBox(mesh, body.centre + Vec3(0.0f, -s.y * 0.5f + lift + (shell - lift) * 0.5f, 0.0f), none,
              {s.x * 0.84f, shell - lift, s.z}, colour);
    const float cabin = s.y - shell;
    AppendBox(mesh, body.centre + Vec3(0.0f, s.y * 0.5f - cabin * 0.5f, -s.z * 0.08f), none,
              {s.x * 0.82f, cabin, s.z * 0.48f}, glass);
    return mesh;
}

}  // namespace

float WheelRestDrop(const WheelSpec& wheel, float carMass) {
    const float compression =
        wheel.targetPosition * wheel.suspensionDistance + (wheel.spring > 0.0f ? carMass * kGravity / 4.0f / wheel.spring : 0.0f);
    return wheel.suspensionDistance - std::min(compression, wheel.suspensionDistance);
}

bool BuildCar(SceneObject& car, const CarSpec& carSpec, const CarBuildOptions& options, BuiltCar& built, std::string& error) {
    const bool player = options.role == CarRole::Player;
    car.SetTag(player ? "Player" : "Enemy");
    const Vec3 paint = options.paint ? *options.paint : carSpec.paint;

    // The body and its box sit on the car object itself: contact hooks go to the objects of
    // both the collider and its body, and the drivers listen on the car object.
    RigidBody& body = car.AddComponent<RigidBody>();
    body.mass = carSpec.body.mass;
    body.drag = carSpec.body.drag;
    body.angularDrag = carSpec.body.angularDrag;
    body.centerOfMass = carSpec.body.centreOfMass;
    BoxCollider& box = car.AddComponent<BoxCollider>();
    box.size = carSpec.body.size;
    box.center = carSpec.body.centre;
    built.body = &body;

    SceneObject& looks = car.CreateChild("Body");
    Attach(options.meshSink, looks, BodyMesh(carSpec.body, paint));

    std::array<WheelEffects*, 4> effects{};
    for (int i = 0; i < 4; ++i) {
        const WheelSpec& w = carSpec.wheels[i];
        SceneObject& mount = car.CreateChild(std::string("Wheel") + kWheelSuffix[i]);
        mount.SetLocalPosition(w.position);
        PhysicsWheel& wheel = mount.AddComponent<PhysicsWheel>();
        wheel.radius = w.radius;
        wheel.mass = w.mass;
        wheel.suspensionDistance = w.suspensionDistance;
        wheel.spring = w.spring;
        wheel.damper = w.damper;
        wheel.targetPosition = w.targetPosition;
        wheel.wheelDampingRate = w.wheelDampingRate;
        wheel.forwardFriction = w.forwardFriction;
        wheel.sidewaysFriction = w.sidewaysFriction;
        built.wheels[i] = &wheel;
        if (player) {
            // Left unset on purpose: it then uses the wheel on its own object, which stays
            // right in a copy of this car whatever the copy re-points.
            effects[i] = &mount.AddComponent<WheelEffects>();
        }

        // The visible wheel starts where the wheel rests; the player's controller moves it
        // onto the physics wheel every step, an opponent's only spins it in place.
        SceneObject& visible = car.CreateChild(std::string("WheelMesh") + kWheelSuffix[i]);
        visible.SetLocalPosition(w.position - kUp * WheelRestDrop(w, carSpec.body.mass));
        MeshData mesh;
        AppendWheel(mesh, w.radius, w.width, 12, {0.08f, 0.08f, 0.09f, 1.0f}, {0.7f, 0.7f, 0.72f, 1.0f});
        Attach(options.meshSink, visible, std::move(mesh));
        if (!player) visible.AddComponent<GeneralRotation>();
        built.wheelMeshes[i] = &visible;
    }

    for (int i = 0; i < 2; ++i) {
        SceneObject& light = car.CreateChild("BrakeLight" + std::to_string(i + 1));
        light.SetLocalPosition(carSpec.brakeLights[i]);
        // The lamp quad faces backwards, out of the car's tail.
        light.SetLocalRotation(QuatFromYaw(180.0f));
        light.AddComponent<BrakeLight>();
        built.brakeLights[i] = &light;
    }

    if (player) {
        // Only the player's car carries the chase camera's target: the camera looks for the
        // one object with this tag.
        SceneObject& target = car.CreateChild("Target");
        target.SetTag("Target");
        target.SetLocalPosition(carSpec.cameraTarget);
        built.target = &target;
    }

    if (player) {
        if (!carSpec.controller) {
            error = carSpec.sourcePath + " is not a showroom car: it has no controller figures";
            return false;
        }
        const CarControllerFigures& f = *carSpec.controller;
        CarController& controller = car.AddComponent<CarController>();
        controller.m_CarDriveType = static_cast<CarDriveType>(f.m_CarDriveType);
        for (int i = 0; i < 4; ++i) {
            controller.m_Wheels[i] = built.wheels[i];
            controller.m_WheelMeshes[i] = built.wheelMeshes[i];
            controller.m_WheelEffects[i] = effects[i];
        }
        controller.m_CentreOfMassOffset = carSpec.body.centreOfMass;
        controller.m_MaximumSteerAngle = f.m_MaximumSteerAngle;
        controller.m_SteerHelper = f.m_SteerHelper;
        controller.m_TractionControl = f.m_TractionControl;
        controller.m_FullTorqueOverAllWheels = f.m_FullTorqueOverAllWheels;
        controller.m_ReverseTorque = f.m_ReverseTorque;
        controller.m_Downforce = f.m_Downforce;
        controller.m_SpeedType = static_cast<SpeedType>(f.m_SpeedType);
        controller.m_Topspeed = f.m_Topspeed;
        controller.m_RevRangeBoundary = f.m_RevRangeBoundary;
        controller.m_SlipLimit = f.m_SlipLimit;
        controller.m_BrakeTorque = f.m_BrakeTorque;
        CarUserControl& user = car.AddComponent<CarUserControl>();
        user.brakeLight1 = built.brakeLights[0];
        user.brakeLight2 = built.brakeLights[1];
        car.AddComponent<EngineSound>();
    } else {
        if (!carSpec.engine) {
            error = carSpec.sourcePath + " is not the opponent car: it has no engine figures";
            return false;
        }
        const CarPropEngineFigures& f = *carSpec.engine;
        CarPropEngine& engine = car.AddComponent<CarPropEngine>();
        engine.path = options.path;
        engine.maxSteerAngle = f.maxSteerAngle;
        engine.turnSpeed = f.turnSpeed;
        engine.wheelFL = built.wheels[0];
        engine.wheelFR = built.wheels[1];
        engine.wheelRL = built.wheels[2];
        engine.wheelRR = built.wheels[3];
        engine.maxMotorTorque = f.maxMotorTorque;
        engine.maxBrakeTorque = f.maxBrakeTorque;
        engine.maxSpeed = f.maxSpeed;
        engine.centerOfMass = carSpec.body.centreOfMass;
        engine.wheels.assign(built.wheelMeshes.begin(), built.wheelMeshes.end());
        engine.brakeLight1 = built.brakeLights[0];
        engine.brakeLight2 = built.brakeLights[1];
        engine.sensorLength = f.sensorLength;
        engine.frontSensorPosition = f.frontSensorPosition;
        engine.frontSideSensorPosition = f.frontSideSensorPosition;
        engine.frontSensorAngle = f.frontSensorAngle;
        engine.layerMask = f.layerMask;
    }
    return true;
}

void RegisterCarGenerator(ComponentRegistry& registry, MeshSink meshSink) {
    registry.RegisterGenerator(
        "Car", [meshSink](SceneObject& target, const FieldSource& params, const SceneBuildContext& ctx, std::string& error) {
            const FieldSource* file = params.Get("file");
            if (!file || !file->IsString()) {
                error = "a Car generator needs \"file\", a car file below the data folder";
                return false;
            }
            CarBuildOptions options;
            options.meshSink = meshSink;
            if (const FieldSource* role = params.Get("role")) {
                const std::string r = role->IsString() ? role->AsString() : "";
                if (r != "Player" && r != "Enemy") {
                    error = "Car \"role\" must be \"Player\" or \"Enemy\"";
                    return false;
                }
                options.role = r == "Player" ? CarRole::Player : CarRole::Enemy;
            }
            if (const FieldSource* path = params.Get("path")) {
                options.path = path->IsString() ? path->ResolveObject(path->AsString()) : nullptr;
                if (!options.path) {
                    error = "Car \"path\" names no object";
                    return false;
                }
            }
            Vec3 paint;
            if (const FieldSource* p = params.Get("paint")) {
                if (!p->IsArray() || p->Size() != 3 || !p->At(0).IsNumber() || !p->At(1).IsNumber() || !p->At(2).IsNumber()) {
                    error = "Car \"paint\" must be [r, g, b]";
                    return false;
                }
                paint = Vec3(static_cast<float>(p->At(0).AsNumber()), static_cast<float>(p->At(1).AsNumber()),
                             static_cast<float>(p->At(2).AsNumber()));
                options.paint = &paint;
            }
            std::optional<CarSpec> carSpec = ReadCarFile(ctx.dataDir + "/" + file->AsString(), error);
            if (!carSpec) return false;
            BuiltCar built;
            return BuildCar(target, *carSpec, options, built, error);
        });
}

}  // namespace racer
