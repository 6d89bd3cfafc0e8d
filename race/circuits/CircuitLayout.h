#pragma once
// A circuit as data: a closed centre line with road widths (data/circuits/*.json) and
// everything the race scene derives from it — road and kerb meshes, barriers, the
// "Circuit" volumes, terrain, both node paths, start trigger, checkpoints, brake zones,
// the player's start point and the opponents' grid. Pure geometry: nothing here touches
// a scene; CircuitBuilder turns a layout into scene objects.
//
// Conventions: metres, world axes X right, Y up, Z forward; a positive yaw turns +Z
// towards +X. "Distance" along the circuit is arc length of the smoothed centre line,
// measured from the start line (node 0) in the direction of travel.
//
// Known limitations: the terrain is one flat box under the lowest point of the road, so
// a circuit with elevation sits on stilts above it; brake zones are single boxes, so a
// corner that follows a long curve gets a shorter zone than its approach would allow.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"

namespace racer {

/// One control point of the centre line as written in the circuit file.
struct CircuitControlPoint {
    Vec3 position{0.0f};  ///< metres; y is the road height (0 when the file omits it)
    float width = 0.0f;   ///< road width at this point, metres, edge to edge (kerbs included)
};

/// Kinds of trees (or rocks) scattered beside a circuit.
enum class SceneryKind { Pine = 0, Broadleaf = 1, Cactus = 2, SnowPine = 3 };

/// How a circuit looks: its sky, light, ground and scenery. Looks only; nothing of the race
/// reads it. Colours are linear RGB 0..1. Every figure has a default (a green parkland).
struct CircuitLook {
    Vec3 sky{0.55f, 0.75f, 0.95f};
    Vec3 fog{0.62f, 0.74f, 0.88f};
    float fogStart = 120.0f;                 ///< m from the camera
    float fogEnd = 600.0f;                   ///< m, > fogStart
    Vec3 sunColour{1.0f, 0.96f, 0.86f};
    Vec3 sunDirection{-0.35f, -0.85f, 0.4f}; ///< the way the light travels; must point down
    Vec3 ambient{0.42f, 0.46f, 0.52f};
    Vec3 ground{0.30f, 0.52f, 0.22f};        ///< the terrain far from the road
    Vec3 runOff{0.36f, 0.60f, 0.26f};        ///< the run-off between kerbs and barriers
    Vec3 hills{0.26f, 0.44f, 0.24f};         ///< hills (or dunes, or mountains) round the circuit
    Vec3 hillTops{0.36f, 0.55f, 0.30f};      ///< the hills' upper faces (snow, sunlit rock)
    Vec3 clouds{1.0f, 1.0f, 1.0f};
    Vec3 grandstand{0.15f, 0.35f, 0.75f};    ///< seats of the grandstands
    Vec3 barrier{0.85f, 0.85f, 0.88f};       ///< barrier boxes, alternating with barrierStripe
    Vec3 barrierStripe{0.75f, 0.12f, 0.10f};
    SceneryKind scenery = SceneryKind::Pine;
    Vec3 foliage{0.16f, 0.42f, 0.18f};       ///< leaves (or cactus skin, or rock)
    float sceneryShare = 1.0f;               ///< 0..1 of the usual number of trees
    int hillCount = 12;                      ///< 0..64
    int cloudCount = 14;                     ///< 0..64
    int grandstandCount = 2;                 ///< 0..8, along the main straight and beyond
};

/// What a circuit file says; every geometric figure has a default, so a file need only
/// give its name, width and points. Ranges are checked by BuildCircuitLayout.
struct CircuitDefinition {
    std::string name;                          ///< display name ("Easy", "Medium", "Hard")
    std::vector<CircuitControlPoint> points;   ///< closed loop, in driving order; point 0 is the start line
    float sampleSpacing = 5.0f;     ///< metres between centre-line samples (and road mesh rows)
    float nodeSpacing = 30.0f;      ///< wanted metres between path nodes; actual spacing is length / count
    float nodeHeight = 0.3f;        ///< metres above the road of node and start-point positions
    float kerbWidth = 1.0f;         ///< metres of kerb inside each road edge
    float barrierGap = 1.5f;        ///< metres of run-off between the road edge and a barrier's inner face
    /// Metres of run-off added outside a corner of 100 m radius; a faster (wider) corner gets
    /// more, a slower one less, and it fades in and out along the road before and after.
    float runOffCorner = 0.0f;
    float barrierHeight = 1.0f;     ///< metres
    float barrierThickness = 0.5f;  ///< metres
    float volumeHeight = 4.0f;      ///< metres; height of circuit volumes, start trigger and checkpoints
    float triggerDepth = 6.0f;      ///< metres along the road of the start trigger and each checkpoint
    float brakeZoneMaxRadius = 60.0f;  ///< metres; corners tighter than this get a brake zone
    float brakeZoneLength = 50.0f;     ///< metres of approach that a brake zone covers before the apex
    float cornerGrip = 7.0f;           ///< m/s^2 of lateral grip assumed for an opponent's corner speed
    float gridSpacing = 8.0f;          ///< metres between grid rows
    CircuitLook look;
};

/// A box with its own orientation: centre and rotation in world space, half extents in
/// its own axes (x across, y up, z along).
struct OrientedBox {
    Vec3 centre{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 halfExtents{0.0f};

    /// True if the world point lies inside the box grown by `margin` metres on every side.
    bool Contains(const Vec3& point, float margin = 0.0f) const;
};

/// One sample of the smoothed centre line.
struct CentreSample {
    Vec3 position{0.0f};  ///< on the road surface, metres
    Vec3 forward{0.0f, 0.0f, 1.0f};  ///< horizontal unit tangent in the direction of travel
    Vec3 right{1.0f, 0.0f, 0.0f};    ///< horizontal unit normal to the right of travel
    float width = 0.0f;      ///< road width, metres
    float distance = 0.0f;   ///< arc length from the start line, metres
    float curvature = 0.0f;  ///< heading change per metre, radians; positive turns right
};

/// Vertex of a generated mesh. Triangles are wound so that cross(b - a, c - a) points
/// along the face's normal (up for the road).
struct CircuitVertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec3 colour{1.0f};      ///< linear RGB, 0..1
    std::uint8_t material = 0;  ///< one of the CircuitMaterial values
};

/// Material ids carried by mesh vertices, so a renderer can shade kerbs apart.
enum CircuitMaterial : std::uint8_t { kAsphalt = 0, kKerbRed = 1, kKerbWhite = 2 };

/// An indexed triangle list.
struct CircuitMesh {
    std::vector<CircuitVertex> vertices;
    std::vector<std::uint32_t> indices;  ///< three per triangle
};

/// A volume where opponents may not go faster than `maxSpeedLimit` (the MaxSpeedLimiter
/// value), placed on the approach to a corner and ending at its apex.
struct BrakeZoneLayout {
    OrientedBox box;
    float maxSpeedLimit = 0.0f;  ///< opponent speed units (1.05 x km/h)
    float startDistance = 0.0f;  ///< metres along the circuit where the zone begins
    float endDistance = 0.0f;    ///< metres along the circuit of the corner's apex
    float cornerRadius = 0.0f;   ///< metres; tightest radius of the corner
};

/// A place for a car: position (node height above the road) and a heading along the road.
struct StartPlace {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// Where a world point lies relative to the centre line.
struct CircuitProjection {
    float distance = 0.0f;  ///< metres along the circuit of the nearest centre-line point
    float lateral = 0.0f;   ///< metres to the right (negative: left) of the centre line
    float width = 0.0f;     ///< road width there
};

/// Everything derived from a circuit definition. Owned by value; cheap to move.
struct CircuitLayout {
    std::string name;        ///< display name
    std::string sourceName;  ///< file (or text label) it was read from, for messages
    CircuitDefinition definition;
    float length = 0.0f;     ///< metres around the closed centre line

