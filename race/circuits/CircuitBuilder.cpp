/*
 * Turns a circuit layout into child objects below a road object: colliders, triggers, paths, start
 * places and opponent cars are made at once, while meshes are handed over as makers that run when
 * first drawn. The generator callback checks the scene file's parameters, reads the car and
 * circuit files and passes a shared layout to BuildCircuit, which records the objects other code
 * needs in BuiltCircuit. The makers share ownership of the layout, so it outlives the build for as
 * long as one of them waits. The opponents come last because each needs the opponent path.
 * Failures return false with a message in error.
 */
#include "race/circuits/CircuitBuilder.h"

#include <algorithm>

#include "platform/physics/Colliders.h"
#include "platform/render/Atmosphere.h"
#include "platform/scene/ComponentRegistry.h"
#include "race/StartLights.h"
#include "race/circuits/CircuitScenery.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/MaxSpeedLimiter.h"
#include "vehicles/Path.h"
#include "vehicles/cars/MeshShapes.h"

namespace racer {
namespace {

// Opponents' paint, one per grid place, so the field is easy to tell apart.
constexpr std::array<Vec3, kOpponentGridSize> kOpponentPaint{
    Vec3{0.10f, 0.45f, 0.85f}, Vec3{0.95f, 0.55f, 0.05f}, Vec3{0.15f, 0.65f, 0.30f},
    Vec3{0.55f, 0.15f, 0.60f}, Vec3{0.85f, 0.85f, 0.85f}};

glm::vec4 Opaque(const Vec3& c) { return glm::vec4(c, 1.0f); }

// Vertices keep their order, one position, normal and colour each, which is why the index list can
// be copied unchanged.
MeshData ToMeshData(const CircuitMesh& mesh) {
    MeshData out;
    out.positions.reserve(mesh.vertices.size());
    out.normals.reserve(mesh.vertices.size());
    out.colors.reserve(mesh.vertices.size());
    for (const CircuitVertex& v : mesh.vertices) {
        out.positions.push_back(v.position);
        out.normals.push_back(v.normal);
        out.colors.push_back(Vec4(v.colour, 1.0f));
    }
    out.indices = mesh.indices;
    return out;
}

// Copies positions and indices only, so the collider does not depend on the layout staying alive
// after the build.
void SetMeshCollider(SceneObject& object, const CircuitMesh& mesh, bool trigger) {
    MeshCollider& collider = object.AddComponent<MeshCollider>();
    collider.isTrigger = trigger;
    collider.vertices.reserve(mesh.vertices.size());
    for (const CircuitVertex& v : mesh.vertices) collider.vertices.push_back(v.position);
    collider.indices.assign(mesh.indices.begin(), mesh.indices.end());
}

// The pose goes on the object and only the size on the collider, so the box is centred on its
// object. The pose is local to the parent, which means layout boxes are read in the road's frame.
SceneObject& BoxObject(SceneObject& parent, const std::string& name, const std::string& tag, const OrientedBox& box,
                      bool trigger) {
    SceneObject& object = parent.CreateChild(name);
    object.SetTag(tag);
    object.SetLocalPosition(box.centre);
    object.SetLocalRotation(box.rotation);
    // Only triggers move to the trigger layer; solid boxes keep the layer a new object has.
    if (trigger) object.SetLayer(kCircuitTriggerLayer);
    BoxCollider& collider = object.AddComponent<BoxCollider>();
    // The layout stores half extents and the collider wants full sizes: half extents of (5, 1,
    // 0.5) become a box of 10 by 2 by 1.
    collider.size = box.halfExtents * 2.0f;
    collider.isTrigger = trigger;
    return object;
}

SceneObject& PlaceObject(SceneObject& parent, const std::string& name, const StartPlace& place) {
    SceneObject& object = parent.CreateChild(name);
    object.SetLocalPosition(place.position);
    object.SetLocalRotation(place.rotation);
    return object;
}

// The children are created in driving-list order and numbered from 0, so the number in a node's
// name is its index in the layout's list.
void BuildPath(SceneObject& path, const std::vector<Vec3>& nodes, const Vec4& debugColor) {
    path.AddComponent<Path>().lineColor = debugColor;  // shown by debug drawing only
    for (size_t i = 0; i < nodes.size(); ++i) path.CreateChild("Node" + std::to_string(i)).SetLocalPosition(nodes[i]);
}

MeshData StartLineMesh(const CircuitLayout& layout) {
    // A chequered band two squares deep across the road at node 0, just above the kerbs.
    MeshData mesh;
    const CentreSample s = layout.SampleAt(0.0f);
    // The width is cut to whole squares, at least 4, and the squares are then stretched to fill
    // it: a 12.6 m road gets 12 squares of 1.05 m, a 3 m road 4 squares of 0.75 m.
    const int across = std::max(4, static_cast<int>(s.width));
    const float square = s.width / static_cast<float>(across);
    const Quat heading = LookRotation(s.forward);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < across; ++col) {
            const bool dark = (row + col) % 2 == 0;
            // Offsets run from the centre line: on a 12 m road with 12 squares, column 0 sits at
            // -5.5 and column 11 at +5.5. The rows sit half a square before and after node 0, so
            // the band straddles it.
            const Vec3 centre = s.position + s.right * ((static_cast<float>(col) + 0.5f) * square - s.width * 0.5f) +
                                s.forward * ((static_cast<float>(row) - 0.5f) * square) + kUp * 0.03f;
            AppendBox(mesh, centre, heading, {square, 0.01f, square},
                      dark ? Vec4(0.05f, 0.05f, 0.05f, 1.0f) : Vec4(0.95f, 0.95f, 0.95f, 1.0f));
        }
    }
    return mesh;
}

