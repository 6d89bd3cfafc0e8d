// PhysicsWorld: one fixed step, in the order PhysicsWorld.h gives.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/DynamicsWorld.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    // Meshes' trees and grids still being made, static objects and leaves still being added,
    // are needed from here on.
    FinishSetup();
    stepped = true;
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count();
    };
    const auto Now = [this] { return timeSteps ? Clock::now() : Clock::time_point{}; };
    const auto t0 = Now();

    // Wheels: every body's velocity as it will be after this step's outside forces (gravity and
    // what the game added), so the tyres hold a car at rest instead of letting it creep.
    for (auto& b : bodies) {
        b->groundedWheels = 0;
        if (b->wheels.empty()) continue;
        btRigidBody& rb = *b->body;
        btVector3 v = rb.getLinearVelocity() + rb.getTotalForce() * (rb.getInvMass() * dt);
        if (b->useGravity) v += ToBt(gravity) * dt;
        const btVector3 w = rb.getAngularVelocity() + (rb.getInvInertiaTensorWorld() * rb.getTotalTorque()) * dt;
        b->predictedVelocity = ToGlm(v);
        b->predictedAngularVelocity = ToGlm(w);
    }
    // Leaves inserted one by one (a ring of barriers round a road) make a poor tree for short
    // rays; a top-down rebuild once after set-up keeps the suspension and sensor rays cheap.
    staticSolids->RebuildIfWorn();
    staticMeshes->RebuildIfWorn();
    staticTriggers->RebuildIfWorn();
    // Bullet's broadphase keeps static proxies in a tree of their own, inserted one by one as
    // they settle there (two steps after they were added): a poor tree that every moving body
    // walks whenever it leaves its box. Rebuilt once top-down after they settled.
    if (broadphaseSettling > 0 && --broadphaseSettling == 0)
        broadphase->m_sets[1].optimizeTopDown(ColliderTree::kBottomUpBelow);
    for (auto& w : wheels) w->CastSuspension(dt);
    for (auto& w : wheels) w->ApplyForces(dt);
    const auto t1 = Now();

    FindTriggerPairs();
    const auto t2 = Now();

    dynamics->stepSimulation(dt, 0, dt);
    const auto t3 = Now();

    for (auto& b : bodies) {
        if (!b->simulated) continue;
        // Ray casts and trigger tests until the next step see the bodies where they are now.
        SyncLeaves(*b);
        if (b->kinematic) continue;
        btRigidBody& rb = *b->body;
        if (b->drag > 0.0f) rb.setLinearVelocity(rb.getLinearVelocity() * std::max(0.0f, 1.0f - b->drag * dt));
        if (b->angularDrag > 0.0f)
            rb.setAngularVelocity(rb.getAngularVelocity() * std::max(0.0f, 1.0f - b->angularDrag * dt));
    }
    moving->Tidy();
    UpdateContacts();
    const auto t4 = Now();
    if (!timeSteps) return;
    timings.wheels = micros(t0, t1);
    timings.triggers = micros(t1, t2);
    timings.simulation = micros(t2, t3);
    timings.contacts = micros(t3, t4);
}

}  // namespace racer
