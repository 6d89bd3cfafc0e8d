#include "vehicles/Path.h"

#include "platform/core/SceneObject.h"
#include "platform/core/DebugDraw.h"

namespace racer {

void Path::DrawGizmos(DebugDraw& draw) {
    draw.SetColor(lineColor);
    // Editor drawing, not play: rebuilding the list each time keeps it true to edits.
    nodes.clear();
    Object().CollectActiveDescendants(nodes);
    const std::size_t count = nodes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 current = nodes[i]->Position();
        Vec3 previous{0.0f};
        if (i > 0)
            previous = nodes[i - 1]->Position();
        else if (count > 1)
            previous = nodes[count - 1]->Position();  // closes the loop
        draw.DrawLine(previous, current);
        draw.DrawWireSphere(current, kNodeSphereRadius);
    }
}

}  // namespace racer
