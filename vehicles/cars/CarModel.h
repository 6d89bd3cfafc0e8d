#pragma once
// A car's looks generated from its file's "model": a flat-shaded low-poly body (side profile,
// plan taper, wheel arches, bumpers, tinted glass, lights, extras), spoked wheels, and where its
// tail lights sit so the brake lamps light them. Mesh data only: no scene, no renderer, no shared
// state, so cars can be generated anywhere, on any thread.
#include <array>

#include "platform/core/Math.h"
#include "platform/render/MeshData.h"
#include "vehicles/cars/CarSpec.h"

namespace racer {

struct CarLooks {
    MeshData body;                   ///< car-local (the car object's axes and origin)
    std::array<MeshData, 4> wheels;  ///< kWheelNames order, each round its own centre, axle along X
    /// Car-local centres of the two brake lamps (left, right), on the tail lights' faces.
    std::array<Vec3, 2> tailLights{};
    Vec2 tailLightSize{0.3f, 0.12f};  ///< width, height of each
};

/// Generates the looks of `car` with `paint` as its body colour.
CarLooks BuildCarLooks(const CarSpec& car, const Vec3& paint);

}  // namespace racer