    std::vector<CentreSample> centreLine;  ///< evenly spaced samples; the last joins the first
    float sampleSpacing = 0.0f;            ///< metres between consecutive centre-line samples
    CircuitMesh road;    ///< drivable surface (static mesh collider), asphalt only
    /// Run-off of every centre-line sample: metres from the road edge to the barrier's inner
    /// face, x on the left, y on the right. Never less than barrierGap; wider outside corners.
    std::vector<Vec2> runOff;
    /// The ground between the road edges and the barriers (off-circuit: tag "Terrain"), a
    /// solid surface a little under the road.
    CircuitMesh runOffGround;
    std::vector<OrientedBox> barriers;     ///< both sides; consecutive boxes of a side overlap
    std::vector<OrientedBox> circuitVolumes;  ///< triggers covering the road between the barriers
    /// The road and its kerbs as one trigger mesh: two horizontal sheets (kCircuitSheetHeights
    /// above the road) spanning edge to edge, so a car on the run-off is off the circuit. Any car body on the road cuts through them, and
    /// as one collider it reports one contact per car, ended only when the car leaves the
    /// circuit — overlapping boxes report an end at every box boundary.
    CircuitMesh circuitSheet;
    OrientedBox terrain;                   ///< solid ground below and around the road

    std::vector<Vec3> playerNodes;    ///< on the centre line; node 0 on the start line
    std::vector<Vec3> opponentNodes;  ///< same count, node i at the same distance as player node i
    std::vector<float> nodeDistances; ///< metres along the circuit of node i (both paths)
    OrientedBox startTrigger;         ///< across the road at node 0
    std::vector<OrientedBox> checkPoints;  ///< checkPoints[i] lies at player node i + 1
    std::vector<BrakeZoneLayout> brakeZones;
    StartPlace playerStart;            ///< last place of the grid (sixth), facing along the road
    std::vector<StartPlace> opponentGrid;  ///< five places ahead of the player, two staggered columns
    float gridFront = 0.0f;  ///< metres behind the start line of the grid's first place
    float gridStep = 0.0f;   ///< metres along the centre line from one grid place to the next

