#pragma once
// The circuit's road and run-off ground registered with the physics world as one ribbon
// (platform/physics/RayRibbon.h), stretch k being the piece between centre-line samples k and
// k + 1: a wheel's ground ray and a car's sensor rays then test only the triangles near where
// they were last step instead of walking each mesh's grid, with the same hits.
//
// On a circuit's road object (the one holding RoadSurface and RunOff) it registers when it
// starts (the colliders exist by then); the ribbon goes when the world or the last of its
// colliders does. BuildCircuit does not add it: on the shipped circuits the meshes' grids
// already test as few triangles per wheel ray (two or three), so the ribbon saved about 7% of
// the mesh tests' instructions but cost some 36 million instructions and 1.7 MB of peak memory
// to set up per circuit (see docs/architecture.md). The circuit sheet's triangles follow the
// same stretches (StretchesOf gives them) for a trigger test that wants them.
#include <vector>

#include "platform/core/Component.h"

namespace racer {

struct CircuitLayout;
class RayRibbon;

/// Per triangle of a mesh of the layout: the stretch (centre-line segment) it belongs to, in the
/// order the layout generates them.
struct CircuitStretches {
    std::vector<int> road, runOff, sheet;
    int count = 0;  ///< stretches round the loop (one per centre-line sample)
};
CircuitStretches StretchesOf(const CircuitLayout& layout);

class CircuitRibbon final : public Component {
public:
    CircuitStretches stretches;
    /// The world's ribbon once started; null before, or when the physics world refused it.
    const RayRibbon* Ribbon() const { return ribbon; }

    void OnStart() override;

private:
    const RayRibbon* ribbon = nullptr;
};

}  // namespace racer
