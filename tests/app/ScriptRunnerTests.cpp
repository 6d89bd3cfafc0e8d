// Scripted input as acceptance runs use it: what print says, presses that cannot land, keys,
// a waitscene that lets the scene start before the next command, how waitlog meets log lines,
// axis names, and that a long run's log lines are matched as they arrive rather than kept.
#include <gtest/gtest.h>

#include "app/ScriptRunner.h"
#include "platform/input/InputNames.h"
#include "platform/ui/Widgets.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

struct Counter final : Component {
    int starts = 0;
    void OnStart() override { ++starts; }
};

TEST(ScriptRunner, MalformedLinesAreRefusedWithTheirLine) {
    test::EngineFixture f;
    for (const char* bad : {"key Sideways\n", "print\n", "press\n", "wait -1\n", "jump 3\n"}) {
        f.log.ClearCapture();
        EXPECT_FALSE(ScriptRunner::Parse(std::string("wait 0\n") + bad, "s.txt", f.log)) << bad;
        EXPECT_TRUE(f.log.Contains("s.txt: line 2")) << bad;
    }
}

TEST(ScriptRunner, PrintSaysWhatTheScreenShowsAndPressesNeverReachWidgetsThatTakeNoInput) {
    test::EngineFixture f;
    auto s = f.NewScene("MainMenu");
    SceneObject& canvas = s->CreateObject("Canvas");
    s->CreateObject("Credits", &canvas).AddComponent<Label>().text = "5000 cr";
    Label& hidden = s->CreateObject("Hidden", &canvas).AddComponent<Label>();
    hidden.text = "x";
    hidden.Object().SetActive(false);
    int clicks = 0;
    Button& locked = s->CreateObject("Buy", &canvas).AddComponent<Button>();
    locked.text = "Buy";
    locked.interactable = false;
    locked.onClickCode = [&clicks] { ++clicks; };
    Button& gone = s->CreateObject("Gone", &canvas).AddComponent<Button>();
    gone.onClickCode = [&clicks] { ++clicks; };
    gone.Object().SetActive(false);
    Counter& counter = s->CreateObject("Counter").AddComponent<Counter>();
    f.Activate(std::move(s));

    auto script = ScriptRunner::Parse(
        "waitscene MainMenu\nprint Canvas/Credits\nprint Canvas/Hidden\nprint Canvas/Nope\nprint Canvas/Buy\n"
        "press Canvas/Buy\npress Canvas/Gone\nkey Enter\nkey Down\nkey Enter\n",
        "s.txt", f.log);
    ASSERT_TRUE(script);
    script->Attach(f.log);
    // As the run loop does: a frame, then the script.
    for (int i = 0; i < 3 && !script->Done(); ++i) {
        f.engine.RunFrame();
        if (i == 0) {
            EXPECT_FALSE(f.log.Contains("print Canvas/Credits")) << "waitscene lets the scene start first";
        }
        script->Step(f.engine);
    }
    EXPECT_TRUE(script->Done());
    EXPECT_EQ(counter.starts, 1);
    EXPECT_TRUE(f.log.Contains("print Canvas/Credits: \"5000 cr\""));
    EXPECT_TRUE(f.log.Contains("print Canvas/Hidden: \"x\" (hidden)"));
    EXPECT_TRUE(f.log.Contains("print Canvas/Nope: (no object)"));
    EXPECT_TRUE(f.log.Contains("print Canvas/Buy: button \"Buy\" (not taking input)"));
    EXPECT_TRUE(f.log.Contains("Canvas/Buy is hidden or not taking input; the press does nothing"));
    EXPECT_TRUE(f.log.Contains("Canvas/Gone is hidden or not taking input"));
    EXPECT_TRUE(f.log.Contains("key Down: focus on nothing")) << "no widget takes input here";
    EXPECT_EQ(clicks, 0);
    f.engine.Log().SetListener(nullptr);
}

using test::EngineFixture;

ScriptRunner Load(EngineFixture& f, const std::string& text) {
    auto r = ScriptRunner::Parse(text, "test.txt", f.log);
    EXPECT_TRUE(r) << text;
    return std::move(*r);
}

TEST(ScriptRunner, EachWaitlogIsMetByALineAfterTheOneThatMetThePreviousOne) {
    EngineFixture f;
    f.Activate(f.NewScene());
    ScriptRunner script = Load(f, "waitlog GO\nwaitlog GO\naxis Vertical 1\nwaitlog lap\naxis Vertical -1\n");
    script.Attach(f.log);

    // A line before the script reached its waitlog still counts; one line meets one waitlog only.
    f.log.Info("ready... GO!");
    script.Step(f.engine);
    EXPECT_TRUE(script.WaitingForEvent());
    EXPECT_EQ(script.Pending(), "line 2: waitlog GO");
    EXPECT_FLOAT_EQ(f.engine.Input().GetAxis(kVerticalAxis), 0.0f);

    // Lines for later waitlogs that come first are not held back for them.
    f.log.Info("lap 1");
    f.log.Info("GO again");
    script.Step(f.engine);
    EXPECT_FLOAT_EQ(f.engine.Input().GetAxis(kVerticalAxis), 1.0f);
    EXPECT_TRUE(script.WaitingForEvent());
    f.log.Info("lap 2");
    script.Step(f.engine);
    EXPECT_FLOAT_EQ(f.engine.Input().GetAxis(kVerticalAxis), -1.0f);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.WaitingForEvent());
    f.log.SetListener(nullptr);
}

TEST(ScriptRunner, KeepsNoneOfTheLinesItSees) {
    EngineFixture f;
    f.log.EndCapture();
    f.Activate(f.NewScene());
    ScriptRunner script = Load(f, "waitlog the end\n");
    script.Attach(f.log);
    // A long race logs thousands of lines; none of them may grow the runner.
    test::CountAllocations(true);
    for (int i = 0; i < 5000; ++i) f.log.Info("Vamos allá, marcha atrás");
    test::CountAllocations(false);
    EXPECT_EQ(test::TakeAllocationCount(), 0);
    f.log.Info("the end");
    script.Step(f.engine);
    EXPECT_TRUE(script.Done());
    f.log.SetListener(nullptr);
}

TEST(ScriptRunner, AxesAreTheGamesOwnNamesSpacesIncluded) {
    EngineFixture f;
    f.Activate(f.NewScene());
    ScriptRunner script = Load(f, "axis Mouse X 0.5\naxis Horizontal -1\n");
    script.Step(f.engine);
    EXPECT_FLOAT_EQ(f.engine.Input().GetAxis(kMouseXAxis), 0.5f);
    EXPECT_FLOAT_EQ(f.engine.Input().GetAxis(kHorizontalAxis), -1.0f);

    for (const char* bad : {"axis Nope 1\n", "axis horizontal 1\n", "axis Vertical\n", "axis Vertical 1x\n",
                            "axis Vertical nan\n"}) {
        f.log.ClearCapture();
        EXPECT_FALSE(ScriptRunner::Parse(bad, "bad.txt", f.log)) << bad;
        EXPECT_TRUE(f.log.Contains("bad.txt: line 1: ")) << bad;
    }
}

}  // namespace
}  // namespace racer
