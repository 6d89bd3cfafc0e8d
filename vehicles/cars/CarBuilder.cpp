/*
 * Turns a car's figures into scene objects and components, either at once or when the car is first
 * shown or copied. Both scene-file generators read their parameters through ReadCarOptions and end
 * in BuildCar, directly for a single car and through BuildCarList for a list. BuildCar works in a
 * fixed order (body, looks, wheels, lamps, camera target, driver) because the driver is handed the
 * pointers that the earlier steps collect in BuiltCar. CarLooksCache supplies mesh makers by car
 * and paint; it tells cars apart by the address of their CarSpec, so a spec must stay in place
 * while a cache is in use.
 */
#include "vehicles/cars/CarBuilder.h"

#include <algorithm>

#include "platform/effects/BrakeLight.h"
#include "platform/effects/EngineSound.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/ComponentRegistry.h"
#include "vehicles/AICar.h"
#include "vehicles/CarController.h"
#include "vehicles/CarNumber.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/CarUserControl.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/cars/CarModel.h"

namespace racer {
namespace {

constexpr float kGravity = 9.81f;
// The index order of every four-wheel array here: 0 and 1 are the front wheels, 2 and 3 the rear,
// with left before right. The anti-lock test (i < 2) and the opponent's wheelFL to wheelRR
// assignments rely on it.
constexpr std::array<const char*, 4> kWheelSuffix{"FL", "FR", "RL", "RR"};

// Passes on the maker, not a mesh, so nothing is generated at this point. With an empty sink the
// object still exists, only without looks.
void Attach(const MeshSink& sink, SceneObject& object, const std::shared_ptr<LazyMesh>& looks) {
    if (sink) sink(object, looks);
}

// The looks a car is built with: from the build's cache, or made for it alone.
const SharedCarLooks& LooksFor(const CarSpec& carSpec, const Vec3& paint, const CarBuildOptions& options,
                               CarLooksCache& own) {
    // The reference points into whichever cache was chosen, so the caller has to keep `own` alive
    // for as long as it reads the looks.
    return (options.looks ? *options.looks : own).Get(carSpec, paint);
}

}  // namespace

// Finds or creates the part of a car's looks that does not depend on paint. The match is by
// address: an equal spec stored elsewhere gets a model of its own. A later call may grow the
// vector and invalidate the returned reference.
const CarLooksCache::Model& CarLooksCache::ModelOf(const CarSpec& carSpec) {
    for (const Model& m : models)
        if (m.carSpec == &carSpec) return m;
    // The makers run long after this call, so they read a shared copy of the spec instead of the
    // caller's object.
    Model m{&carSpec, std::make_shared<const CarSpec>(carSpec), {}};
    // Each maker captures the shared figures and its wheel index by value; `m` is a local that is
    // moved into the vector below, so a reference to it would dangle.
    for (int i = 0; i < 4; ++i)
        m.unpainted.wheels[i] = MakeLazyMesh([figures = m.figures, i] { return BuildCarWheelLooks(*figures, i); });
    // The lamp places are worked out now, without a body mesh, because the brake lights are
    // positioned during the build even when nothing is ever drawn.
    const CarTailLights lights = CarTailLightsOf(carSpec);
    m.unpainted.tailLights = lights.centres;
    m.unpainted.tailLightSize = lights.size;
    models.push_back(std::move(m));
    return models.back();
}

// Looks up the pair of car and paint, then falls back on ModelOf. One spec asked for in red, blue
// and red again gives two entries and one model: two body makers, one set of four wheel makers.
// Paints have to be exactly equal to match.
const SharedCarLooks& CarLooksCache::Get(const CarSpec& carSpec, const Vec3& paint) {
    for (const Entry& e : entries)
        if (e.carSpec == &carSpec && e.paint == paint) return e.looks;
    // Stays valid to the end of the function, since only `entries` grows below, not `models`.
    const Model& model = ModelOf(carSpec);
    // Copies the shared pointers, not the meshes, so every livery of the car keeps the same four
    // wheel makers; only the body is replaced.
    SharedCarLooks looks = model.unpainted;
    looks.body = MakeLazyMesh([figures = model.figures, paint] { return BuildCarBodyLooks(*figures, paint); });
    // This may move the existing entries, which is why a reference from an earlier Get must not be
    // kept across this call.
    entries.push_back(Entry{&carSpec, paint, std::move(looks)});
    return entries.back().looks;
}

// How far below its mount the wheel centre hangs when the car stands still; callers subtract it
// along the up axis. For a 1000 kg car, spring 49050, travel 0.3 and targetPosition 0.5, the
// compression is 0.5 * 0.3 + 2452.5 / 49050 = 0.2, which leaves a drop of 0.1. A spring of zero or
// less adds no sinking instead of dividing by it.
float WheelRestDrop(const WheelSpec& wheel, float carMass) {
    const float compression =
        wheel.targetPosition * wheel.suspensionDistance + (wheel.spring > 0.0f ? carMass * kGravity / 4.0f / wheel.spring : 0.0f);
    // Compression is capped at the full travel, so a car too heavy for its springs rests with the
    // wheels at their mounts, not above them.
    return wheel.suspensionDistance - std::min(compression, wheel.suspensionDistance);
}

namespace {

// Looks only: the showroom's cars stand still on their turntable, nothing to simulate.
void BuildDisplayCar(SceneObject& car, const CarSpec& carSpec, const CarBuildOptions& options, BuiltCar& built) {
    const Vec3 paint = options.paint ? *options.paint : carSpec.paint;
    CarLooksCache own;
    const SharedCarLooks& looks = LooksFor(carSpec, paint, options, own);
    Attach(options.meshSink, car.CreateChild("Body"), looks.body);
    for (int i = 0; i < 4; ++i) {
        const WheelSpec& w = carSpec.wheels[i];
        SceneObject& visible = car.CreateChild(std::string("WheelMesh") + kWheelSuffix[i]);
        // No physics will settle this car, so the wheels are placed directly at their resting
        // height.
        visible.SetLocalPosition(w.position - kUp * WheelRestDrop(w, carSpec.body.mass));
        Attach(options.meshSink, visible, looks.wheels[i]);
        built.wheelMeshes[i] = &visible;
    }
    // The tail lights as a parked car's: lamps switched off, so they show dark red.
    for (int i = 0; i < 2; ++i) {
        SceneObject& light = car.CreateChild("BrakeLight" + std::to_string(i + 1));
        light.SetLocalPosition(carSpec.brakeLightsGiven ? carSpec.brakeLights[i] : looks.tailLights[i]);
        light.SetLocalRotation(QuatFromYaw(180.0f));
        light.AddComponent<BrakeLight>().size = looks.tailLightSize;
        light.SetActive(false);
        built.brakeLights[i] = &light;
    }
}

}  // namespace

// Builds everything but the driver first and checks the driver's figures last, so a false return
// leaves the objects made so far below `car`; nothing is rolled back. Components keep the raw
// pointers gathered in `built`, so the objects they point to must live as long as the car does.
bool BuildCar(SceneObject& car, const CarSpec& carSpec, const CarBuildOptions& options, BuiltCar& built, std::string& error) {
    // A display car leaves before any tag or physics is added, so `built` receives only the
    // visible wheels and the lamps; its body, wheels and target stay as the caller passed them.
    if (options.role == CarRole::Display) {
        BuildDisplayCar(car, carSpec, options, built);
        return true;
    }
    const bool player = options.role == CarRole::Player;
    // Waypoint and Direct cars get no tag here.
    if (player || options.role == CarRole::Enemy) car.SetTag(player ? "Player" : "Enemy");
    const Vec3 paint = options.paint ? *options.paint : carSpec.paint;

    // The body and its box sit on the car object itself: contact hooks go to the objects of
    // both the collider and its body, and the drivers listen on the car object.
    RigidBody& body = car.AddComponent<RigidBody>();
    body.mass = carSpec.body.mass;
    body.drag = carSpec.body.drag;
    body.angularDrag = carSpec.body.angularDrag;
    // The drivers below are handed the same centre of mass, the Direct one only its height, so a
    // change to this figure has to reach them too.
    body.centerOfMass = carSpec.body.centreOfMass;
    BoxCollider& box = car.AddComponent<BoxCollider>();
    box.size = carSpec.body.size;
    box.center = carSpec.body.centre;
    built.body = &body;

    // Generated even when nothing draws them: the brake lights sit on the model's tail lights.
    CarLooksCache own;
    const SharedCarLooks& looks = LooksFor(carSpec, paint, options, own);
    SceneObject& bodyLooks = car.CreateChild("Body");
    Attach(options.meshSink, bodyLooks, looks.body);

    // Filled in the wheel loop for the player only; for other roles the entries stay null and are
    // not read.
    std::array<WheelEffects*, 4> effects{};
    for (int i = 0; i < 4; ++i) {
        const WheelSpec& w = carSpec.wheels[i];
        // The mount sits at the spec's wheel position itself; only the visible wheel below is
        // lowered by the rest drop.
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
        // The player's foot brake works on the front wheels, through anti-lock brakes as on any
        // road car; the handbrake on the rear ones still locks them.
        wheel.antiLock = player && i < 2;
        built.wheels[i] = &wheel;
        if (player) {
            // Left unset on purpose: it then uses the wheel on its own object, which stays
            // right in a copy of this car whatever the copy re-points.
            effects[i] = &mount.AddComponent<WheelEffects>();
        }

        // The visible wheel starts where the wheel rests; the player's controller moves it
        // onto the physics wheel every step, an opponent's only spins it in place.
        SceneObject& visible = car.CreateChild(std::string("WheelMesh") + kWheelSuffix[i]);
        // With a mount at height 0.5 and a rest drop of 0.1, the visible wheel starts at 0.4.
        visible.SetLocalPosition(w.position - kUp * WheelRestDrop(w, carSpec.body.mass));
        Attach(options.meshSink, visible, looks.wheels[i]);
        if (options.role == CarRole::Enemy) visible.AddComponent<GeneralRotation>();
        built.wheelMeshes[i] = &visible;
    }

    // The model's tail lights come left first, so BrakeLight1 is the left lamp unless the file
    // places the lamps itself.
    for (int i = 0; i < 2; ++i) {
        SceneObject& light = car.CreateChild("BrakeLight" + std::to_string(i + 1));
        // The lamps light the model's tail lights unless the file places them itself (then
        // they keep the file's place, whatever the model).
        light.SetLocalPosition(carSpec.brakeLightsGiven ? carSpec.brakeLights[i] : looks.tailLights[i]);
        // The lamp quad faces backwards, out of the car's tail.
        light.SetLocalRotation(QuatFromYaw(180.0f));
        light.AddComponent<BrakeLight>().size = looks.tailLightSize;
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

    // These two roles return before the checks for controller and engine figures, so a car file
    // with neither still works for them.
    if (options.role == CarRole::Waypoint || options.role == CarRole::Direct) {
        if (options.role == CarRole::Waypoint) {
            AICar& ai = car.AddComponent<AICar>();
            ai.pathGroup = options.path;
            // Both waypoint groups get the same object, which is null when no path was given.
            ai.pathGroup2 = options.path;
            ai.physicsWheels = built.wheels;
            ai.tireMesh = built.wheelMeshes;
            ai.breakLights = built.brakeLights[0];
            ai.m_CentreOfMassOffset = carSpec.body.centreOfMass;
            // Zero means "not given" and keeps the component's default; ReadCarOptions refuses
            // zero and negative values, so a scene file cannot ask for them by mistake.
            if (options.maxTorque > 0.0f) ai.maxTorque = options.maxTorque;
            if (options.topSpeed > 0.0f) ai.topSpeed = options.topSpeed;
        } else {
            Car& direct = car.AddComponent<Car>();
            direct.physicsWheels = built.wheels;
            direct.tireMesh = built.wheelMeshes;
            // This driver takes only the height of the centre of mass, not the whole offset.
            direct.centerOfMass = carSpec.body.centreOfMass.y;
            if (options.maxTorque > 0.0f) direct.maxTorque = options.maxTorque;
            if (options.topSpeed > 0.0f) direct.topSpeed = options.topSpeed;
        }
        return true;
    }

    if (player) {
        // FitsRole repeats this check and the engine one below, so that a list can refuse a car
        // before building it. Keep the conditions in both places the same.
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
        // Only an opponent gets here: Display, Waypoint and Direct have already returned.
        if (!carSpec.engine) {
            error = carSpec.sourcePath + " is not the opponent car: it has no engine figures";
            return false;
        }
        const CarPropEngineFigures& f = *carSpec.engine;
        CarPropEngine& engine = car.AddComponent<CarPropEngine>();
        engine.path = options.path;
        engine.maxSteerAngle = f.maxSteerAngle;
        engine.turnSpeed = f.turnSpeed;
        // The index order of kWheelSuffix is spelled out here into one field per wheel.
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
        // False unless the caller asks for it, so an opponent starts with its controls off.
        engine.controlsEnabled = options.driving;
    }
    return true;
}

namespace {

// The one way BuildCar fails: a car file without the figures of its role's driver.
bool FitsRole(const CarSpec& carSpec, CarRole role, std::string& error) {
    // Has to refuse whatever BuildCar would refuse, because a pending car ignores BuildCar's
    // result later on. Waypoint, Direct and Display need no extra figures and pass.
    if (role == CarRole::Player && !carSpec.controller) {
        error = carSpec.sourcePath + " is not a showroom car: it has no controller figures";
        return false;
    }
    if (role == CarRole::Enemy && !carSpec.engine) {
        error = carSpec.sourcePath + " is not the opponent car: it has no engine figures";
        return false;
    }
    return true;
}

// A car of a list, built when first shown or copied.
class PendingCar final : public PendingContent {
public:
    // Takes its own copy of everything the later build reads. `options.paint` is then pointed at
    // this object's own member, so the object must not be copied or moved; BuildCarList holds it
    // through a unique_ptr.
    PendingCar(CarSpec carSpec, const CarBuildOptions& buildOptions)
        : carSpec(std::move(carSpec)), options(buildOptions), paint(buildOptions.paint ? *buildOptions.paint : Vec3(0.0f)) {
        if (options.paint) options.paint = &paint;  // the caller's colour may not outlive the load
        // The shared cache belongs to the build that is running now and may be gone when this car
        // is finally built, so the car makes looks of its own.
        options.looks = nullptr;
        options.whenFirstShown = false;
    }
    void Build(SceneObject& target) override {
        BuiltCar built;
        std::string error;
        BuildCar(target, carSpec, options, built, error);  // cannot fail: FitsRole passed at load
    }

private:
    CarSpec carSpec;
    CarBuildOptions options;
    // What `options.paint` points to when a colour was given; otherwise it is not used and the car
    // file's paint applies.
    Vec3 paint;
};

}  // namespace

// Reads the whole list first, then adds one child per car in list order. A failure at one car
// stops the loop, with that car's child and the earlier ones left below `parent`.
bool BuildCarList(SceneObject& parent, const std::string& dataDir, const CarBuildOptions& options,
                  const std::function<void(SceneObject&, const CarSpec&)>& each, std::string& error) {
    // LoadCarList logs its own line; the caller's message names the scene and object.
    Logger capture;
    capture.SetEchoToStderr(false);
    capture.BeginCapture();
    std::optional<std::vector<CarSpec>> cars = LoadCarList(dataDir, capture);
    if (!cars) {
        const std::vector<std::string> lines = capture.Lines();
        // The last captured line is taken as the reason for the failure.
        error = lines.empty() ? "cannot read the car list" : lines.back();
        return false;
    }
    for (const CarSpec& carSpec : *cars) {
        SceneObject& car = parent.CreateChild(carSpec.displayName);
        if (options.whenFirstShown) {
            // Checked now, so a list that cannot build fails the load as it would built at once.
            if (!FitsRole(carSpec, options.role, error)) return false;
            // The pending car receives a copy of the spec, since `cars` is destroyed when this
            // function returns.
            car.SetPendingContent(std::make_unique<PendingCar>(carSpec, options));
        } else {
            BuiltCar built;
            if (!BuildCar(car, carSpec, options, built, error)) return false;
        }
        // Added outside the pending content, so a car can be identified by its number before the
        // rest of it exists.
        car.AddComponent<CarNumber>().carNumber = carSpec.carNumber;
        // With `whenFirstShown` the car has no body, wheels or driver yet at this point, so `each`
        // must not look for them.
        if (each) each(car, carSpec);
    }
    return true;
}

namespace {

// The generators' common parameters: role, path, paint, driving, maxTorque, topSpeed.
bool ReadCarOptions(const FieldSource& params, CarBuildOptions& options, Vec3& paint, std::string& error) {
    // Parameters that are absent leave the defaults in `options` alone. On a false return the
    // options read before the bad one are already set, so the caller should drop them. A role that
    // is not a string ends in the same error as an unknown name.
    if (const FieldSource* role = params.Get("role")) {
        const std::string r = role->IsString() ? role->AsString() : "";
        if (r == "Player") options.role = CarRole::Player;
        else if (r == "Enemy") options.role = CarRole::Enemy;
        else if (r == "Waypoint") options.role = CarRole::Waypoint;
        else if (r == "Direct") options.role = CarRole::Direct;
        else if (r == "Display") options.role = CarRole::Display;
        else {
            error = "Car \"role\" must be \"Player\", \"Enemy\", \"Waypoint\", \"Direct\" or \"Display\"";
            return false;
        }
    }
    if (const FieldSource* driving = params.Get("driving")) {
        if (!driving->IsBool()) {
            error = "Car \"driving\" must be true or false";
            return false;
        }
        options.driving = driving->AsBool();
    }
    for (const char* key : {"maxTorque", "topSpeed"}) {
        if (const FieldSource* v = params.Get(key)) {
            // Written as "not above 0" so that a NaN is refused as well; a test for "0 or less"
            // would let it through.
            if (!v->IsNumber() || !(v->AsNumber() > 0.0)) {
                error = std::string("Car \"") + key + "\" must be a number above 0";
                return false;
            }
            (std::string_view(key) == "maxTorque" ? options.maxTorque : options.topSpeed) = static_cast<float>(v->AsNumber());
        }
    }
    if (const FieldSource* path = params.Get("path")) {
        // A path that is not a string or resolves to nothing is an error, so after a successful
        // read a null path means that none was given.
        options.path = path->IsString() ? path->ResolveObject(path->AsString()) : nullptr;
        if (!options.path) {
            error = "Car \"path\" names no object";
            return false;
        }
    }
    if (const FieldSource* p = params.Get("paint")) {
        // Both ends of the range count: 0 and 1 are accepted, 1.01 is not. It reads the element
        // directly, so the condition below tests for an array of three before calling it.
        auto channel = [&](std::size_t i) {
            return p->At(i).IsNumber() && p->At(i).AsNumber() >= 0.0 && p->At(i).AsNumber() <= 1.0;
        };
        if (!p->IsArray() || p->Size() != 3 || !channel(0) || !channel(1) || !channel(2)) {
            error = "Car \"paint\" must be [r, g, b], each 0..1";
            return false;
        }
        paint = Vec3(static_cast<float>(p->At(0).AsNumber()), static_cast<float>(p->At(1).AsNumber()),
                     static_cast<float>(p->At(2).AsNumber()));
        // Points at the caller's variable, which therefore has to live as long as these options
        // are used; both generators declare it next to them.
        options.paint = &paint;
    }
    return true;
}

}  // namespace

// Each generator keeps its own copy of the sink, so the caller's may go away after registration.
void RegisterCarGenerator(ComponentRegistry& registry, MeshSink meshSink) {
    registry.RegisterGenerator(
        "CarList", [meshSink](SceneObject& target, const FieldSource& params, const SceneBuildContext& ctx, std::string& error) {
            CarBuildOptions options;
            options.meshSink = meshSink;
            // Gone when this generator returns, before the pending cars are built; PendingCar
            // keeps its own copy for that reason.
            Vec3 paint;
            if (!ReadCarOptions(params, options, paint, error)) return false;
            // Templates: the race copies one of them, so the others need never be built.
            options.whenFirstShown = true;
            return BuildCarList(target, ctx.dataDir, options, {}, error);
        });
    registry.RegisterGenerator(
        "Car", [meshSink](SceneObject& target, const FieldSource& params, const SceneBuildContext& ctx, std::string& error) {
            const FieldSource* file = params.Get("file");
            if (!file || !file->IsString()) {
                error = "a Car generator needs \"file\", a car file below the data folder";
                return false;
            }
            CarBuildOptions options;
            options.meshSink = meshSink;
            Vec3 paint;
            if (!ReadCarOptions(params, options, paint, error)) return false;
            // The spec lives only until this generator returns. Meshes made later do not need it,
            // as the looks cache gave their makers a copy.
            std::optional<CarSpec> carSpec = ReadCarFile(ctx.dataDir + "/" + file->AsString(), error);
            if (!carSpec) return false;
            // Needed only while BuildCar wires the components together; dropping it afterwards
            // destroys nothing in the scene.
            BuiltCar built;
            return BuildCar(target, *carSpec, options, built, error);
        });
}

}  // namespace racer
