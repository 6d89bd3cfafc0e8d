// Once a race runs, the player car's steps allocate nothing: Move, the user control, the wheel
// effects and the autopilot only reuse what they sized at start.
#include <gtest/gtest.h>

#include "tests/support/AllocationCount.h"
#include "tests/vehicles/CarTestScene.h"
#include "vehicles/Autopilot.h"

namespace racer::test {
namespace {

TEST(NoAllocation, DrivingStepsOfThePlayerCarAllocateNothing) {
    EngineFixture f;
    auto owned = f.NewScene();
    Scene& scene = *owned;
    AddGround(scene);
    SceneObject& path = scene.CreateObject("PlayerPath");
    path.SetTag("PlayerPath");
    // A wide zig-zag so the car steers, brakes and skids.
    for (int i = 0; i < 40; ++i)
        scene.CreateObject("N" + std::to_string(i), &path)
            .SetLocalPosition(Vec3((i % 2) * 6.0f - 3.0f + (i >= 20 ? 30.0f : 0.0f), 0.0f, i < 20 ? i * 15.0f : (39 - i) * 15.0f));
    TestCar car = AddCar(scene);
    car.controller->m_SlipLimit = 0.05f;  // skid often: smoke, trails and the skid sound run
    Autopilot& pilot = scene.CreateObject("Autopilot").AddComponent<Autopilot>();
    f.Activate(std::move(owned));
    car.controller->controlsEnabled = true;
    RunSeconds(f, 3.0f);  // warm up: the input axes and the effects pool exist by now
    ASSERT_GT(pilot.Progress(), 5.0f);

    TakeAllocationCount();
    for (int i = 0; i < 300; ++i) {
        CountAllocations(true);
        car.user->OnFixedStep();
        pilot.OnFixedStep();
        car.controller->Move(0.5f, 1.0f, 1.0f, 0.0f);
        car.controller->Move(-1.0f, 0.0f, -1.0f, 1.0f);
        for (WheelEffects* e : car.effects) e->EmitTyreSmoke();
        CountAllocations(false);
        f.engine.RunFrame();
    }
    EXPECT_EQ(TakeAllocationCount(), 0);
}

}  // namespace
}  // namespace racer::test
