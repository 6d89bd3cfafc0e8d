// The opponent's sensor rays in debug drawing (see CarPropEngine.h).
#include "vehicles/CarPropEngine.h"

namespace racer {

namespace {

constexpr Vec4 kRayHitColour{1.0f, 0.15f, 0.1f, 1.0f};
constexpr Vec4 kRayMissColour{0.2f, 1.0f, 0.3f, 1.0f};

}  // namespace

void CarPropEngine::DrawDebug(DebugDraw& draw) {
    // The rays layer may have just been switched on: nothing recorded yet until the next step.
    if (!drawingRays) return;
    for (int i = 0; i < drawnRayCount; ++i) {
        const DrawnRay& ray = drawnRays[i];
        draw.SetColor(ray.hit ? kRayHitColour : kRayMissColour);
        draw.DrawLine(ray.from, ray.to);
    }
}

}  // namespace racer
