// Scripted input as acceptance runs use it: what print says, presses that cannot land, keys,
// and a waitscene that lets the scene start before the next command.
#include <gtest/gtest.h>

#include "app/ScriptRunner.h"
#include "platform/ui/Widgets.h"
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
        if (i == 0) EXPECT_FALSE(f.log.Contains("print Canvas/Credits")) << "waitscene lets the scene start first";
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

}  // namespace
}  // namespace racer