// Looks are made when first drawn, from the layout the makers share (it goes when the last of
// them has run); nothing is made while nothing draws.
void Attach(const MeshSink& sink, SceneObject& object, MeshMaking making) {
    // With an empty sink the maker is dropped here, and its share of the layout with it. The
    // object itself was already created by the caller and simply stays without a mesh.
    if (sink) sink(object, MakeLazyMesh(std::move(making)));
}

// One mesh covers the whole run of barriers. Its boxes use the same poses as the collider
// children, so it must hang on their parent, which has no offset of its own.
MeshData BarrierLooks(const CircuitLayout& layout) {
    MeshData mesh;
    const CircuitLook& look = layout.definition.look;
    for (size_t i = 0; i < layout.barriers.size(); ++i) {
        const OrientedBox& b = layout.barriers[i];
        // Alternate two shades so the run of boxes reads as a barrier at speed.
        const Vec4 colour = Opaque(i % 2 == 0 ? look.barrier : look.barrierStripe);
        AppendBox(mesh, b.centre, b.rotation, b.halfExtents * 2.0f, colour);
    }
    return mesh;
}

// The circuit's sky, light, fog and trees, for the drawer.
void AddAtmosphere(SceneObject& road, const CircuitLook& look) {
    Atmosphere& a = road.AddComponent<Atmosphere>();
    a.environment.skyColor = look.sky;
    a.environment.fogColor = look.fog;
    a.environment.fogStart = look.fogStart;
    a.environment.fogEnd = look.fogEnd;
    a.environment.sunColor = look.sunColour;
    a.environment.sunDirection = look.sunDirection;
    a.environment.ambientColor = look.ambient;
    // The cast goes by number, so the values of the layout's scenery kind have to line up with
    // those of TreeKind; reordering either one changes the trees.
    a.trees = static_cast<TreeKind>(look.scenery);
    a.foliage = Opaque(look.foliage);
    a.treeShare = look.sceneryShare;
}

// The gantry over the start line, its lamps following the countdown.
void BuildStartGantry(SceneObject& road, const CircuitLayout& layout, const MeshSink& sink) {
    // The gantry's frame captures this small place by value, so its maker does not hold on to the
    // layout.
    const GantryPlace place = StartGantryPlace(layout);
    SceneObject& gantry = road.CreateChild("StartGantry");
    gantry.SetLocalPosition(place.centre);
    gantry.SetLocalRotation(LookRotation(place.forward));
    Attach(sink, gantry, [place] { return StartGantryFrame(place, Vec3(0.20f, 0.22f, 0.26f)); });
    StartLights& lights = gantry.AddComponent<StartLights>();
    for (int i = 0; i < StartLights::kColumns; ++i) {
        // Columns 0, 1 and 2 land at x = -1.1, 0 and 1.1. StartLights lights the reds by index, so
        // this order is also the order in which they come on across the beam.
        const float x = (static_cast<float>(i) - 1.0f) * 1.1f;
        for (const bool red : {true, false}) {
            SceneObject& lamp = gantry.CreateChild((red ? "Red" : "Green") + std::to_string(i + 1));
            // Each green hangs 0.9 m below the red of its column, both measured down from the beam
            // height.
            lamp.SetLocalPosition({x, place.beamHeight - (red ? 0.2f : 1.1f), -0.27f});
            StartLamp& l = lamp.AddComponent<StartLamp>();
            l.color = red ? Vec4(1.0f, 0.08f, 0.05f, 1.0f) : Vec4(0.1f, 1.0f, 0.25f, 1.0f);
            (red ? lights.reds : lights.greens)[i] = &lamp;
            // A lamp is lit while its object is shown, so it starts hidden and StartLights decides
            // when it appears.
            lamp.SetActive(false);
        }
    }
}

}  // namespace

