#pragma once
// Low-poly shapes appended to a mesh for the generated cars and circuits: flat-shaded (each
// face its own vertices), wound so cross(b - a, c - a) points out of the face.
#include "platform/core/Math.h"
#include "platform/render/MeshData.h"

namespace racer {

/// Appends a box of full extents `size` centred at `centre`, turned by `rotation`.
void AppendBox(MeshData& mesh, const Vec3& centre, const Quat& rotation, const Vec3& size, const Vec4& colour);

/// Appends a wheel: a prism of `segments` sides around the local x axis (the axle), centred
/// at the origin, with tyre-coloured tread and rim-coloured faces.
void AppendWheel(MeshData& mesh, float radius, float width, int segments, const Vec4& tyre, const Vec4& rim);

}  // namespace racer