    /// Grid place `slot` (0 the front), on the two staggered columns that follow the centre
    /// line backwards from the start line; the places past the standard grid keep every car
    /// on the road.
    StartPlace GridPlace(int slot) const;
    /// Most opponents the grid holds: it may reach back at most half the circuit, so the
    /// field never starts round the loop ahead of the start line.
    int MaxOpponents() const;
    /// Places for `count` opponents: the standard grid's first, then further places behind
    /// its last (whichever of them the player takes). Nothing where the circuit cannot hold
    /// `count` (see MaxOpponents).
    std::optional<std::vector<StartPlace>> OpponentPlaces(int count) const;

    /// Nearest point of the centre line to `point` (horizontal distance), by brute force
    /// over the samples; for tests, tools and set-up, not for per-step code.
    CircuitProjection Project(const Vec3& point) const;
    /// Run-off (left, right) at a distance along the circuit, between the samples either side.
    Vec2 RunOffAt(float distance) const;
    /// Centre-line point, tangent, width at a distance (wrapped into [0, length)).
    CentreSample SampleAt(float distance) const;
};

/// Heights above the road, metres, of the sheets of CircuitLayout::circuitSheet; every car
/// body box spans them (bottom about 0.3 m, top above 1 m).
inline constexpr std::array<float, 2> kCircuitSheetHeights{0.5f, 0.9f};
/// Number of places on the opponents' grid.
inline constexpr int kOpponentGridSize = 5;
/// Most opponents a race may have (racer --opponents).
inline constexpr int kMaxOpponents = 49;
/// Fewest nodes a path may have: the race logic respawns two nodes ahead and its stuck
/// check only runs from node 3, so a shorter path would leave it without effect.
inline constexpr int kMinNodeCount = 8;
/// Closest two consecutive nodes may be; opponents take a node at 11 m and the lap
/// tracker accepts one crossing per 0.2 s, so nodes must be well beyond both.
inline constexpr float kMinNodeSeparation = 25.0f;
/// Sane road widths, metres.
inline constexpr float kMinRoadWidth = 6.0f;
inline constexpr float kMaxRoadWidth = 30.0f;
// Limits of a circuit file, generous around the shipped circuits (up to 37 control points
// within 430 m of the origin, about 2.5 km round, flat): beyond them the sampled line, its
// nodes and meshes would not fit in memory, or float positions would lose the road.
inline constexpr float kMaxCircuitExtent = 20000.0f;  ///< m from the origin, x and z
inline constexpr float kMaxCircuitHeight = 1000.0f;   ///< m, y
inline constexpr int kMaxControlPoints = 2000;
inline constexpr float kMaxCircuitLength = 100000.0f;  ///< m round the control points
/// Opponent speed units per metre per second (their speedometer reads 1.05 x km/h).
inline constexpr float kOpponentSpeedUnitsPerMps = 3.6f * 1.05f;

/// Derives the layout from a definition. On failure returns nothing and sets `error` to a
/// one-line description of the problem (without the file name).
std::optional<CircuitLayout> BuildCircuitLayout(const CircuitDefinition& definition, std::string& error);

// Looks-only meshes, made from a layout when first drawn (a headless race draws nothing).
/// Red and white strips just above the road edges.
CircuitMesh MakeKerbs(const CircuitLayout& layout);
/// White edge lines on the road and a box round every grid place.
CircuitMesh MakeMarkings(const CircuitLayout& layout);

/// Parses circuit JSON text; on failure sets `error` (without the file name).
std::optional<CircuitDefinition> ParseCircuitDefinition(std::string_view text, std::string& error);

/// Parses and builds a circuit from JSON text; on failure logs one line
/// "circuit: <sourceName>: <problem>" and returns nothing.
std::optional<CircuitLayout> LoadCircuitText(std::string_view text, const std::string& sourceName, Logger& log);

/// Reads, parses and builds a circuit file; on failure logs one line naming the file and
/// the problem and returns nothing.
std::optional<CircuitLayout> LoadCircuitFile(const std::string& path, Logger& log);

/// As LoadCircuitFile, but hands the line ("circuit: <path>: <problem>") to the caller in
/// `error` instead of logging it (for callers that report failures their own way).
std::optional<CircuitLayout> ReadCircuitFile(const std::string& path, std::string& error);

/// File name (in data/circuits/) of circuit number 1, 2 or 3; empty for any other number.
std::string_view CircuitFileName(int circuitNumber);

/// Loads circuit number 1..3 from `dataDir`/circuits/; logs and returns nothing on failure.
std::optional<CircuitLayout> LoadCircuit(const std::string& dataDir, int circuitNumber, Logger& log);

}  // namespace racer
