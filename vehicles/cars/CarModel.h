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

/// Where the brake lamps of `car` sit: its tail lights, as BuildCarLooks places them, without
/// making any mesh (a car is built with its lamps; its meshes may wait until first drawn).
struct CarTailLights {
    std::array<Vec3, 2> centres{};    ///< car-local (left, right)
    Vec2 size{0.3f, 0.12f};           ///< width, height of each
};
CarTailLights CarTailLightsOf(const CarSpec& car);

/// The body of `car` with `paint` as its body colour (CarLooks::body).
MeshData BuildCarBodyLooks(const CarSpec& car, const Vec3& paint);
/// Wheel `wheel` (kWheelNames order, 0..3) of `car` (CarLooks::wheels); the paint plays no part.
MeshData BuildCarWheelLooks(const CarSpec& car, int wheel);

/// Generates the looks of `car` with `paint` as its body colour: the three above together.
CarLooks BuildCarLooks(const CarSpec& car, const Vec3& paint);

}  // namespace racer
