/*
 * Works out from triangle order alone which centre-line segment each triangle of a circuit's
 * meshes belongs to, and hands the road and run-off colliders with those tables to the physics
 * world. OnStart computes no tables itself, so `stretches` must be filled, from the layout the
 * colliders were built from, before it runs.
 */
#include "race/circuits/CircuitRibbon.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/circuits/CircuitLayout.h"

namespace racer {

CircuitStretches StretchesOf(const CircuitLayout& layout) {
    // Each follows the generator's order: the road's and the run-off's four triangles per
    // sample, the sheet's two per sample, one sheet after the other.
    CircuitStretches s;
    s.count = static_cast<int>(layout.centreLine.size());
    const auto perSample = [&](const CircuitMesh& mesh, int trianglesPerSample, std::vector<int>& out) {
        const int triangles = static_cast<int>(mesh.indices.size() / 3);
        const int layer = trianglesPerSample * s.count;
        out.resize(static_cast<std::size_t>(triangles));
        // The modulo folds stacked layers onto the same loop: with 100 samples a sheet layer is
        // 200 triangles, so triangle 203 gives 3 / 2 = stretch 1. Without samples the layer is 0,
        // and the test avoids a modulo by zero.
        for (int t = 0; t < triangles; ++t) out[t] = layer > 0 ? (t % layer) / trianglesPerSample : 0;
    };
    perSample(layout.road, 4, s.road);
    perSample(layout.runOffGround, 4, s.runOff);
    perSample(layout.circuitSheet, 2, s.sheet);
    return s;
}

void CircuitRibbon::OnStart() {
    PhysicsWorld& world = Scene().System<PhysicsSystem>().World();
    RibbonSettings settings;
    settings.stretchCount = stretches.count;
    const auto add = [&](const char* child, const std::vector<int>& stretchOfTriangle) {
        const SceneObject* object = Object().Find(child);
        const MeshCollider* collider = object ? object->GetComponent<MeshCollider>() : nullptr;
        // A missing child or collider skips just that mesh, so the other can still register.
        if (!collider || !collider->Handle()) return;
        settings.meshes.push_back({collider->Handle(), stretchOfTriangle});
    };
    add("RoadSurface", stretches.road);
    add("RunOff", stretches.runOff);
    if (!settings.meshes.empty()) ribbon = world.AddRibbon(settings);
}

}  // namespace racer
