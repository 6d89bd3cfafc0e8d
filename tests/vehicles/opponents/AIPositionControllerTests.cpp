// An opponent's lap counter: one lap each time its driver's target becomes node 1, re-armed once
// the target is node 2.
#include <gtest/gtest.h>

#include "tests/vehicles/opponents/OpponentTestScene.h"
#include "vehicles/AIPositionController.h"

namespace racer::test {
namespace {

struct LapFixture {
    EngineFixture f;
    TestOpponent car;
    AIPositionController* laps = nullptr;

    LapFixture() {
        auto scene = f.NewScene();
        SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 50), Vec3(50, 0.42f, 50), Vec3(50, 0.42f, 0),
                                            Vec3(25, 0.42f, -30)});
        car = AddOpponent(*scene, &path, {.hovering = true});
        laps = &car.object->AddComponent<AIPositionController>();
        f.Activate(std::move(scene));
        f.engine.RunFrames(1);
    }
    void DriveTo(int node, int frames = 3) {
        car.driver->currentNode = node;
        f.engine.RunFrames(frames);
    }
};

TEST(AIPositionController, CountsALapOncePerPassOfNodeZero) {
    LapFixture t;
    EXPECT_EQ(t.laps->carControl, t.car.driver);
    EXPECT_EQ(t.laps->currentAILap, 0);

    t.DriveTo(1, 20);  // many frames on node 1: still one lap
    EXPECT_EQ(t.laps->currentAILap, 1);
    t.DriveTo(2);
    t.DriveTo(3);
    t.DriveTo(0);
    EXPECT_EQ(t.laps->currentAILap, 1);
    t.DriveTo(1);
    EXPECT_EQ(t.laps->currentAILap, 2);
    // Back to 1 without reaching 2 (a respawn just after the line): the latch holds.
    t.DriveTo(0);
    t.DriveTo(1);
    EXPECT_EQ(t.laps->currentAILap, 2);
}

TEST(AIPositionController, ARespawnBackToNodeOneCountsOneMoreLap) {
    // Saved just after the start line (target node 1), then on to node 2; a slow car's respawn
    // at that point sets the target back to 1.
    LapFixture t;
    CarPropEngine& d = *t.car.driver;
    t.f.engine.RunFor(10.5f);  // the start's blinking and arming are over
    t.DriveTo(1);
    d.SavePosition();
    t.DriveTo(2);
    ASSERT_EQ(t.laps->currentAILap, 1);

    d.currentSpeed = 0.0f;
    d.awaitingRespawn = true;
    d.StartRoutine(d.BeginRespawn());
    t.f.engine.RunFor(4.2f);
    ASSERT_TRUE(t.f.log.Contains("respawned! at"));
    EXPECT_EQ(d.currentNode, 1);
    EXPECT_EQ(t.laps->currentAILap, 2);
}

}  // namespace
}  // namespace racer::test
