// Keyboard and gamepad focus: it moves only between widgets that take input, clicks only those,
// and the way back is the first shown cancel button that takes input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/render/WidgetFocus.h"
#include "platform/ui/Widgets.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

struct FocusScene {
    test::EngineFixture f;
    Scene* scene = nullptr;
    std::map<std::string, int> clicks;
    const UiCanvas canvas = UiCanvas::For(glm::ivec2(1280, 720));
    WidgetFocus focus;

    FocusScene() {
        auto s = f.NewScene();
        scene = s.get();
        f.Activate(std::move(s));
    }
    /// A button pinned `top` units from the top of the screen, in the centre column.
    Button& Add(const std::string& name, float top, SceneObject* parent = nullptr) {
        SceneObject& o = scene->CreateObject(name, parent);
        Button& b = o.AddComponent<Button>();
        b.top = WidgetEdge{0.0f, top};
        b.left = WidgetEdge{0.5f, -100.0f};
        b.size = Vec2(200.0f, 50.0f);
        // Scene actions make it navigable; the code hook counts the clicks.
        b.onClick.push_back(UiAction{&o, "none", "none"});
        b.onClickCode = [this, name] { ++clicks[name]; };
        return b;
    }
    std::string FocusedName() {
        const Component* c = focus.Focused(*scene, canvas);
        return c ? c->Object().Name() : "";
    }
    void Down() { focus.Move(*scene, canvas, WidgetFocus::Direction::Down); }
    void Up() { focus.Move(*scene, canvas, WidgetFocus::Direction::Up); }
};

TEST(WidgetFocus, PassesOverEveryWidgetThatCannotTakeInputAndNeverClicksOne) {
    FocusScene s;
    s.Add("Top", 50);
    s.Add("NotInteractable", 120).interactable = false;
    SceneObject& lockedPanel = s.scene->CreateObject("Locked");
    lockedPanel.AddComponent<WidgetGroup>().interactable = false;
    s.Add("InLockedGroup", 190, &lockedPanel);
    s.Add("Hidden", 260).Object().SetActive(false);
    SceneObject& faded = s.scene->CreateObject("Faded");
    faded.AddComponent<WidgetGroup>().alpha = 0.0f;
    s.Add("InFadedGroup", 330, &faded);
    s.Add("Pedal", 400).onClick.clear();  // no scene actions: a driving control
    s.Add("NotNavigable", 470).navigable = false;
    s.Add("Bottom", 540);

    s.Down();
    EXPECT_EQ(s.FocusedName(), "Top");
    s.Down();
    EXPECT_EQ(s.FocusedName(), "Bottom");
    s.Down();
    EXPECT_EQ(s.FocusedName(), "Bottom") << "nothing further down";
    s.Up();
    EXPECT_EQ(s.FocusedName(), "Top");
    s.focus.Press(*s.scene, s.canvas);
    EXPECT_EQ(s.clicks["Top"], 1);

    // The focused button stops taking input: a press no longer reaches it.
    s.scene->FindObject("Top")->GetComponent<Button>()->interactable = false;
    EXPECT_EQ(s.FocusedName(), "");
    s.focus.Press(*s.scene, s.canvas);
    EXPECT_EQ(s.clicks["Top"], 1);
    EXPECT_EQ(s.FocusedName(), "Bottom") << "the press focused the first that takes input instead";
    for (const char* name : {"NotInteractable", "InLockedGroup", "Hidden", "InFadedGroup", "Pedal", "NotNavigable"})
        EXPECT_EQ(s.clicks[name], 0) << name;
    EXPECT_TRUE(s.scene->FindObject("Bottom")->GetComponent<Button>()->focused);
    s.focus.Clear();
    EXPECT_FALSE(s.scene->FindObject("Bottom")->GetComponent<Button>()->focused);
}

TEST(WidgetFocus, BackClicksTheFirstShownCancelButtonThatTakesInput) {
    FocusScene s;
    s.Add("HiddenClose", 50).cancel = true;
    s.scene->FindObject("HiddenClose")->SetActive(false);
    SceneObject& locked = s.scene->CreateObject("Menu");
    locked.AddComponent<WidgetGroup>().interactable = false;
    s.Add("QuitUnderThePanel", 100, &locked).cancel = true;
    s.Add("NotCancel", 150);
    EXPECT_FALSE(s.focus.Back(*s.scene));
    s.Add("No", 200).cancel = true;
    EXPECT_TRUE(s.focus.Back(*s.scene));
    EXPECT_EQ(s.clicks["No"], 1);
    EXPECT_EQ(s.clicks["HiddenClose"] + s.clicks["QuitUnderThePanel"] + s.clicks["NotCancel"], 0);
}

}  // namespace
}  // namespace racer
