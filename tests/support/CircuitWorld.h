#pragma once
// A circuit's solid ground and barriers in a bare physics world, as the builder makes them,
// with its road and run-off registered as the circuit's ribbon: for the ribbon's tests and its
// benchmark, which cast the same rays both ways.
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/circuits/CircuitLayout.h"
#include "race/circuits/CircuitRibbon.h"

namespace racer::test {

struct CircuitWorld {
    Logger log;
    PhysicsWorld world{log};
    WorldCollider* road = nullptr;
    WorldCollider* runOff = nullptr;
    const RayRibbon* ribbon = nullptr;

    explicit CircuitWorld(const CircuitLayout& layout) {
        log.SetEchoToStderr(false);
        auto mesh = [this](const CircuitMesh& m) {
            ColliderSettings s;
            s.shape = ColliderShape::Mesh;
            for (const CircuitVertex& v : m.vertices) s.vertices.push_back(v.position);
            s.indices = m.indices;
            return world.CreateCollider(s);
        };
        auto box = [this](const OrientedBox& b) {
            ColliderSettings s;
            s.size = b.halfExtents * 2.0f;
            s.position = b.centre;
            s.rotation = b.rotation;
            world.CreateCollider(s);
        };
        road = mesh(layout.road);
        box(layout.terrain);
        runOff = mesh(layout.runOffGround);
        for (const OrientedBox& b : layout.barriers) box(b);
        const CircuitStretches stretches = StretchesOf(layout);
        RibbonSettings settings;
        settings.stretchCount = stretches.count;
        settings.meshes.push_back({road, stretches.road});
        settings.meshes.push_back({runOff, stretches.runOff});
        ribbon = world.AddRibbon(settings);
    }
};

}  // namespace racer::test
