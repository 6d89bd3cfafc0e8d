#include <gtest/gtest.h>

#include <string>

#include "platform/input/SteeringWheelControl.h"
#include "platform/render/WidgetInput.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// Widgets at known places of a 1280 x 720 framebuffer (canvas units are pixels there, y up):
//   Pedal   button  x 1000..1200, y 100..300 (screen y 420..620)
//   Switch  toggle  x  100.. 300, y 500..560
//   Wheel   image   round, centre (300, 300), 200 across, with a steering wheel control
//   Panel   group   holding Panel/Ok, a button x 500..700, y 300..400
struct PointerScene {
    test::EngineFixture f;
    Scene* scene = nullptr;
    Button* pedal = nullptr;
    Toggle* toggle = nullptr;
    SteeringWheelControl* wheel = nullptr;
    WidgetGroup* panel = nullptr;
    Button* ok = nullptr;
    int okClicks = 0;
    int pedalClicks = 0;
    WidgetPointerRouter router;

    static void Place(Widget& w, Vec2 min, Vec2 size) {
        w.anchor = Vec2(0.0f);
        w.pivot = Vec2(0.0f);
        w.offset = min;
        w.size = size;
    }
    PointerScene() {
        auto s = f.NewScene();
        pedal = &s->CreateObject("Pedal").AddComponent<Button>();
        Place(*pedal, {1000, 100}, {200, 200});
        pedal->onClickCode = [this] { ++pedalClicks; };
        toggle = &s->CreateObject("Switch").AddComponent<Toggle>();
        Place(*toggle, {100, 500}, {200, 60});
        SceneObject& w = s->CreateObject("Wheel");
        Image& image = w.AddComponent<Image>();
        image.circle = true;
        Place(image, {200, 200}, {200, 200});
        wheel = &w.AddComponent<SteeringWheelControl>();
        SceneObject& p = s->CreateObject("Panel");
        panel = &p.AddComponent<WidgetGroup>();
        Place(*panel, {0, 0}, {1280, 720});
        ok = &p.CreateChild("Ok").AddComponent<Button>();
        Place(*ok, {500, 300}, {200, 100});
        ok->onClickCode = [this] { ++okClicks; };
        scene = &f.Activate(std::move(s));
        router.SetCanvas(UiCanvas::For({1280, 720}));
    }
    // Screen pixel (y down) of a canvas point (y up).
    static glm::vec2 Px(float x, float y) { return {x, 720.0f - y}; }
    void Tap(PointerId id, glm::vec2 at) {
        router.PointerDown(*scene, id, at);
        router.PointerUp(id, at);
    }
};

TEST(WidgetPointerRouter, AButtonIsHeldWhileOverItAndClickedWhenLiftedOverIt) {
    PointerScene s;
    EXPECT_TRUE(s.router.PointerDown(*s.scene, 1, s.Px(1100, 200)));
    EXPECT_TRUE(s.pedal->pressed);
    s.router.PointerMove(1, s.Px(900, 200));  // slid off
    EXPECT_FALSE(s.pedal->pressed);
    s.router.PointerUp(1, s.Px(900, 200));
    EXPECT_EQ(s.pedalClicks, 0) << "lifted outside: no click";

    s.Tap(2, s.Px(1100, 200));
    EXPECT_EQ(s.pedalClicks, 1);
    EXPECT_FALSE(s.pedal->pressed);
    EXPECT_FALSE(s.router.PointerDown(*s.scene, 3, s.Px(800, 650))) << "on no widget: the 3D view's";
}

TEST(WidgetPointerRouter, AButtonInAGroupThatIsNotInteractableDoesNothing) {
    PointerScene s;
    s.panel->interactable = false;
    EXPECT_TRUE(s.router.PointerDown(*s.scene, 1, s.Px(600, 350))) << "shown, so it still takes the pointer";
    EXPECT_FALSE(s.ok->pressed);
    s.router.PointerUp(1, s.Px(600, 350));
    EXPECT_EQ(s.okClicks, 0);
    s.ok->Click();  // what a script or a key would do
    EXPECT_EQ(s.okClicks, 0);

    // Faded out entirely, the group's widgets are not hit at all: what lies below gets it.
    s.panel->alpha = 0.0f;
    s.Place(*s.ok, {1000, 100}, {200, 200});  // now over the pedal
    s.Tap(2, s.Px(1100, 200));
    EXPECT_EQ(s.pedalClicks, 1);
}