bool BuildCircuit(SceneObject& road, const CircuitLayout& layout, const CircuitBuildOptions& options, BuiltCircuit& built,
                  std::string& error) {
    // The looks' makers need a layout that lives as long as they wait: a copy, and only when
    // there are looks at all.
    std::shared_ptr<const CircuitLayout> looks;
    // A caller of this overload may drop its layout after the call, which is why waiting makers
    // get their own copy. Callers that already hold a shared layout avoid that copy with the other
    // overload.
    if (options.meshSink) looks = std::make_shared<const CircuitLayout>(layout);
    // Without looks nothing waits for it: a pointer that owns nothing will do.
    if (!looks) looks = std::shared_ptr<const CircuitLayout>(std::shared_ptr<void>(), &layout);
    return BuildCircuit(road, std::move(looks), options, built, error);
}

// Does the actual build. The shared pointer must not be null, and built should arrive empty
// because its lists are appended to, not cleared. Opponents are the only part that can fail here,
// and by then the circuit itself is finished; children already made stay below the road.
bool BuildCircuit(SceneObject& road, std::shared_ptr<const CircuitLayout> shared, const CircuitBuildOptions& options,
                  BuiltCircuit& built, std::string& error) {
    const CircuitLayout& layout = *shared;
    const MeshSink& sink = options.meshSink;

    // Colliders from the layout now; looks from the same layout when first drawn.
    SceneObject& surface = road.CreateChild("RoadSurface");
    SetMeshCollider(surface, layout.road, false);
    // The lambda captures the pointer by value; capturing the layout reference instead would leave
    // it dangling when the mesh is made later.
    Attach(sink, surface, [shared] { return ToMeshData(shared->road); });
    Attach(sink, road.CreateChild("Kerbs"), [shared] { return ToMeshData(MakeKerbs(*shared)); });
    Attach(sink, road.CreateChild("Markings"), [shared] { return ToMeshData(MakeMarkings(*shared)); });
    Attach(sink, road.CreateChild("StartLine"), [shared] { return StartLineMesh(*shared); });
    const CircuitLook& look = layout.definition.look;
    AddAtmosphere(road, look);

    {
        SceneObject& terrain = BoxObject(road, "Terrain", "Terrain", layout.terrain, false);
        // The mesh is centred on the origin without rotation because the terrain object already
        // carries the box's pose; applying it here as well would move the ground twice. Only size
        // and colour are captured, not the layout.
        Attach(sink, terrain, [size = layout.terrain.halfExtents * 2.0f, colour = Opaque(look.ground)] {
            MeshData mesh;
            AppendBox(mesh, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f), size, colour);
            return mesh;
        });
    }
    {
        // Off the road but inside the barriers: solid ground, off the circuit.
        SceneObject& runOff = road.CreateChild("RunOff");
        // Shares the terrain box's tag, so a check by tag treats both as the same kind of ground.
        runOff.SetTag("Terrain");
        SetMeshCollider(runOff, layout.runOffGround, false);
        Attach(sink, runOff, [shared] { return ToMeshData(shared->runOffGround); });
    }
    // Pure decoration without colliders, so unlike the kerbs and markings even the child objects
    // are left out when there is no sink.
    if (sink) {
        Attach(sink, road.CreateChild("Scenery"), [shared] { return CircuitSideScenery(*shared); });
        Attach(sink, road.CreateChild("Skyline"), [shared] { return CircuitSkyline(*shared); });
    }
    // Runs without a sink too: the lamps and their StartLights component still exist, only the
    // frame's mesh is missing.
    BuildStartGantry(road, layout, sink);

    {
        SceneObject& barriers = road.CreateChild("Barriers");
        for (size_t i = 0; i < layout.barriers.size(); ++i)
            BoxObject(barriers, "Barrier" + std::to_string(i), "CircuitBarrier", layout.barriers[i], false);
        Attach(sink, barriers, [shared] { return BarrierLooks(*shared); });
    }

    // Both forms mark the circuit's area with the same tag and trigger layer, so code that detects
    // them by tag need not know which was built: one box per volume, or a single mesh sheet.
    if (options.circuitVolumesAsBoxes) {
        SceneObject& volumes = road.CreateChild("CircuitVolumes");
        for (size_t i = 0; i < layout.circuitVolumes.size(); ++i)
            BoxObject(volumes, "CircuitVolume" + std::to_string(i), "Circuit", layout.circuitVolumes[i], true);
    } else {
        SceneObject& volume = road.CreateChild("CircuitVolume");
        volume.SetTag("Circuit");
        volume.SetLayer(kCircuitTriggerLayer);
        SetMeshCollider(volume, layout.circuitSheet, true);
    }

    built.startTrigger = &BoxObject(road, "StartTrigger", "StartTrigger", layout.startTrigger, true);
    {
        // Names count from 1 while the list counts from 0: built.checkPoints[0] is "CheckPoint1".
        SceneObject& checkPoints = road.CreateChild("CheckPoints");
        for (size_t i = 0; i < layout.checkPoints.size(); ++i)
            built.checkPoints.push_back(
                &BoxObject(checkPoints, "CheckPoint" + std::to_string(i + 1), "CheckPoint", layout.checkPoints[i], true));
    }
    {
        SceneObject& zones = road.CreateChild("BrakeZones");
        for (size_t i = 0; i < layout.brakeZones.size(); ++i) {
            SceneObject& zone = BoxObject(zones, "BrakeZone" + std::to_string(i), "BrakeZone", layout.brakeZones[i].box, true);
            // The limit sits on the same object as the trigger, so whatever touches the zone can
            // read its speed from there.
            zone.AddComponent<MaxSpeedLimiter>().maxSpeedLimit = layout.brakeZones[i].maxSpeedLimit;
        }
    }

    // The player's path carries a tag to be found by, while the opponents' path has none and is
    // handed to each car directly below.
    built.playerPath = &road.CreateChild("PlayerPath");
    built.playerPath->SetTag("PlayerPath");
    BuildPath(*built.playerPath, layout.playerNodes, Vec4(0.2f, 0.9f, 1.0f, 1.0f));
    built.opponentPath = &road.CreateChild("OpponentPath");
    BuildPath(*built.opponentPath, layout.opponentNodes, Vec4(1.0f, 0.3f, 1.0f, 1.0f));

    built.startPoint = &PlaceObject(road, "StartPoint", layout.playerStart);
    {
        // Markers are made for every place in the layout's grid, however many opponents actually
        // race.
        SceneObject& grid = road.CreateChild("Grid");
        for (size_t i = 0; i < layout.opponentGrid.size(); ++i)
            built.grid.push_back(&PlaceObject(grid, "Grid" + std::to_string(i + 1), layout.opponentGrid[i]));
    }

    if (options.opponentCar) {
        const std::optional<std::vector<StartPlace>> places =
            layout.OpponentPlaces(options.opponentCount);
        // No places means the layout cannot hold the requested number; the build is refused rather
        // than run with a smaller field.
        if (!places) {
            error = "circuit " + layout.name + " holds at most " + std::to_string(layout.MaxOpponents()) + " opponents";
            return false;
        }
        SceneObject& opponents = road.CreateChild("Opponents");
        // Local to this block, so the pointer each car's options carry to it is good only during
        // the build.
        CarLooksCache looks;  // one model per livery, shared by the field
        for (size_t i = 0; i < places->size(); ++i) {
            SceneObject& car = PlaceObject(opponents, "Opponent" + std::to_string(i + 1), (*places)[i]);
            CarBuildOptions carOptions;
            carOptions.role = CarRole::Enemy;
            carOptions.path = built.opponentPath;
            carOptions.meshSink = sink;
            carOptions.looks = &looks;
            // The opponent file's liveries, which keep clear of the player cars' colours.
            const std::vector<Vec3>& liveries = options.opponentCar->liveries;
            // Colours repeat when there are more cars than liveries: with 3 liveries, the fourth
            // car (i = 3) takes 3 % 3 = 0, the first one again. The built-in paints serve only a
            // car file without liveries.
            carOptions.paint = liveries.empty() ? &kOpponentPaint[i % kOpponentPaint.size()] : &liveries[i % liveries.size()];
            carOptions.driving = options.opponentsDriving;
            BuiltCar builtCar;
            // The first car that fails ends the build. Cars finished before it stay listed in
            // built.opponents; the failing one is not added.
            if (!BuildCar(car, *options.opponentCar, carOptions, builtCar, error)) return false;
            car.AddComponent<AIPositionController>();
            built.opponents.push_back(&car);
        }
    }
    return true;
}

