#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/WidgetLayout.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

struct CanvasCase {
    int width, height;
};

class UiCanvasFit : public ::testing::TestWithParam<CanvasCase> {};

// A layout that uses the reference area to its edges: four corners, a centred panel with a
// child anchored to its own corner, and a bottom strip.
struct ReferenceLayout {
    test::EngineFixture f;
    Scene* scene = nullptr;
    ReferenceLayout() {
        auto s = f.NewScene();
        auto corner = [&](const char* name, Vec2 anchor) {
            Widget& w = s->CreateObject(name).AddComponent<Button>();
            w.anchor = anchor;
            w.pivot = anchor;
            w.offset = (Vec2(0.5f) - anchor) * 2.0f * 20.0f;  // 20 units in from the corner
            w.size = Vec2(150.0f, 150.0f);
        };
        corner("BottomLeft", {0.0f, 0.0f});
        corner("BottomRight", {1.0f, 0.0f});
        corner("TopLeft", {0.0f, 1.0f});
        corner("TopRight", {1.0f, 1.0f});
        SceneObject& panel = s->CreateObject("Panel");
        auto& group = panel.AddComponent<WidgetGroup>();
        group.size = Vec2(1280.0f, 720.0f);
        Widget& inner = panel.CreateChild("Inner").AddComponent<Label>();
        inner.anchor = Vec2(1.0f, 1.0f);
        inner.pivot = Vec2(1.0f, 1.0f);
        inner.size = Vec2(320.0f, 40.0f);
        Widget& strip = s->CreateObject("Strip").AddComponent<Image>();
        strip.anchor = Vec2(0.5f, 0.0f);
        strip.pivot = Vec2(0.5f, 0.0f);
        strip.size = Vec2(1280.0f, 60.0f);
        scene = &f.Activate(std::move(s));
    }
};

TEST_P(UiCanvasFit, EveryWidgetOfTheReferenceStaysInsideTheWindow) {
    ReferenceLayout layout;
    const UiCanvas canvas = UiCanvas::For({GetParam().width, GetParam().height});
    // A window not yet sized (0 x 0) is laid out as one pixel.
    const float width = static_cast<float>(std::max(GetParam().width, 1));
    const float height = static_cast<float>(std::max(GetParam().height, 1));
    int seen = 0;
    VisitWidgets(*layout.scene, canvas, [&](const WidgetVisit& v) {
        ++seen;
        const ScreenRect r = canvas.ToScreen(v.rect);
        const float slack = 0.01f;
        EXPECT_GE(r.position.x, -slack) << v.widget.Object().Name();
        EXPECT_GE(r.position.y, -slack) << v.widget.Object().Name();
        EXPECT_LE(r.position.x + r.size.x, width + slack) << v.widget.Object().Name();
        EXPECT_LE(r.position.y + r.size.y, height + slack) << v.widget.Object().Name();
    });
    EXPECT_EQ(seen, 7);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UiCanvasFit,
                         ::testing::Values(CanvasCase{1280, 720}, CanvasCase{1920, 1080}, CanvasCase{2560, 1080},
                                           CanvasCase{800, 600}, CanvasCase{720, 1280},  // portrait
                                           CanvasCase{64, 48}, CanvasCase{1, 1}, CanvasCase{0, 0}));

TEST(UiCanvas, CornersFollowTheWindowsCornersWhenItIsWide) {
    ReferenceLayout layout;
    const UiCanvas canvas = UiCanvas::For({2560, 720});  // twice the reference width, same height
    EXPECT_FLOAT_EQ(canvas.scale, 1.0f);
    const Widget* right = FirstWidget(*layout.scene->FindObject("BottomRight"));
    const ScreenRect r = canvas.ToScreen(LayoutWidget(*right, canvas));
    EXPECT_FLOAT_EQ(r.position.x + r.size.x, 2560.0f - 20.0f) << "anchored to the window's right edge";
    EXPECT_FLOAT_EQ(r.position.y + r.size.y, 720.0f - 20.0f) << "y down on screen: bottom edge";
    // A canvas point and its pixel agree both ways.
    const Vec2 p = canvas.ToCanvas(glm::vec2(100.0f, 700.0f));
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
}

TEST(UiCanvas, ChildrenAreLaidOutInTheirWidgetParentAndGroupsMultiply) {
    ReferenceLayout layout;
    SceneObject* panel = layout.scene->FindObject("Panel");
    auto* group = panel->GetComponent<WidgetGroup>();
    group->alpha = 0.5f;
    group->interactable = false;
    group->offset = Vec2(-100.0f, -50.0f);
    SceneObject& nested = panel->CreateChild("Nested");
    nested.AddComponent<WidgetGroup>().alpha = 0.5f;
    nested.CreateChild("Deep").AddComponent<Label>();

    const UiCanvas canvas = UiCanvas::For({1280, 720});
    const Widget* inner = FirstWidget(*panel->Find("Inner"));
    const UiRect r = LayoutWidget(*inner, canvas);
    EXPECT_FLOAT_EQ(r.min.x + r.size.x, 1280.0f - 100.0f);
    EXPECT_FLOAT_EQ(r.min.y + r.size.y, 720.0f - 50.0f);

    VisitWidgets(*layout.scene, canvas, [&](const WidgetVisit& v) {
        const std::string& name = v.widget.Object().Name();
        if (name == "Inner") {
            EXPECT_FLOAT_EQ(v.alpha, 0.5f);
            EXPECT_FALSE(v.inputAllowed);
            EXPECT_EQ(v.rect.min, r.min) << "the walk and the direct layout agree";
        }
        if (name == "Deep") {
            EXPECT_FLOAT_EQ(v.alpha, 0.25f);
        }
        if (name == "BottomLeft") {
            EXPECT_TRUE(v.inputAllowed);
        }
    });

    // Hidden objects and switched-off widgets are not visited.
    panel->SetActive(false);
    layout.scene->FindObject("Strip")->GetComponent<Image>()->SetEnabled(false);
    int seen = 0;
    VisitWidgets(*layout.scene, canvas, [&](const WidgetVisit&) { ++seen; });
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace racer