TEST(WidgetPointerRouter, TheTopmostWidgetTakesThePointer) {
    PointerScene s;
    s.Place(*s.ok, {1000, 100}, {200, 200});  // the panel is later in the scene: drawn over the pedal
    s.Tap(1, s.Px(1100, 200));
    EXPECT_EQ(s.okClicks, 1);
    EXPECT_EQ(s.pedalClicks, 0);
}

TEST(WidgetPointerRouter, TogglesFlipOnReleaseAndSlidersFollow) {
    PointerScene s;
    s.Tap(1, s.Px(150, 530));
    EXPECT_TRUE(s.toggle->isOn);
    s.Tap(1, s.Px(150, 530));
    EXPECT_FALSE(s.toggle->isOn);

    Slider& slider = s.scene->CreateObject("Volume").AddComponent<Slider>();
    PointerScene::Place(slider, {100, 620}, {400, 40});
    s.router.PointerDown(*s.scene, 5, s.Px(200, 640));
    EXPECT_NEAR(slider.value, 0.25f, 1e-5f);
    s.router.PointerMove(5, s.Px(900, 640));
    EXPECT_FLOAT_EQ(slider.value, 1.0f) << "held past the end: the end";
    s.router.PointerUp(5, s.Px(900, 640));
}

TEST(WidgetPointerRouter, TwoFingersHoldTwoControlsAtOnce) {
    PointerScene s;
    // Finger 1 on the wheel's top, dragged clockwise; finger 2 on the pedal meanwhile.
    ASSERT_TRUE(s.router.PointerDown(*s.scene, 11, s.Px(300, 390)));
    ASSERT_TRUE(s.router.PointerDown(*s.scene, 22, s.Px(1100, 200)));
    s.router.PointerMove(11, s.Px(364, 364));  // 45 degrees round
    s.router.PointerMove(11, s.Px(390, 300));  // 90
    EXPECT_NEAR(s.wheel->Angle(), 90.0f, 0.5f);
    EXPECT_TRUE(s.pedal->pressed);
    EXPECT_EQ(s.router.PressCount(), 2);

    s.router.PointerUp(11, s.Px(390, 300));
    EXPECT_FALSE(s.wheel->IsHeld());
    EXPECT_TRUE(s.pedal->pressed) << "the other finger still holds the pedal";
    s.router.PointerUp(22, s.Px(1100, 200));
    EXPECT_FALSE(s.pedal->pressed);
    // A round widget is hit inside its circle only.
    EXPECT_FALSE(s.router.PointerDown(*s.scene, 33, s.Px(205, 205)));
}

TEST(WidgetPointerRouter, PressesEndWhenTheirWidgetStopsTakingInput) {
    PointerScene s;
    s.router.PointerDown(*s.scene, 1, s.Px(1100, 200));
    s.router.PointerDown(*s.scene, 2, s.Px(300, 390));
    SceneObject& pedalObject = s.pedal->Object();
    pedalObject.SetActive(false);  // hidden while held (the pause menu replaces the controls)
    s.wheel->Object().SetActive(false);
    s.router.Refresh();
    EXPECT_FALSE(s.pedal->pressed);
    EXPECT_EQ(s.router.PressCount(), 0);
    pedalObject.SetActive(true);
    s.router.PointerUp(1, s.Px(1100, 200));
    EXPECT_EQ(s.pedalClicks, 0) << "a press taken away is not a click";

    s.router.PointerDown(*s.scene, 3, s.Px(1100, 200));
    s.router.ReleaseAll();  // focus lost
    EXPECT_FALSE(s.pedal->pressed);
    EXPECT_EQ(s.pedalClicks, 0);
}

TEST(FindPauseButton, FindsTheButtonThatRunsAPauseOperation) {
    PointerScene s;
    EXPECT_EQ(FindPauseButton(*s.scene), nullptr);
    Button& pause = s.scene->CreateObject("Pause").AddComponent<Button>();
    pause.onClick.push_back(UiAction{&s.ok->Object(), "InGameAds", "PauseButtonAd"});
    EXPECT_EQ(FindPauseButton(*s.scene), &pause);
    pause.Object().SetActive(false);
    EXPECT_EQ(FindPauseButton(*s.scene), nullptr);
}

}  // namespace
}  // namespace racer
