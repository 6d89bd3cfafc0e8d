#pragma once
// Where debug drawing goes (node paths, sensor rays, trigger volumes): lines and wire spheres
// in world space. The window's renderer implements it; headless runs have none, so the drawing
// hooks cost nothing there.
#include "platform/core/Math.h"

namespace racer {

class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    /// Colour of what is drawn next, r g b a in 0..1.
    virtual void SetColor(const Vec4& color) = 0;
    virtual void DrawLine(const Vec3& from, const Vec3& to) = 0;
    virtual void DrawWireSphere(const Vec3& centre, float radius) = 0;
};

}  // namespace racer
