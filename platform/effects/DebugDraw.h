#pragma once
// Where editor-style drawing goes (node paths, sensor rays, wheel contacts): lines and wire
// spheres in world space. A window build hands components a drawer that renders them; headless
// runs have none, so the drawing hooks cost nothing there.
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
