/*
 * Checks how the engine turns clock time into fixed steps, frames and routine wake-ups. Tests
 * build a scene from small counting or recording components, hand it to Activate, and run frames
 * by hand, mostly with a chosen frame length. Component references are taken before the scene is
 * moved into Activate and read afterwards, so objects must keep their addresses through that move.
 * The time scale is set before the frames it should affect.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::EngineFixture;

struct StepCounter final : Component {
    int fixedSteps = 0;
    int frames = 0;
    void OnFixedStep() override { ++fixedSteps; }
    void OnFrame() override { ++frames; }
};

// Expected steps are frames * frameSeconds * timeScale / 0.02, unless a frame owes more steps than
// the cap allows. Example: 100 * 0.02 * 1.75 is 3.5 s of game time, and 3.5 / 0.02 gives 175.
struct StepCase {
    float timeScale;
    float frameSeconds;
    int frames;
    int expectedFixedSteps;
};

class FixedStepsPerFrame : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepsPerFrame, FollowTheGameTimeTheFramesAdvance) {
    const StepCase c = GetParam();
    EngineFixture f;
    f.clock.SetFrameSeconds(c.frameSeconds);
    auto scene = f.NewScene();
    auto& counter = scene->CreateObject("C").AddComponent<StepCounter>();
    f.Activate(std::move(scene));
    f.engine.MutableTime().SetTimeScale(c.timeScale);
    f.engine.RunFrames(c.frames);
    EXPECT_EQ(counter.frames, c.frames);
    EXPECT_EQ(counter.fixedSteps, c.expectedFixedSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedStepsPerFrame,
    ::testing::Values(
        StepCase{1.0f, 0.02f, 50, 50},        // one step per 0.02 s frame
        StepCase{1.0f, 1.0f / 60.0f, 60, 50}, // 1 s of game time at 60 fps: 50 steps
        StepCase{1.75f, 0.02f, 100, 175},     // race pace: 3.5 s of game time
        StepCase{0.0f, 0.02f, 100, 0},        // paused: no steps at all
        StepCase{1.0f, 1.0f, 3, 3 * Engine::kMaxFixedStepsPerFrame}));  // long frames: catch-up cap

TEST(FrameLoop, RealDurationOfAFixedStepIsLengthOverScale) {
    EngineFixture f;
    f.engine.MutableTime().SetTimeScale(1.75f);
    EXPECT_NEAR(f.engine.Time().FixedRealDelta(), 0.02f / 1.75f, 1e-7f);
    // Length over scale has no finite value at scale 0, so a pause is expected to give exactly 0.
    f.engine.MutableTime().SetTimeScale(0.0f);
    EXPECT_EQ(f.engine.Time().FixedRealDelta(), 0.0f);
}

// The mark is real time for both kinds of wait, so their wake-ups can be compared on one scale.
// The marks pointer must be set before the wait ends.
struct Waiter final : Component {
    std::vector<float>* marks = nullptr;
    bool real = false;
    float seconds = 1.0f;
    bool firstPartRan = false;
    void OnStart() override { StartRoutine(Run()); }
    Routine Run() {
        firstPartRan = true;
        if (real) co_await WaitRealSeconds(seconds);
        else co_await WaitSeconds(seconds);
        marks->push_back(Time().RealTime());
    }
};

TEST(Routines, GameTimeWaitsStopDuringAPauseButRealTimeWaitsGoOn) {
    // Declared before the fixture, so destroyed after it: the components hold raw pointers to
    // these vectors.
    std::vector<float> gameMarks, realMarks;
    EngineFixture f;
    f.clock.SetFrameSeconds(0.1f);
    auto scene = f.NewScene();
    auto& g = scene->CreateObject("G").AddComponent<Waiter>();
    g.marks = &gameMarks;
    auto& r = scene->CreateObject("R").AddComponent<Waiter>();
    r.marks = &realMarks;
    r.real = true;
    f.Activate(std::move(scene));
    f.engine.MutableTime().SetTimeScale(0.0f);
    f.engine.RunFrames(20);  // 2 s of real time, paused
    EXPECT_TRUE(gameMarks.empty());
    ASSERT_EQ(realMarks.size(), 1u);
    EXPECT_NEAR(realMarks[0], 1.1f, 1e-4f);  // started in frame 1 at 0.1 s
    // The pause ended at 2.0 s of real time. At scale 2 each 0.1 s frame adds 0.2 s of game time,
    // so the 1 s wait ends after five frames, at 2.5 s.
    f.engine.MutableTime().SetTimeScale(2.0f);
    f.engine.RunFrames(5);  // 1 s of game time passes in 0.5 s of real time
    ASSERT_EQ(gameMarks.size(), 1u);
    EXPECT_NEAR(gameMarks[0], 2.5f, 1e-4f);
}

struct Sequence final : Component {
    std::vector<std::string> steps;
    void OnStart() override { StartRoutine(Run()); }
    Routine Run() {
        steps.push_back("first part");
        co_await NextFixedStep();
        steps.push_back("fixed " + std::to_string(Time().FixedStepCount()));
        co_await NextFrame();
        steps.push_back("frame " + std::to_string(Time().FrameCount()));
        co_await EndOfFrame();
        steps.push_back("end " + std::to_string(Time().FrameCount()));
    }
};

TEST(Routines, FirstPartRunsAtOnceAndEachWaitResumesAtItsPass) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.02f);
    auto scene = f.NewScene();
    auto& s = scene->CreateObject("S").AddComponent<Sequence>();
    f.Activate(std::move(scene));
    f.engine.RunFrame();
    // Start ran before the first fixed step of frame 1 and the routine's first part with it.
    // A wait for the next frame made inside a fixed step resumes in a later frame.
    ASSERT_GE(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0], "first part");
    f.engine.RunFrames(3);
    // With one fixed step per frame, the routine begins in frame 1, wakes at fixed step 2, then in
    // frame 3, and last at the end of that same frame 3.
    EXPECT_EQ(s.steps, (std::vector<std::string>{"first part", "fixed 2", "frame 3", "end 3"}));
}

TEST(Routines, EndWhenTheirObjectIsHiddenWhileTheSameWaitElsewhereResumes) {
    EngineFixture f;
    f.clock.SetFrameSeconds(0.1f);
    std::vector<float> hiddenMarks, shownMarks;
    auto scene = f.NewScene();
    SceneObject& hidden = scene->CreateObject("Hidden");
    auto& h = hidden.AddComponent<Waiter>();
    h.marks = &hiddenMarks;
    auto& s = scene->CreateObject("Shown").AddComponent<Waiter>();
    s.marks = &shownMarks;
    Scene& sc = f.Activate(std::move(scene));
    f.engine.RunFrame();
    EXPECT_TRUE(h.firstPartRan);
    EXPECT_EQ(sc.Routines().Count(), 2u);
    // Hiding ends the waiting routine inside the call: the count drops before another frame runs.
    hidden.SetActive(false);
    EXPECT_EQ(sc.Routines().Count(), 1u);
    f.engine.RunFrames(20);
    EXPECT_TRUE(hiddenMarks.empty());
    EXPECT_EQ(shownMarks.size(), 1u);
    // Shown again, the object does not bring the ended routine back.
    hidden.SetActive(true);
    f.engine.RunFrames(20);
    EXPECT_TRUE(hiddenMarks.empty());
    // Waiter begins its routine only from OnStart, which does not run again when the object is
    // shown.
    EXPECT_EQ(sc.Routines().Count(), 0u);
}

struct SelfHider final : Component {
    bool after = false;
    void OnStart() override { StartRoutine(Run()); }
    Routine Run() {
        co_await NextFrame();
        Object().SetActive(false);  // ends this very routine: it must not run on
        // Still runs, because a coroutine gives up control only at a co_await. The wait after it
        // is never resumed, so the flag stays true; a resumed routine would set it back to false.
        after = true;
        co_await NextFrame();
        after = false;
    }
};

TEST(Routines, ARoutineThatHidesItsOwnObjectEndsAtItsNextWait) {
    EngineFixture f;
    auto scene = f.NewScene();
    auto& h = scene->CreateObject("H").AddComponent<SelfHider>();
    Scene& sc = f.Activate(std::move(scene));
    f.engine.RunFrames(5);
    EXPECT_TRUE(h.after);
    EXPECT_EQ(sc.Routines().Count(), 0u);
}

}  // namespace
}  // namespace racer
