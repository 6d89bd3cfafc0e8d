#pragma once
// A circuit's setting made from its layout and look: what stands round the road (grandstands,
// tyre walls, hills, clouds) and the start gantry's frame. Looks only, no colliders: everything
// stands beyond the barriers or far off. Pure geometry, so a preview can draw the same setting.
#include "platform/render/MeshData.h"
#include "race/circuits/CircuitLayout.h"

namespace racer {

/// Grandstands beside the start straight and tyre walls behind the barriers outside corners
/// (one mesh, so the whole circuit-side scenery is one draw).
MeshData CircuitSideScenery(const CircuitLayout& layout);

/// Hills round the circuit and clouds above it.
MeshData CircuitSkyline(const CircuitLayout& layout);

/// Where the start gantry stands: over node 0, its posts beyond both barriers.
struct GantryPlace {
    Vec3 centre{0.0f};  ///< on the road at the start line, metres
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
    float halfSpan = 10.0f;  ///< metres from the centre to each post
    float beamHeight = 6.5f; ///< metres above the road of the beam's middle
};
GantryPlace StartGantryPlace(const CircuitLayout& layout);

/// The gantry's posts, beam and lamp panel, in the gantry's own axes (origin on the road at
/// the centre, +z along the road, +x to the right).
MeshData StartGantryFrame(const GantryPlace& place, const Vec3& paint);

}  // namespace racer
