// Whole frames of the race scene as the game ships it allocate nothing once the race runs:
// every component's steps, the physics, the routines, the HUD, and the log lines an opponent
// writes every step while it reverses away from a barrier.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneLoader.h"
#include "platform/store/MemoryStore.h"
#include "race/RaceController.h"
#include "state/SceneTable.h"
#include "tests/support/ShippedRaceScene.h"
#include "tests/support/AllocationCount.h"
#include "vehicles/Autopilot.h"
#include "vehicles/CarPropEngine.h"

namespace racer {
namespace {

struct ShippedRace : test::ShippedRaceScene {
    int reversingLines = 0;  // counted by a listener that allocates nothing

    ShippedRace() {
        log.SetListener([this](std::string_view line) { reversingLines += line == "Vamos allá, marcha atrás"; });
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
};

TEST(ShippedRaceAllocations, NoneInWholeFramesWhileOpponentsRaceAndOneReversesFromABarrier) {
    ShippedRace r;
    ASSERT_TRUE(r.Load());
    Scene& scene = *r.engine.ActiveScene();
    scene.CreateObject("Autopilot").AddComponent<Autopilot>();
    auto* race = scene.Find<RaceController>();
    ASSERT_NE(race, nullptr);
    std::vector<CarPropEngine*> opponents;
    scene.FindAll(opponents);
    ASSERT_FALSE(opponents.empty());
    SceneObject* barrier = scene.FindWithTag("CircuitBarrier");
    ASSERT_NE(barrier, nullptr);

    // Countdown, start and a few seconds of racing: labels, pools and lists reach their size.
    for (int i = 0; i < 60 * 60 && !race->startClock; ++i) r.engine.RunFrame();
    ASSERT_TRUE(race->startClock) << "the player's car never crossed the start line";
    r.RunFrames(4 * 60);

    // One opponent runs into a barrier: it pauses, then reverses, logging every fixed step.
    // The contact starts its reversing routine, which is set-up; from here on only steps run.
    CarPropEngine& stuck = *opponents.front();
    ContactReport touch;
    touch.otherObject = barrier;
    touch.otherCollider = nullptr;
    stuck.Object().SendCollisionBegin(touch);
    ASSERT_TRUE(stuck.hasCollided);
    r.RunFrames(2);
    r.reversingLines = 0;

    test::TakeAllocationCount();
    test::CountAllocations(true);
    r.RunFrames(5 * 60);  // the pause, 2.2 s of game time reversing, and driving on again
    test::CountAllocations(false);
    EXPECT_EQ(test::TakeAllocationCount(), 0);
    EXPECT_GT(r.reversingLines, 30) << "the opponent never reversed while counted";
    EXPECT_FALSE(race->raceCompleted);
}

}  // namespace
}  // namespace racer
