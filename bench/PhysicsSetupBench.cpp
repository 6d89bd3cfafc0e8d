// Setting up a shipped circuit's colliders in a bare physics world: its road, run-off and
// trigger sheet (the meshes) and its barriers, as the circuit builder makes them. Two figures a
// circuit, each with the big meshes' Bullet trees and grids made on set-up threads (threads:1)
// or at once (threads:0):
//   - MainThread: what the world's thread spends making the colliders, the part a race's
//     start-up waits for while the rest of its scene is still to be set up;
//   - Ready: that and the wait for the set-up work (FinishSetup), as a first step would.
// Run: bench_PhysicsSetupBench [--benchmark_filter=MainThread]
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/circuits/CircuitLayout.h"

namespace racer {
namespace {

void MakeColliders(PhysicsWorld& world, const CircuitLayout& layout) {
    auto mesh = [&world](const CircuitMesh& m, bool trigger) {
        ColliderSettings s;
        s.shape = ColliderShape::Mesh;
        for (const CircuitVertex& v : m.vertices) s.vertices.push_back(v.position);
        s.indices = m.indices;
        s.isTrigger = trigger;
        world.CreateCollider(s);
    };
    auto box = [&world](const OrientedBox& b) {
        ColliderSettings s;
        s.size = b.halfExtents * 2.0f;
        s.position = b.centre;
        s.rotation = b.rotation;
        world.CreateCollider(s);
    };
    mesh(layout.road, false);
    box(layout.terrain);
    mesh(layout.runOffGround, false);
    for (const OrientedBox& b : layout.barriers) box(b);
    mesh(layout.circuitSheet, true);
}

void Setup(benchmark::State& state, bool wait) {
    Logger log;
    log.SetEchoToStderr(false);
    const std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, static_cast<int>(state.range(0)), log);
    if (!layout) {
        state.SkipWithError("circuit not found");
        return;
    }
    for (auto _ : state) {
        auto world = std::make_unique<PhysicsWorld>(log);
        world->setupThreads = state.range(1) != 0;
        MakeColliders(*world, *layout);
        if (wait) world->FinishSetup();
        state.PauseTiming();
        world.reset();  // joins what is left
        state.ResumeTiming();
    }
}

void BM_MainThread(benchmark::State& state) { Setup(state, false); }
void BM_Ready(benchmark::State& state) { Setup(state, true); }

BENCHMARK(BM_MainThread)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"circuit", "threads"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ready)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"circuit", "threads"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
