// A scene's system made ahead on the engine's set-up crew: the scene takes that very system when
// it is first asked for, made once, on another thread, and never waits on it more than it must.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

std::atomic<int> made{0};

struct SlowSystem final : SceneSystem {
    explicit SlowSystem(Scene& s) : scene(&s), madeOn(std::this_thread::get_id()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++made;
    }
    Scene* scene;
    std::thread::id madeOn;
};

struct FailingSystem final : SceneSystem {
    explicit FailingSystem(Scene&) { throw std::runtime_error("no memory for the pools"); }
};

TEST(PreparedSystem, TheSceneTakesTheSystemMadeAheadAndMakesItOnce) {
    EngineFixture f;
    f.engine.Crew().Warm();
    auto scene = f.NewScene();
    made = 0;
    scene->PrepareSystem<SlowSystem>();
    scene->PrepareSystem<SlowSystem>();  // already on its way: nothing more
    EXPECT_EQ(scene->FindSystem<SlowSystem>(), nullptr);  // not the scene's until asked for
    // Made meanwhile on a hand of the crew (or, with none, when asked for below).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SetupCrew::HandsHere() > 0 && made.load() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SlowSystem& s = scene->System<SlowSystem>();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(s.scene, scene.get());
    if (SetupCrew::HandsHere() > 0) {
        EXPECT_NE(s.madeOn, std::this_thread::get_id());
    }
    EXPECT_EQ(&scene->System<SlowSystem>(), &s);
    EXPECT_EQ(scene->FindSystem<SlowSystem>(), &s);
    scene->PrepareSystem<SlowSystem>();  // exists: nothing
    EXPECT_EQ(made.load(), 1);
}

TEST(PreparedSystem, ASceneGoingAwayWaitsForASystemStillBeingMade) {
    EngineFixture f;
    made = 0;
    {
        auto scene = f.NewScene();
        scene->PrepareSystem<SlowSystem>();
    }  // never asked for: made all the same, then dropped with the scene
    EXPECT_EQ(made.load(), 1);
}

TEST(PreparedSystem, AFailureToMakeItComesOutWhereItIsAskedFor) {
    EngineFixture f;
    auto scene = f.NewScene();
    scene->PrepareSystem<FailingSystem>();
    EXPECT_THROW(scene->System<FailingSystem>(), std::runtime_error);
}

}  // namespace
}  // namespace racer
