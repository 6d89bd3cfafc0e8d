// The widgets' looks, drawn for real: each state a player must tell apart (held, disabled,
// focused, on and off) changes the picture, the driving controls show on light and on dark
// ground, and light text shows on a light sky. The frame is also written to a PNG to look at:
//   RACER_WIDGET_SAMPLE=widgets.png ./test_platform_render --gtest_filter='WidgetLooks*'
// (without the variable it goes to the test temp folder).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/WidgetDrawer.h"
#include "platform/ui/WidgetStyle.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

using test::Rgb;

// A 640 x 360 frame: half a reference unit per pixel. The left half of the screen is bright
// sky, the right half dark asphalt.
class WidgetLooks : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(window.Open("widget looks", 640, 360, log));
        size = window.DrawableSize();
        ASSERT_TRUE(overlay.Init(log));
        if (!overlay.TextFont().IsLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        drawer = std::make_unique<WidgetDrawer>(overlay);
        auto s = f.NewScene();
        canvas = &s->CreateObject("Canvas");
        Backdrop("Sky", 0.0f, 0.5f, Vec4(0.62f, 0.8f, 0.97f, 1.0f));
        Backdrop("Asphalt", 0.5f, 1.0f, Vec4(0.18f, 0.18f, 0.2f, 1.0f));
        pending = std::move(s);
    }
    void TearDown() override {
        drawer.reset();
        overlay.Shutdown();
        GlTest::TearDown();
    }

    void Backdrop(const char* name, float from, float to, Vec4 color) {
        Image& image = canvas->CreateChild(name).AddComponent<Image>();
        image.left = WidgetEdge{from, 0.0f};
        image.right = WidgetEdge{to, 0.0f};
        image.top = WidgetEdge{0.0f, 0.0f};
        image.bottom = WidgetEdge{1.0f, 0.0f};
        image.color = color;
    }
    template <typename W>
    W& Place(const char* name, Vec2 topLeft, Vec2 extent) {
        W& w = canvas->CreateChild(name).AddComponent<W>();
        w.left = WidgetEdge{0.0f, topLeft.x};
        w.top = WidgetEdge{0.0f, topLeft.y};
        w.size = extent;
        return w;
    }
    void Draw() {
        if (pending) f.Activate(std::move(pending));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        drawer->Draw(*f.engine.ActiveScene(), size);
        Capture();
    }
    // The pixels of a rectangle in reference units (the frame is half their size).
    std::vector<Rgb> Region(Vec2 topLeft, Vec2 extent) const {
        std::vector<Rgb> out;
        for (int y = int(topLeft.y / 2); y < int((topLeft.y + extent.y) / 2); ++y)
            for (int x = int(topLeft.x / 2); x < int((topLeft.x + extent.x) / 2); ++x) out.push_back(Pixel(x, y));
        return out;
    }
    // How many pixels of two pictures of one region differ clearly.
    static int Changed(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 60) ++n;
        return n;
    }
    static int CountIf(const std::vector<Rgb>& pixels, const std::function<bool(const Rgb&)>& test) {
        int n = 0;
        for (const Rgb& p : pixels) n += test(p) ? 1 : 0;
        return n;
    }

    test::EngineFixture f;
    Overlay2D overlay;
    std::unique_ptr<WidgetDrawer> drawer;
    std::unique_ptr<Scene> pending;
    SceneObject* canvas = nullptr;
};

