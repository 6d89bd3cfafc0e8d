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

}  // namespace
}  // namespace racer::test
