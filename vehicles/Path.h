#pragma once
// Draws a node path in debug drawing (F3, the paths layer): a closed loop of lines through the
// active objects below this one (depth first, as the drivers read it) and a small wire sphere
// at every node. No effect in play; without a drawer (headless) nothing happens.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Math.h"

namespace racer {

class SceneObject;

class Path final : public Component, public DebugDrawn {
public:
    static constexpr float kNodeSphereRadius = 0.3f;  ///< m

    Vec4 lineColor{1.0f, 1.0f, 1.0f, 1.0f};  ///< editor: r g b a, 0..1
    std::vector<SceneObject*> nodes;          ///< rebuilt at every drawing (not owned)

    /// The drawing pass: colour, then for each node a line from the previous one (the last node
    /// for node 0 when there are two or more, the world origin when it is alone) and a sphere.
    void DrawGizmos(DebugDraw& draw);

    std::uint32_t DebugDrawLayerOf() const override { return kDebugDrawPaths; }
    void DrawDebug(DebugDraw& draw) override { DrawGizmos(draw); }
};

}  // namespace racer
