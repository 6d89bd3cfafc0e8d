#pragma once
// Debug drawing: node paths, sensor rays and trigger volumes as lines and wire spheres in world
// space, shown in the window behind F3 (off by default). The window's scene drawer implements
// DebugDraw and, once per drawn frame while a layer is on, asks every active DebugDrawn
// component of that layer to draw. Headless runs and windows with it off never call anything,
// and components that gather what they draw in their steps (the sensor rays) do so only while
// their layer is on (EngineSettings::debugDraw), so it costs nothing otherwise.
#include <cstdint>

#include "platform/core/Math.h"

namespace racer {

/// The layers of debug drawing, as bits of EngineSettings::debugDraw.
enum DebugDrawLayer : std::uint32_t {
    kDebugDrawPaths = 1u << 0,     ///< node paths: lines from node to node, back to node 0
    kDebugDrawRays = 1u << 1,      ///< the opponents' sensor rays, coloured by hit or miss
    kDebugDrawTriggers = 1u << 2,  ///< trigger colliders as wireframes
    kDebugDrawAll = kDebugDrawPaths | kDebugDrawRays | kDebugDrawTriggers,
};

class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    /// Colour of what is drawn next, r g b a in 0..1.
    virtual void SetColor(const Vec4& color) = 0;
    virtual void DrawLine(const Vec3& from, const Vec3& to) = 0;
    virtual void DrawWireSphere(const Vec3& centre, float radius) = 0;
};

/// A component that shows something in debug drawing.
class DebugDrawn {
public:
    virtual ~DebugDrawn() = default;
    /// The one layer (a DebugDrawLayer bit) it draws in.
    virtual std::uint32_t DebugDrawLayerOf() const = 0;
    /// Draws this frame's picture; called only while its layer is on.
    virtual void DrawDebug(DebugDraw& draw) = 0;
};

}  // namespace racer
