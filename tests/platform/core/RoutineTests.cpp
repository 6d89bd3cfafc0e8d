// Stopping routines and the waits other than time: which routine ends, when each wait resumes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

// Routines are started on it from the tests; it has no hooks of its own.
struct Host final : Component {};

Routine TickEachFrame(int& ticks) {
    for (;;) {
        co_await NextFrame();
        ++ticks;
    }
}

// A running scene with one object, one frame per fixed step.
struct RoutineScene {
    EngineFixture f;
    Scene* scene = nullptr;
    SceneObject* object = nullptr;
    explicit RoutineScene(float frameSeconds = 0.02f) {
        f.clock.SetFrameSeconds(frameSeconds);
        auto s = f.NewScene();
        object = &s->CreateObject("O");
        scene = &f.Activate(std::move(s));
    }
    Host& AddHost() { return object->AddComponent<Host>(); }
    std::size_t Count() { return scene->Routines().Count(); }
};

TEST(RoutineStop, StopRoutineEndsOnlyTheRoutineItNames) {
    RoutineScene t;
    Host& h = t.AddHost();
    int a = 0, b = 0;
    const RoutineId ia = h.StartRoutine(TickEachFrame(a));
    const RoutineId ib = h.StartRoutine(TickEachFrame(b));
    ASSERT_NE(ia, 0u);
    ASSERT_NE(ib, 0u);
    ASSERT_NE(ia, ib);
    t.f.engine.RunFrames(3);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);

    h.StopRoutine(ia);
    EXPECT_EQ(t.Count(), 1u);
    t.f.engine.RunFrames(3);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 6);

    // Stopping it again, an id of nothing or 0 (a routine that ended at once) changes nothing.
    h.StopRoutine(ia);
    h.StopRoutine(0);
    h.StopRoutine(ib + 100);
    t.f.engine.RunFrame();
    EXPECT_EQ(b, 7);
    EXPECT_EQ(t.Count(), 1u);
}

TEST(RoutineStop, StopAllRoutinesEndsTheComponentsOwnAndNoOthers) {
    RoutineScene t;
    Host& first = t.AddHost();
    Host& second = t.AddHost();  // on the same object
    int a = 0, b = 0, c = 0;
    first.StartRoutine(TickEachFrame(a));
    first.StartRoutine(TickEachFrame(b));
    second.StartRoutine(TickEachFrame(c));
    t.f.engine.RunFrames(2);
    first.StopAllRoutines();
    EXPECT_EQ(t.Count(), 1u);
    t.f.engine.RunFrames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 4);
}

// Stops itself from inside its own body, then waits: it must not run past that wait.
struct SelfStopper final : Component {
    bool stopAll = false;
    RoutineId id = 0;
    int before = 0;
    int after = 0;
    Routine Run() {
        co_await NextFrame();
        ++before;
        if (stopAll) StopAllRoutines();
        else StopRoutine(id);
        co_await NextFrame();
        ++after;
        co_await NextFrame();
        ++after;
    }
};

class RoutineStopsItself : public ::testing::TestWithParam<bool> {};

TEST_P(RoutineStopsItself, AndDoesNotResumeAfterItsNextWait) {
    RoutineScene t;
    auto& s = t.object->AddComponent<SelfStopper>();
    s.stopAll = GetParam();
    s.id = s.StartRoutine(s.Run());
    ASSERT_NE(s.id, 0u);
    t.f.engine.RunFrame();
    EXPECT_EQ(s.before, 1);
    EXPECT_EQ(t.Count(), 0u);  // freed once it suspended, in the pass that stopped it
    t.f.engine.RunFrames(4);
    EXPECT_EQ(s.after, 0);
}

