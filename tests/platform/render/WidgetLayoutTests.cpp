/*
 * Checks how widget rectangles follow from anchors, pinned edges, window size and safe area
 * insets. UiCanvas::For turns a pixel size into a canvas measured in units with y up, LayoutWidget
 * places one widget on it, and ToScreen converts the result to pixels with y down. VisitWidgets
 * walks a whole scene and adds the alpha and input state combined from the groups. One fixture
 * builds its scene in code and the other parses JSON, and the tests compare both with rectangles
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/WidgetLayout.h"
#include "platform/scene/SceneLoader.h"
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
    // Creates seven widgets in all: four corner buttons, the panel, its inner label and the strip.
    // Tests below rely on that count, so adding one here means changing their totals.
    ReferenceLayout() {
        auto s = f.NewScene();
        auto corner = [&](const char* name, Vec2 anchor) {
            Widget& w = s->CreateObject(name).AddComponent<Button>();
            w.anchor = anchor;
            w.pivot = anchor;
            // Moves the button towards the middle on both axes whatever the corner: anchor (1, 0)
            // gives (-0.5, 0.5) * 40 = (-20, 20).
            w.offset = (Vec2(0.5f) - anchor) * 2.0f * 20.0f;  // 20 units in from the corner
            w.size = Vec2(150.0f, 150.0f);
        };
        corner("BottomLeft", {0.0f, 0.0f});
        corner("BottomRight", {1.0f, 0.0f});
        corner("TopLeft", {0.0f, 1.0f});
        corner("TopRight", {1.0f, 1.0f});
        SceneObject& panel = s->CreateObject("Panel");
        auto& group = panel.AddComponent<WidgetGroup>();
        // As large as the whole reference area, so any error in scaling pushes the panel or its
        // label over the window's edge.
        group.size = Vec2(1280.0f, 720.0f);
        Widget& inner = panel.CreateChild("Inner").AddComponent<Label>();
        inner.anchor = Vec2(1.0f, 1.0f);
        inner.pivot = Vec2(1.0f, 1.0f);
        inner.size = Vec2(320.0f, 40.0f);
        Widget& strip = s->CreateObject("Strip").AddComponent<Image>();
        strip.anchor = Vec2(0.5f, 0.0f);
        strip.pivot = Vec2(0.5f, 0.0f);
        strip.size = Vec2(1280.0f, 60.0f);
        // The scene is handed over here, so the corner lambda, which uses s by reference, must not
        // be called after this line.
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
        // Allows for float rounding when units are scaled to pixels.
        const float slack = 0.01f;
        EXPECT_GE(r.position.x, -slack) << v.widget.Object().Name();
        EXPECT_GE(r.position.y, -slack) << v.widget.Object().Name();
        EXPECT_LE(r.position.x + r.size.x, width + slack) << v.widget.Object().Name();
        EXPECT_LE(r.position.y + r.size.y, height + slack) << v.widget.Object().Name();
    });
    // Four corners, Panel, Inner and Strip: the group itself is visited like any other widget. The
    // count also keeps the test from passing on a walk that visits nothing.
    EXPECT_EQ(seen, 7);
}

// Covers windows limited by height (2560 x 1080, scale 1.5) and by width (800 x 600, scale 0.625),
// then tiny and empty ones, where a division by zero would show.
INSTANTIATE_TEST_SUITE_P(Sizes, UiCanvasFit,
                         ::testing::Values(CanvasCase{1280, 720}, CanvasCase{1920, 1080}, CanvasCase{2560, 1080},
                                           CanvasCase{800, 600}, CanvasCase{720, 1280},  // portrait
                                           CanvasCase{64, 48}, CanvasCase{1, 1}, CanvasCase{0, 0}));

TEST(UiCanvas, CornersFollowTheWindowsCornersWhenItIsWide) {
    ReferenceLayout layout;
    // The smaller ratio sets the scale: min(2560 / 1280, 720 / 720) = 1. The extra width becomes
    // canvas space instead of enlarging the widgets.
    const UiCanvas canvas = UiCanvas::For({2560, 720});  // twice the reference width, same height
    EXPECT_FLOAT_EQ(canvas.scale, 1.0f);
    const Widget* right = FirstWidget(*layout.scene->FindObject("BottomRight"));
    const ScreenRect r = canvas.ToScreen(LayoutWidget(*right, canvas));
    EXPECT_FLOAT_EQ(r.position.x + r.size.x, 2560.0f - 20.0f) << "anchored to the window's right edge";
    EXPECT_FLOAT_EQ(r.position.y + r.size.y, 720.0f - 20.0f) << "y down on screen: bottom edge";
    // A canvas point and its pixel agree both ways.
    const Vec2 p = canvas.ToCanvas(glm::vec2(100.0f, 700.0f));
    // At scale 1 only the vertical axis changes: pixel row 700 from the top is 720 - 700 = 20
    // units from the bottom.
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
}

TEST(UiCanvas, ChildrenAreLaidOutInTheirWidgetParentAndGroupsMultiply) {
    ReferenceLayout layout;
    SceneObject* panel = layout.scene->FindObject("Panel");
    auto* group = panel->GetComponent<WidgetGroup>();
    group->alpha = 0.5f;
    group->interactable = false;
    // Inner is tied to the panel's top right corner, so moving the panel must move it by the same
    // amount, to a right edge of 1180 and a top edge of 670.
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
            // Panel's 0.5 times Nested's 0.5: alpha multiplies down through the groups.
            EXPECT_FLOAT_EQ(v.alpha, 0.25f);
        }
        // This button is outside Panel, so the group's ban on input must not reach it.
        if (name == "BottomLeft") {
            EXPECT_TRUE(v.inputAllowed);
        }
    });

    // Hidden objects and switched-off widgets are not visited.
    panel->SetActive(false);
    layout.scene->FindObject("Strip")->GetComponent<Image>()->SetEnabled(false);
    int seen = 0;
    VisitWidgets(*layout.scene, canvas, [&](const WidgetVisit&) { ++seen; });
    // Only the corner buttons remain. Hiding Panel also takes out Inner, Nested and Deep, while
    // Strip drops out because its component is disabled.
    EXPECT_EQ(seen, 4);
}

// Pinned edges from a scene file, laid out at three screen shapes with a safe area (a notch
// on the left of a phone, a bar at the bottom).
struct PinnedLayout {
    // Declaration order matters: the loader is constructed from the registry and the fixture's
    // log, so both must come first. Members are destroyed in reverse, so the scene goes before the
    // engine fixture it was built with.
    test::EngineFixture f;
    ComponentRegistry registry;
    SceneLoader loader{registry, f.log, "unused"};
    std::unique_ptr<Scene> scene;
    // Takes the bare contents of the "objects" array and wraps them into a scene text. The UI
    // component types are registered before the build, as the text names them. A failed load
    // leaves scene null, so callers check it before calling Rect.
    explicit PinnedLayout(const std::string& objects) {
        RegisterUiComponents(registry);
        scene = loader.Build(f.engine, "T", 0, loader.ParseText(R"({"objects": [)" + objects + "]}", "scenes/t.json"));
    }
    UiRect Rect(const char* path, const UiCanvas& canvas) const {
        // A missing path fails the test but does not stop it, because gtest's fatal checks cannot
        // be used in a function that returns a value. The empty rectangle avoids following a null
        // pointer.
        const SceneObject* o = scene->FindObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? LayoutWidget(*FirstWidget(*o), canvas) : UiRect{};
    }
};

// An edge is a fraction of the parent's extent, optionally paired with an offset in units.
// Fractions for top and bottom run downwards, so "bottom": [1, -40] lies 40 units above the lower
// edge. The older anchor, pivot and offset fields count upwards instead.
constexpr const char* kPinnedObjects = R"(
    {"name": "Cover", "components": [{"type": "Image", "left": 0, "right": 1, "top": 0, "bottom": 1,
                                      "ignoreSafeArea": true}],
     "children": [{"name": "Title", "components": [{"type": "Label", "left": [0, 10], "right": [1, -10],
                                                    "top": [0, 20], "size": [0, 50]}]}]},
    {"name": "Pedal", "components": [{"type": "Button", "right": [1, -40], "bottom": [1, -40], "size": [150, 210]}]},
    {"name": "Wheel", "components": [{"type": "Image", "left": [0, 40], "bottom": [1, -40], "size": [250, 250]}]},
    {"name": "Half", "components": [{"type": "Image", "left": 0.25, "right": 0.75, "size": [10, 30],
                                     "anchor": [0.5, 0], "pivot": [0.5, 0], "offset": [0, 8]}]},
    {"name": "Old", "components": [{"type": "Label", "anchor": [1, 1], "pivot": [1, 1], "offset": [-24, -20],
                                    "size": [300, 44]}]})";

// For 2340 x 1080 the scale is min(1.828, 1.5) = 1.5, giving 1560 x 720 units. For 960 x 720 it is
// min(0.75, 1) = 0.75, giving 1280 x 960.
struct ShapeCase {
    int width, height;
    Vec2 canvasSize;  // the scaling rule: min(width / 1280, height / 720) pixels a unit
};

class PinnedEdges : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PinnedEdges, FollowTheScreensSidesAndTheSafeArea) {
    PinnedLayout layout(kPinnedObjects);
    ASSERT_NE(layout.scene, nullptr) << (layout.f.log.Lines().empty() ? "" : layout.f.log.Lines().back());
    const ShapeCase shape = GetParam();
    const float scale = std::min(shape.width / 1280.0f, shape.height / 720.0f);
    // Insets are given in pixels, so multiplying by the scale makes them 60 units on the left and
    // 20 at the bottom for each shape. That lets the expected values below use the same numbers
    // throughout.
    const UiCanvas canvas = UiCanvas::For({shape.width, shape.height}, UiInsets{60.0f * scale, 0.0f, 0.0f, 20.0f * scale});
    ASSERT_NEAR(canvas.size.x, shape.canvasSize.x, 0.01f);
    ASSERT_NEAR(canvas.size.y, shape.canvasSize.y, 0.01f);
    const Vec2 top = canvas.size;  // top-right corner of the canvas
    auto near = [](Vec2 a, Vec2 b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec2(0.01f))); };

    // A cover that ignores the safe area reaches every pixel of the screen.
    const UiRect cover = layout.Rect("Cover", canvas);
    EXPECT_TRUE(near(cover.min, Vec2(0.0f))) << cover.min.x << " " << cover.min.y;
    EXPECT_TRUE(near(cover.size, canvas.size));
    const ScreenRect pixels = canvas.ToScreen(cover);
    EXPECT_NEAR(pixels.size.x, shape.width, 0.01f);
    EXPECT_NEAR(pixels.size.y, shape.height, 0.01f);
    // Its child keeps inside the safe area (60 from the left), stretched between its edges.
    const UiRect title = layout.Rect("Cover/Title", canvas);
    // Canvas y runs up, so the minimum is the lower edge: 20 down from the top, then the height of
    // 50. On a 720 high canvas that is 650.
    EXPECT_TRUE(near(title.min, Vec2(60.0f + 10.0f, top.y - 20.0f - 50.0f)));
    // Both sides are pinned, so they set the width and the 0 in "size" is not used: 1280 - 60 - 20
    // = 1200.
    EXPECT_TRUE(near(title.size, Vec2(canvas.size.x - 60.0f - 20.0f, 50.0f)));

    // Controls pinned by two edges sit at the safe area's bottom corners, at their own size.
    const UiRect pedal = layout.Rect("Pedal", canvas);
    // With only the right and bottom edges pinned, the size fills in the other two. On a 1280 wide
    // canvas the left edge is 1280 - 40 - 150 = 1090.
    EXPECT_TRUE(near(pedal.min, Vec2(top.x - 40.0f - 150.0f, 20.0f + 40.0f)));
    EXPECT_TRUE(near(pedal.size, Vec2(150.0f, 210.0f)));
    const UiRect wheel = layout.Rect("Wheel", canvas);
    EXPECT_TRUE(near(wheel.min, Vec2(60.0f + 40.0f, 20.0f + 40.0f)));

    // One axis by its edges, the other the old way.
    const UiRect half = layout.Rect("Half", canvas);
    const float safeWidth = canvas.size.x - 60.0f;
    // Fractions are taken of the safe width, not the full one. At 1280 wide that is 1220, so the
    // left edge is 60 + 305 = 365 and the width 610.
    EXPECT_TRUE(near(half.min, Vec2(60.0f + 0.25f * safeWidth, 20.0f + 8.0f)));
    EXPECT_TRUE(near(half.size, Vec2(0.5f * safeWidth, 30.0f)));

    // A widget without edges is placed as before, inside the safe area.
    const UiRect old = layout.Rect("Old", canvas);
    EXPECT_TRUE(near(old.min + old.size, top - Vec2(24.0f, 20.0f)));

    // The walk over the scene agrees with the direct layout.
    VisitWidgets(*layout.scene, canvas, [&](const WidgetVisit& v) {
        EXPECT_TRUE(near(v.rect.min, LayoutWidget(v.widget, canvas).min)) << v.widget.Object().Name();
    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, PinnedEdges,
                         ::testing::Values(ShapeCase{1280, 720, {1280.0f, 720.0f}},    // 16:9
                                           ShapeCase{2340, 1080, {1560.0f, 720.0f}},   // 19.5:9, wider
                                           ShapeCase{960, 720, {1280.0f, 960.0f}}));   // 4:3, taller

TEST(PinnedEdges, EdgesSetFromCodeMatchTheSceneFile) {
    PinnedLayout layout(kPinnedObjects);
    ASSERT_NE(layout.scene, nullptr);
    // At this shape's scale of 1.5 the insets are again 60 and 20 units.
    const UiCanvas canvas = UiCanvas::For({2340, 1080}, UiInsets{90.0f, 0.0f, 0.0f, 30.0f});
    Widget& cover = layout.scene->CreateObject("CodeCover").AddComponent<Image>();
    cover.Fill();
    cover.ignoresSafeArea = true;
    Widget& pedal = layout.scene->CreateObject("CodePedal").AddComponent<Button>();
    pedal.size = Vec2(150.0f, 210.0f);
    // The corner is given with y down, so (1, 1) is bottom right, and a positive margin moves
    // inwards. It must equal "right": [1, -40] with "bottom": [1, -40] in the file.
    pedal.PinToCorner(Vec2(1.0f, 1.0f), Vec2(40.0f, 40.0f));
    Widget& wheel = layout.scene->CreateObject("CodeWheel").AddComponent<Image>();
    wheel.size = Vec2(250.0f, 250.0f);
    wheel.PinToCorner(Vec2(0.0f, 1.0f), Vec2(40.0f, 40.0f));
    for (const auto& [code, file] : {std::pair{"CodeCover", "Cover"}, {"CodePedal", "Pedal"}, {"CodeWheel", "Wheel"}}) {
        const UiRect a = layout.Rect(code, canvas), b = layout.Rect(file, canvas);
        // Compared exactly, without a tolerance: both ways of setting edges should lead to the
        // same arithmetic.
        EXPECT_EQ(a.min, b.min) << code;
        EXPECT_EQ(a.size, b.size) << code;
    }
}

TEST(PinnedEdges, EdgesCrossingOverGiveAnEmptyWidgetAndASafeAreaLargerThanTheScreenIsEmpty) {
    // The left edge is put at the parent's right side and the right edge at its left, which would
    // give a negative width. Top and bottom coincide, giving zero height.
    PinnedLayout layout(R"({"name": "Crossed", "components": [{"type": "Image", "left": [1, 0], "right": [0, 0],
                                                             "top": [0.5, 0], "bottom": [0.5, 0]}]})");
    ASSERT_NE(layout.scene, nullptr);
    // Left and right insets together take 1800 of 1280 units, so the safe width must stop at 0
    // instead of going negative.
    const UiCanvas canvas = UiCanvas::For({1280, 720}, UiInsets{900.0f, -5.0f, 900.0f, 0.0f});
    EXPECT_FLOAT_EQ(canvas.Safe().size.x, 0.0f);
    EXPECT_FLOAT_EQ(canvas.Safe().size.y, 720.0f) << "a negative inset counts as none";
    const UiRect r = layout.Rect("Crossed", canvas);
    EXPECT_FLOAT_EQ(r.size.x, 0.0f);
    EXPECT_FLOAT_EQ(r.size.y, 0.0f);
}

TEST(PinnedEdges, ABadEdgeInASceneFileFailsTheLoadNamingTheField) {
    // In turn: a string for a number, a list that is too long, a string inside a pair, and a
    // string for a boolean.
    for (const char* edge : {R"("left": "0")", R"("top": [0, 1, 2])", R"("bottom": [0, "x"])", R"("ignoreSafeArea": "yes")"}) {
        PinnedLayout layout(std::string(R"({"name": "W", "components": [{"type": "Image", )") + edge + "}]}");
        EXPECT_EQ(layout.scene, nullptr) << edge;
        // Cuts the name out from between the first two quotes: in "left": "0" the second quote is
        // at index 5, so four characters are taken from index 1.
        const std::string field = std::string(edge).substr(1, std::string(edge).find('"', 1) - 1);
        EXPECT_TRUE(layout.f.log.Contains("field " + field)) << edge;
    }
}

}  // namespace
}  // namespace racer
