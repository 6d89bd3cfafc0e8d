// Once a race runs, the opponent's driving cycle must not touch the heap: this binary counts
// every operator new and checks a whole driving cycle (seven rays against real obstacles,
// drive, node passing, brakes, steering, the recovery checks) makes none.
#include <gtest/gtest.h>

#include "tests/support/AllocationCount.h"
#include "tests/vehicles/opponents/OpponentTestScene.h"

namespace racer::test {
namespace {

TEST(OpponentAllocation, TheDrivingCycleAllocatesNothing) {
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 20), Vec3(0, 0, 40), Vec3(0, 0, 60), Vec3(0, 0, 300)});
    // Posts along both sides, so the side rays keep hitting something as the car passes.
    for (int i = 0; i < 40; ++i) {
        AddBox(*scene, "PostL" + std::to_string(i), "CircuitBarrier", Vec3(-2.2f, 1, 4.0f * i), Vec3(0.3f, 2, 0.3f));
        AddBox(*scene, "PostR" + std::to_string(i), "Terrain", Vec3(2.2f, 1, 4.0f * i + 2.0f), Vec3(0.3f, 2, 0.3f));
    }
    TestOpponent car = AddOpponent(*scene, &path);
    CarPropEngine& d = *car.driver;
    d.controlsEnabled = true;
    d.maxMotorTorque = 300.0f;
    f.Activate(std::move(scene));
    RunGameSeconds(f, 3.0f);  // under way, past the start's blinking
    ASSERT_GT(d.currentSpeed, 10.0f);

    TakeAllocationCount();
    CountAllocations(true);
    for (int i = 0; i < 50; ++i) {
        d.OnFixedStep();
        d.isBraking = i % 2 == 0;  // both branches of Braking
        d.Braking();
    }
    CountAllocations(false);
    EXPECT_EQ(TakeAllocationCount(), 0);
}

// Driven into a barrier across its path, the car pauses, then reverses, logging a line every
// fixed step, then drives on and hits it again: whole frames of the second round allocate
// nothing (the first made the routines' frames, which are reused).
TEST(OpponentAllocation, WholeFramesOfReversingFromABarrierAllocateNothing) {
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 20), Vec3(0, 0, 40), Vec3(0, 0, 60), Vec3(0, 0, 300)});
    AddBox(*scene, "Barrier", "CircuitBarrier", Vec3(0, 1, 45), Vec3(30, 2, 1));
    TestOpponent car = AddOpponent(*scene, &path);
    CarPropEngine& d = *car.driver;
    d.controlsEnabled = true;
    d.maxMotorTorque = 300.0f;
    f.Activate(std::move(scene));
    auto runUntil = [&](bool collided) {
        for (int i = 0; i < 20 * 60 && d.hasCollided != collided; ++i) f.engine.RunFrame();
        return d.hasCollided == collided;
    };
    ASSERT_TRUE(runUntil(true)) << "the car never reached the barrier";
    ASSERT_TRUE(runUntil(false)) << "the car never ended its reverse drive";
    ASSERT_TRUE(runUntil(true)) << "the car never came back to the barrier";
    ASSERT_EQ(CountLines(f.log, "Contra la barrera"), 2);
    f.log.EndCapture();  // the test's copy of the lines is the only thing that would allocate

    bool reversed = false;
    TakeAllocationCount();
    for (int i = 0; i < 4 * 60; ++i) {
        CountAllocations(true);
        f.engine.RunFrame();
        CountAllocations(false);
        reversed = reversed || d.isDrivingBackwards;
    }
    EXPECT_EQ(TakeAllocationCount(), 0);
    EXPECT_TRUE(reversed) << "the car never reversed while counted";
}

}  // namespace
}  // namespace racer::test