INSTANTIATE_TEST_SUITE_P(ByIdOrAll, RoutineStopsItself, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StopAllRoutines" : "StopRoutine"; });

// One routine stops another that is due in the same pass: the other must not run in it.
struct Stopper final : Component {
    RoutineId victim = 0;
    Routine Run() {
        co_await NextFrame();
        StopRoutine(victim);
    }
};

TEST(RoutineStop, ARoutineStoppedByAnEarlierOneInTheSamePassDoesNotRun) {
    RoutineScene t;
    auto& stopper = t.object->AddComponent<Stopper>();
    Host& h = t.AddHost();
    int ticks = 0;
    stopper.StartRoutine(stopper.Run());
    stopper.victim = h.StartRoutine(TickEachFrame(ticks));  // started after: later in the pass
    t.f.engine.RunFrames(3);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(t.Count(), 0u);
}

TEST(RoutineStop, DisablingTheComponentKeepsItsRoutinesHidingTheObjectOrEndingTheSceneEndsThem) {
    RoutineScene t;
    Host& h = t.AddHost();
    int ticks = 0;
    h.StartRoutine(TickEachFrame(ticks));
    t.f.engine.RunFrames(2);
    h.SetEnabled(false);
    t.f.engine.RunFrames(2);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(t.Count(), 1u);

    h.SetEnabled(true);
    t.object->SetActive(false);
    EXPECT_EQ(t.Count(), 0u);
    t.f.engine.RunFrames(2);
    EXPECT_EQ(ticks, 4);

    // A hidden object's component starts none; shown again, new ones run until the scene ends.
    EXPECT_EQ(h.StartRoutine(TickEachFrame(ticks)), 0u);
    t.object->SetActive(true);
    h.StartRoutine(TickEachFrame(ticks));
    t.f.engine.RunFrame();
    EXPECT_EQ(ticks, 5);
    t.scene->End();
    EXPECT_EQ(t.Count(), 0u);
}

// ---- waits other than seconds ----

struct Operation final : PendingOperation {
    bool done = false;
    bool IsDone() const override { return done; }
};

Routine RecordFrameAfter(RoutineWait wait, const Time& time, std::vector<long>& resumedIn) {
    co_await std::move(wait);
    resumedIn.push_back(time.FrameCount());
}

TEST(RoutineWaits, WaitForResumesInTheFirstFrameThatFindsTheOperationDone) {
    RoutineScene t;
    Host& h = t.AddHost();
    auto op = std::make_shared<Operation>();
    std::vector<long> resumed;
    h.StartRoutine(RecordFrameAfter(WaitFor(op), t.f.engine.Time(), resumed));
    t.f.engine.RunFrames(3);
    EXPECT_TRUE(resumed.empty());
    op->done = true;
    t.f.engine.RunFrame();
    EXPECT_EQ(resumed, (std::vector<long>{4}));
    EXPECT_EQ(t.Count(), 0u);
}

// Starts its routines from its frame hook, before that frame's routine pass.
struct StartsInItsFrame final : Component {
    long inFrame = 3;
    std::vector<long>* resumed = nullptr;
    void OnFrame() override {
        if (Time().FrameCount() != inFrame) return;
        auto op = std::make_shared<Operation>();
        op->done = true;
        StartRoutine(RecordFrameAfter(WaitFor(op), Time(), *resumed));
        StartRoutine(RecordFrameAfter(WaitFor(nullptr), Time(), *resumed));
        StartRoutine(RecordFrameAfter(WaitUntil([] { return true; }), Time(), *resumed));
    }
};

TEST(RoutineWaits, WaitsForWhatAlreadyHoldsStillResumeNoEarlierThanTheNextFrame) {
    RoutineScene t;
    std::vector<long> resumed;
    t.object->AddComponent<StartsInItsFrame>().resumed = &resumed;
    t.f.engine.RunFrames(3);
    EXPECT_TRUE(resumed.empty());
    t.f.engine.RunFrame();
    EXPECT_EQ(resumed, (std::vector<long>{4, 4, 4}));
}

TEST(RoutineWaits, WaitUntilTestsOncePerFrameFromTheNextFrameAndResumesWhenItHolds) {
    RoutineScene t(0.06f);  // three fixed steps per frame: the test runs per frame, not per step
    Host& h = t.AddHost();
    int tests = 0;
    bool open = false;
    std::vector<long> resumed;
    h.StartRoutine(RecordFrameAfter(WaitUntil([&] { ++tests; return open; }), t.f.engine.Time(), resumed));
    EXPECT_EQ(tests, 0);
    t.f.engine.RunFrames(4);
    EXPECT_EQ(tests, 4);
    EXPECT_TRUE(resumed.empty());
    open = true;
    t.f.engine.RunFrames(3);
    EXPECT_EQ(tests, 5);  // not tested again once it resumed
    EXPECT_EQ(resumed, (std::vector<long>{5}));
}

Routine TickEachFixedStep(int& ticks) {
    for (;;) {
        co_await NextFixedStep();
        ++ticks;
    }
}

TEST(RoutineWaits, NextFixedStepResumesOncePerFixedStepAndNotWhilePaused) {
    RoutineScene t(0.06f);
    Host& h = t.AddHost();
    int ticks = 0;
    h.StartRoutine(TickEachFixedStep(ticks));
    t.f.engine.RunFrames(2);
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(t.f.engine.Time().FixedStepCount(), 6);
    t.f.engine.MutableTime().SetTimeScale(0.0f);
    t.f.engine.RunFrames(5);
    EXPECT_EQ(ticks, 6);
}

TEST(RoutineWaits, EndOfFrameResumesInTheSameFrameAfterDrawing) {
    RoutineScene t;
    Host& h = t.AddHost();
    std::vector<std::string> order;
    t.f.engine.SetFrameRenderer([&](Scene&) { order.push_back("draw " + std::to_string(t.f.engine.Time().FrameCount())); });
    t.f.engine.RunFrame();
    struct Body {
        static Routine Run(std::vector<std::string>& order, const Time& time) {
            co_await EndOfFrame();
            order.push_back("end " + std::to_string(time.FrameCount()));
            co_await EndOfFrame();
            order.push_back("end " + std::to_string(time.FrameCount()));
        }
    };
    h.StartRoutine(Body::Run(order, t.f.engine.Time()));
    t.f.engine.RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"draw 1", "draw 2", "end 2", "draw 3", "end 3"}));
}

}  // namespace
}  // namespace racer
