#pragma once
// Builds a car's scene objects from its CarSpec below a given car object: the rigid body and
// body box on the car object itself (so contacts reach the components there), four physics
// wheels, four visible wheels, two brake lights, the chase camera's "Target", and the driving
// components with the car's figures — CarController and CarUserControl (plus wheel effects
// and engine sound) for the player's car, CarPropEngine for an opponent. Race bookkeeping
// (CheckPosition, AIPositionController) is added by the race layer or the scene file.
//
// Objects below the car: "Body" (looks), "WheelFL" "WheelFR" "WheelRL" "WheelRR" (physics
// wheels), "WheelMeshFL" .. "WheelMeshRR" (visible wheels), "BrakeLight1", "BrakeLight2",
// "Target".
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/render/LazyMesh.h"
#include "platform/render/MeshData.h"
#include "vehicles/cars/CarSpec.h"

namespace racer {

class ComponentRegistry;
class RigidBody;
class PhysicsWheel;

/// Gives a generated object something to draw: how to make its mesh, which is made when
/// something first asks for it (in a window, the drawer's first look), so a run that draws
/// nothing never makes it. Supplied by whoever wires in the renderer; when empty, objects are
/// built without looks (tests, headless tools). One maker may serve many objects.
using MeshSink = std::function<void(SceneObject& object, std::shared_ptr<LazyMesh> looks)>;

/// A car model's looks for any number of cars: its meshes made when first drawn, then shared.
struct SharedCarLooks {
    std::shared_ptr<LazyMesh> body;
    std::array<std::shared_ptr<LazyMesh>, 4> wheels;  ///< kWheelNames order
    std::array<Vec3, 2> tailLights{};                  ///< car-local centres (left, right)
    Vec2 tailLightSize{0.3f, 0.12f};
};

/// The looks of each car file and paint handed out once and shared by every car built with
/// them: a field of 49 opponents in five liveries holds five bodies and one set of wheels, not
/// 49 of each, and the first car to be drawn makes each mesh for all that share it.
class CarLooksCache {
public:
    /// The looks of `carSpec` in `paint` (the lamps' places now, the meshes when first asked
    /// for); the reference is valid until the next Get, the makers as long as anyone holds them.
    const SharedCarLooks& Get(const CarSpec& carSpec, const Vec3& paint);

private:
    // What a car file's liveries share: the figures the makers read (copied, as the makers
    // outlive the build), the wheels and the lamps' places, none of which the paint changes.
    struct Model {
        const CarSpec* carSpec;  // not owned; outlives the cache (one build)
        std::shared_ptr<const CarSpec> figures;
        SharedCarLooks unpainted;  // all but the body
    };
    struct Entry {
        const CarSpec* carSpec;
        Vec3 paint;
        SharedCarLooks looks;
    };
    const Model& ModelOf(const CarSpec& carSpec);
    std::vector<Model> models;    // a handful each: linear search
    std::vector<Entry> entries;
};

/// Player: CarController and CarUserControl. Enemy: CarPropEngine. Waypoint: AICar following
/// `path` (its first waypoint group). Direct: Car, driven straight from the input axes.
/// Display: looks only (body and visible wheels, no physics), for the showroom.
enum class CarRole { Player, Enemy, Waypoint, Direct, Display };

struct CarBuildOptions {
    CarRole role = CarRole::Player;
    SceneObject* path = nullptr;  ///< an opponent's node path object (CarPropEngine::path); may be null
    MeshSink meshSink;           ///< optional looks
    CarLooksCache* looks = nullptr;  ///< shares looks between the cars of one build (not owned); null: built for this car
    /// BuildCarList: each car's body, wheels, looks and drivers are built when it is first shown
    /// or copied (templates: a race copies one of six); its CarNumber and `each` at once.
    bool whenFirstShown = false;
    const Vec3* paint = nullptr; ///< body colour instead of the file's (not owned; may be null)
    bool driving = false;        ///< Enemy: controlsEnabled from the start (cars outside a race)
    float maxTorque = 0.0f;      ///< Waypoint, Direct: N·m per wheel; 0 keeps the component's default
    float topSpeed = 0.0f;       ///< Waypoint, Direct: speed-estimate units; 0 keeps the default
};

/// What BuildCar made; pointers into the scene (not owned).
struct BuiltCar {
    RigidBody* body = nullptr;
    std::array<PhysicsWheel*, 4> wheels{};     ///< kWheelNames order
    std::array<SceneObject*, 4> wheelMeshes{};   ///< visible wheels, same order
    std::array<SceneObject*, 2> brakeLights{};
    SceneObject* target = nullptr;
};

/// Builds `carSpec` below `car` (tag "Player" or "Enemy" by role). The carSpec must be a showroom
/// car for CarRole::Player and the opponent car for CarRole::Enemy; a mismatch builds the
/// body and wheels without a driver and returns false with `error` set.
bool BuildCar(SceneObject& car, const CarSpec& carSpec, const CarBuildOptions& options, BuiltCar& built, std::string& error);

/// Height of a wheel's centre above its mount point's ground when the car stands still:
/// the spring rests at targetPosition of its travel and sinks further under a quarter of
/// the car's weight. Negative means the wheel centre sits below the mount.
float WheelRestDrop(const WheelSpec& wheel, float carMass);

/// Registers the scene-file generator "Car":
///   { "generate": { "type": "Car", "file": "cars/comet.json", "role": "Player" } }
/// "role" is "Player" (default), "Enemy", "Waypoint", "Direct" or "Display"; an "Enemy" or a
/// "Waypoint" car may name its node path object with "path": "Road1/OpponentPath"; "driving":
/// true lets an "Enemy" drive from the start. A "Waypoint" or "Direct" car drives the showroom
/// car file's body and wheels with its own figures, "maxTorque" and "topSpeed" (optional).
///
/// And "CarList": one child per car of cars/cars.json, in car-index order, named by its display
/// name and built as "Car" builds it ("role" as above; the list holds showroom cars):
///   { "name": "PlayerCars", "generate": { "type": "CarList", "role": "Player" } }
/// Each car gets its CarNumber at once; the rest of it is built when it is first shown or
/// copied (the race copies one template of six).
/// The race scene's templates and the showroom read this one list, so they cannot drift apart.
void RegisterCarGenerator(ComponentRegistry& registry, MeshSink meshSink = {});

/// Builds every car of the data folder's car list below `parent` (see "CarList"), calling
/// `each` on every car made (it may add components); false with `error` set on failure.
bool BuildCarList(SceneObject& parent, const std::string& dataDir, const CarBuildOptions& options,
                  const std::function<void(SceneObject&, const CarSpec&)>& each, std::string& error);

}  // namespace racer
