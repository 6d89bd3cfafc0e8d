#pragma once
// Builds a circuit's scene objects from its CircuitLayout below the circuit's road object
// (Road1, Road2 or Road3 of the race scene). Layout coordinates are taken in the road
// object's space. Objects below the road:
//
//   "RoadSurface"   drivable mesh with a static mesh collider (untagged); looks: asphalt
//   "Kerbs"         looks only
//   "Markings"      looks only: edge lines and grid boxes
//   "StartLine"     looks only
//   "Terrain"       solid box, tag "Terrain"
//   "RunOff"        solid ground between road edges and barriers (mesh collider), tag "Terrain"
//   "Scenery", "Skyline"  looks only (with a mesh sink): grandstands, tyre walls; hills, clouds
//   "StartGantry"   looks, StartLights, lamp children "Red1".."Red3", "Green1".."Green3"
// The road object itself gets an Atmosphere (sky, light, fog, trees) from the circuit's look.
//   "Barriers"      children "Barrier<i>": solid boxes, tag "CircuitBarrier"; looks on the parent
//   "CircuitVolume" trigger mesh over the drivable area, tag "Circuit" (or, with the boxes
//                   option, "CircuitVolumes" with trigger boxes "CircuitVolume<i>")
//   "StartTrigger"  trigger box at node 0, tag "StartTrigger"
//   "CheckPoints"   children "CheckPoint<i>" (i = 1 ..), trigger boxes at player node i, tag "CheckPoint"
//   "BrakeZones"    children "BrakeZone<i>": trigger boxes, tag "BrakeZone", each with a MaxSpeedLimiter
//   "PlayerPath"    tag "PlayerPath", children "Node<i>"
//   "OpponentPath"  children "Node<i>" (the opponents' racing line; same numbering)
//   "StartPoint"    the player's start (position and rotation)
//   "Grid"          children "Grid1" .. "Grid5", the opponents' places
//   "Opponents"     when an opponent car is given: "Opponent1" .. "Opponent5" (or as many as
//                   asked for) on the grid,
//                   each with CarPropEngine (path = OpponentPath) and AIPositionController
//
// Triggers lie on kCircuitTriggerLayer so the opponents' sensor rays can leave them out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "race/circuits/CircuitLayout.h"
#include "vehicles/cars/CarBuilder.h"
#include "vehicles/cars/CarSpec.h"

namespace racer {

class ComponentRegistry;

/// Physics layer of every trigger volume of a circuit; the opponent car's layerMask lists it.
inline constexpr int kCircuitTriggerLayer = 2;

struct CircuitBuildOptions {
    const CarSpec* opponentCar = nullptr;  ///< when set, opponents are built on the grid (not owned)
    /// How many: 0 .. the layout's MaxOpponents, the first places of the grid; past five the
    /// grid extends backwards (see CircuitLayout::OpponentPlaces).
    int opponentCount = 5;
    bool opponentsDriving = false;         ///< opponents drive from the start (scenery outside a race)
    MeshSink meshSink;                     ///< optional looks
    /// "Circuit" as overlapping trigger boxes instead of one trigger mesh. Boxes report a
    /// contact end at every boundary between two of them, which the drivers read as leaving
    /// the circuit; kept for comparison and for physics without mesh triggers.
    bool circuitVolumesAsBoxes = false;
};

/// What BuildCircuit made; pointers into the scene (not owned).
struct BuiltCircuit {
    SceneObject* playerPath = nullptr;
    SceneObject* opponentPath = nullptr;
    SceneObject* startPoint = nullptr;
    SceneObject* startTrigger = nullptr;
    std::vector<SceneObject*> checkPoints;  ///< checkPoints[i] at player node i + 1
    std::vector<SceneObject*> grid;
    std::vector<SceneObject*> opponents;
};

/// Builds `layout` below `road`. Fails (with `error` set) only when the opponent car cannot
/// drive; everything else of a valid layout always builds. Colliders, triggers, paths and cars
/// are built now; the looks-only meshes (road, kerbs, markings, start line, terrain, run-off,
/// scenery, skyline, gantry, barriers, the cars' models) are handed to the mesh sink to be made
/// when first drawn, from a layout they share: this one, which they keep alive until the last
/// of them has been made.
bool BuildCircuit(SceneObject& road, std::shared_ptr<const CircuitLayout> layout, const CircuitBuildOptions& options,
                  BuiltCircuit& built, std::string& error);
/// As above, for a layout the caller keeps: the looks get a copy of it (only with a mesh sink).
bool BuildCircuit(SceneObject& road, const CircuitLayout& layout, const CircuitBuildOptions& options, BuiltCircuit& built,
                  std::string& error);

/// Registers the scene-file generator "Circuit":
///   { "name": "Road1", "generate": { "type": "Circuit", "file": "circuits/easy.json",
///                                     "opponents": "cars/opponent.json", "circuitVolumes": "sheet" } }
/// "opponents" is optional; "opponentMaxSpeed" (optional, opponent speed units) replaces that car's
/// maxSpeed on this circuit; "opponentCount" (1..5, default 5) and "opponentsDriving" (default false:
/// the race releases them) suit scenery cars; "circuitVolumes" is "sheet" (default) or "boxes".
/// It runs when the road is first shown: until then the road has no children, and fields that
/// name objects below it are read once it is built.
/// `opponentCount`, when set, replaces the five opponents of every circuit whose scene entry gives
/// no "opponentCount" (racer --opponents).
void RegisterCircuitGenerator(ComponentRegistry& registry, MeshSink meshSink = {},
                              std::optional<int> opponentCount = std::nullopt);

}  // namespace racer