// The sink and the count are copied into the callback, since it runs later, whenever a road is
// first shown. The opponent count is settled in three steps: the options' default, then the count
// given here, then the scene file's "opponentCount", which wins.
void RegisterCircuitGenerator(ComponentRegistry& registry, MeshSink meshSink, std::optional<int> opponentCount) {
    registry.RegisterGenerator(
        "Circuit", [meshSink, opponentCount](SceneObject& target, const FieldSource& params, const SceneBuildContext& ctx, std::string& error) {
            const FieldSource* file = params.Get("file");
            if (!file || !file->IsString()) {
                error = "a Circuit generator needs \"file\", a circuit file below the data folder";
                return false;
            }
            CircuitBuildOptions options;
            options.meshSink = meshSink;
            if (const FieldSource* volumes = params.Get("circuitVolumes")) {
                // A value that is not a string is turned into one that matches neither word, so it
                // ends in the same error.
                const std::string v = volumes->IsString() ? volumes->AsString() : "";
                if (v != "sheet" && v != "boxes") {
                    error = "Circuit \"circuitVolumes\" must be \"sheet\" or \"boxes\"";
                    return false;
                }
                options.circuitVolumesAsBoxes = v == "boxes";
            }
            // Declared outside the block below because options.opponentCar points into it, and it
            // has to live until BuildCircuit returns.
            std::optional<CarSpec> opponent;
            if (const FieldSource* car = params.Get("opponents")) {
                if (!car->IsString()) {
                    error = "Circuit \"opponents\" must name the opponent car file";
                    return false;
                }
                opponent = ReadCarFile(ctx.dataDir + "/" + car->AsString(), error);
                if (!opponent) return false;
                // Each circuit sets its own opponents' pace, so one car file serves all three.
                if (const FieldSource* pace = params.Get("opponentMaxSpeed")) {
                    // The same bound as the car file's own maxSpeed.
                    if (!pace->IsNumber() || !(pace->AsNumber() > 0.0 && pace->AsNumber() <= 1000.0) || !opponent->engine) {
                        error = "Circuit \"opponentMaxSpeed\" must be a number above 0, at most 1000";
                        return false;
                    }
                    // Changes only the spec just read for this road, so another circuit using the
                    // same car file keeps its own pace.
                    opponent->engine->maxSpeed = static_cast<float>(pace->AsNumber());
                }
                options.opponentCar = &*opponent;
                if (opponentCount) options.opponentCount = *opponentCount;
            }
            // Whole numbers are recognised by casting and comparing: 3.0 equals 3 and passes, 2.5
            // becomes 2 and is refused. A count within 1..5 can still be too large for this
            // layout, which BuildCircuit checks.
            if (const FieldSource* count = params.Get("opponentCount")) {
                if (!count->IsNumber() || count->AsNumber() < 1 || count->AsNumber() > 5 ||
                    count->AsNumber() != static_cast<int>(count->AsNumber())) {
                    error = "Circuit \"opponentCount\" must be a whole number 1..5";
                    return false;
                }
                options.opponentCount = static_cast<int>(count->AsNumber());
            }
            if (const FieldSource* driving = params.Get("opponentsDriving")) {
                if (!driving->IsBool()) {
                    error = "Circuit \"opponentsDriving\" must be true or false";
                    return false;
                }
                options.opponentsDriving = driving->AsBool();
            }
            // Read last, after the parameters have passed, so a wrong parameter is reported before
            // the circuit file is opened.
            std::optional<CircuitLayout> layout = ReadCircuitFile(ctx.dataDir + "/" + file->AsString(), error);
            if (!layout) return false;
            BuiltCircuit built;
            // Moving the layout into the shared pointer lets the mesh makers share it without a
            // copy. The pointers gathered in built are dropped here; the objects stay below
            // target.
            return BuildCircuit(target, std::make_shared<const CircuitLayout>(std::move(*layout)), options, built, error);
        },
        // A circuit is by far the largest thing a scene holds; the two roads a race does not use
        // stay hidden and are never built.
        GeneratorRuns::WhenFirstShown);
}

}  // namespace racer