TEST_F(WidgetLooks, EveryStateAPlayerMustTellApartChangesThePicture) {
    const Vec2 buttonSize(200.0f, 70.0f);
    Button& button = Place<Button>("Button", {60.0f, 40.0f}, buttonSize);
    button.text = "Restart";
    Button& accent = Place<Button>("Accent", {60.0f, 140.0f}, buttonSize);
    accent.text = "Next race";
    accent.look = "accent";
    Toggle& sound = Place<Toggle>("Sound", {60.0f, 250.0f}, {240.0f, 44.0f});
    sound.text = "Sound";
    SceneObject& choice = canvas->CreateChild("Choice");
    Toggle& low = Place<Toggle>("Low", {60.0f, 320.0f}, {150.0f, 44.0f});
    low.text = "Low";
    low.group = &choice;
    Slider& slider = Place<Slider>("Volume", {60.0f, 400.0f}, {300.0f, 40.0f});
    slider.value = 0.3f;
    Button& arrow = Place<Button>("Left", {700.0f, 420.0f}, {150.0f, 150.0f});
    arrow.look = "control";
    arrow.icon = "left";
    Button& gas = Place<Button>("Gas", {900.0f, 360.0f}, {150.0f, 210.0f});
    gas.look = "control";
    gas.text = "GAS";

    Draw();
    const std::string sample = std::getenv("RACER_WIDGET_SAMPLE")
                                   ? std::getenv("RACER_WIDGET_SAMPLE")
                                   : (std::filesystem::path(::testing::TempDir()) / "racer_widgets.png").string();
    EXPECT_TRUE(WriteScreenshotPng(sample, size.x, size.y, log));
    std::cout << "widget sample: " << sample << "\n";

    // Each case: what to change, the region to look at (grown a little round the widget for
    // the focus ring), and how many of its pixels must change at least.
    struct Case {
        const char* what;
        std::function<void(bool)> set;
        Vec2 topLeft, extent;
        int least;
    };
    const std::vector<Case> cases{
        {"held button", [&](bool on) { button.pressed = on; }, {50, 30}, {220, 100}, 400},
        {"disabled button", [&](bool on) { button.interactable = !on; }, {50, 30}, {220, 100}, 1000},
        {"focused button", [&](bool on) { button.focused = on; }, {40, 20}, {240, 120}, 300},
        {"held main button", [&](bool on) { accent.pressed = on; }, {50, 130}, {220, 100}, 400},
        {"sound switched on", [&](bool on) { sound.SetIsOnWithoutNotify(on); }, {60, 250}, {90, 44}, 200},
        {"focused switch", [&](bool on) { sound.focused = on; }, {40, 230}, {140, 84}, 100},
        {"chosen segment", [&](bool on) { low.SetIsOnWithoutNotify(on); }, {60, 320}, {150, 44}, 800},
        {"slider moved", [&](bool on) { slider.value = on ? 0.9f : 0.3f; }, {60, 400}, {300, 40}, 300},
        {"focused slider", [&](bool on) { slider.focused = on; }, {40, 380}, {340, 80}, 200},
        {"held arrow", [&](bool on) { arrow.pressed = on; }, {700, 420}, {150, 150}, 2000},
        {"held pedal", [&](bool on) { gas.pressed = on; }, {900, 360}, {150, 210}, 3000},
    };
    for (const Case& c : cases) {
        c.set(false);
        Draw();
        const std::vector<Rgb> before = Region(c.topLeft, c.extent);
        c.set(true);
        Draw();
        const std::vector<Rgb> after = Region(c.topLeft, c.extent);
        c.set(false);
        EXPECT_GE(Changed(before, after), c.least) << c.what;
    }
}

TEST_F(WidgetLooks, DrivingControlsShowOnSkyAndAsphaltAndLightTextShowsOnTheSky) {
    // The same control over the bright half and over the dark half.
    for (const float x : {200.0f, 900.0f}) {
        Button& pedal = Place<Button>(x < 640.0f ? "OnSky" : "OnAsphalt", {x, 300.0f}, {150.0f, 210.0f});
        pedal.look = "control";
        pedal.text = "GAS";
    }
    Label& caption = Place<Label>("Caption", {100.0f, 60.0f}, {400.0f, 60.0f});
    caption.text = "00:00:00";
    caption.fontSize = 40.0f;
    Draw();
    const Rgb sky = Pixel(10, 10), asphalt = Pixel(630, 10);
    for (const float x : {200.0f, 900.0f}) {
        const Rgb ground = x < 640.0f ? sky : asphalt;
        // Its outline: a ring of pixels clearly apart from the ground on either side.
        const std::vector<Rgb> edge = Region({x, 300.0f}, {6.0f, 210.0f});
        const int standOut = CountIf(edge, [&](const Rgb& p) { return std::abs(p.Brightness() - ground.Brightness()) > 90; });
        EXPECT_GT(standOut, 40) << "the outline shows over " << ground;
        // Its inside: a fill that differs from the ground, so the pad reads as a pad.
        const std::vector<Rgb> inside = Region({x + 20.0f, 320.0f}, {30.0f, 30.0f});
        const int filled = CountIf(inside, [&](const Rgb& p) { return std::abs(p.Brightness() - ground.Brightness()) > 40; });
        EXPECT_GT(filled, int(inside.size()) / 2) << "the fill shows over " << ground;
    }
    // White text on the bright sky carries dark edges that the sky has not.
    const std::vector<Rgb> text = Region({100.0f, 60.0f}, {400.0f, 60.0f});
    const int dark = CountIf(text, [&](const Rgb& p) { return p.Brightness() < sky.Brightness() - 150; });
    const int white = CountIf(text, [](const Rgb& p) { return p.Brightness() > 720; });
    EXPECT_GT(white, 100);
    EXPECT_GT(dark, white / 3) << "an outline or shadow round the light glyphs";
}

}  // namespace
}  // namespace racer
