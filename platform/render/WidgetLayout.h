#pragma once
// Where the widgets of a scene are on a screen of any size, and a walk over them in drawing
// order. No GL: the drawer, the pointer routing and the tests share it.
//
// Widgets are laid out in reference units (see platform/ui/Widgets.h for how one is placed).
// The rule: one reference unit is min(width / 1280, height / 720) pixels, so the 1280 x 720
// reference area always fits the screen, and the screen's other side is longer than the
// reference in those units. A 16:9 screen is exactly 1280 x 720 units at any resolution; a
// 19.5:9 phone (2340 x 1080) is 1560 x 720 units, wider; a 4:3 tablet (960 x 720) is 1280 x 960,
// taller. Widgets pinned to the screen's sides or corners follow the screen's own sides and
// corners, widgets stretched between them grow with it, and every widget placed inside the
// 1280 x 720 reference stays inside the screen, however small or tall it is.
//
// The safe area is given in framebuffer pixels (insets from each side; what the platform says
// a notch or a system bar hides, or a setting) and kept on the canvas in reference units.
#include <glm/vec2.hpp>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/UiInsets.h"
#include "platform/ui/Widgets.h"

namespace racer {

/// A rectangle in canvas units: bottom-left corner and size, y up.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
    Vec2 Centre() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    /// Inside the ellipse that fills the rectangle (round widgets).
    bool EllipseContains(Vec2 p) const;
};

/// The reference layout scaled onto a framebuffer.
struct UiCanvas {
    static constexpr float kReferenceWidth = 1280.0f;
    static constexpr float kReferenceHeight = 720.0f;

    glm::vec2 pixels{kReferenceWidth, kReferenceHeight};  ///< framebuffer size
    float scale = 1.0f;                                   ///< pixels per canvas unit
    Vec2 size{kReferenceWidth, kReferenceHeight};         ///< canvas units, at least the reference each way
    UiInsets safeInsets;                                  ///< canvas units in from each side

    /// The canvas of a framebuffer of this many pixels (sizes below 1 count as 1), with a safe
    /// area this many pixels in from each side (negative insets count as 0).
    static UiCanvas For(glm::ivec2 framebufferPixels, const UiInsets& safeAreaPixels = {});
    UiRect Whole() const { return UiRect{Vec2(0.0f), size}; }
    /// The part of the screen inside the safe area (never of negative size).
    UiRect Safe() const;
    /// Pixels, top-left origin, y down, as the overlay draws.
    ScreenRect ToScreen(const UiRect& rect) const;
    /// Canvas units of a framebuffer pixel (top-left origin, y down).
    Vec2 ToCanvas(glm::vec2 pixel) const;
};

/// Where a widget goes inside its parent's rectangle; `safe` is the canvas's safe area, which
/// cuts the parent's rectangle unless the widget ignores it.
UiRect PlaceWidget(const Widget& widget, const UiRect& parent, const UiRect& safe);
/// The overlap of two rectangles (of size 0 where they do not meet).
UiRect Intersect(const UiRect& a, const UiRect& b);
/// A widget's rectangle on the canvas, through the chain of its widget parents.
UiRect LayoutWidget(const Widget& widget, const UiCanvas& canvas);
/// The first Widget on an object, or null.
Widget* FirstWidget(const SceneObject& object);
/// True for the widget types of platform/ui (compared by type, without a cast).
bool IsWidgetType(const Component& component);

/// One widget as the walk meets it.
struct WidgetVisit {
    Widget& widget;
    UiRect rect;        ///< canvas units
    float alpha;        ///< product of the enclosing groups' alpha (the widget's own colour not included)
    bool inputAllowed;  ///< no enclosing group is non-interactable or lets input through
};

/// Calls fn(WidgetVisit) for every enabled widget on an active object, in drawing order: the
/// scene's objects depth first, so later ones draw over earlier ones. Allocates nothing.
template <typename Fn>
void VisitWidgets(const Scene& scene, const UiCanvas& canvas, Fn&& fn);

namespace detail {

template <typename Fn>
void VisitWidgetObject(const SceneObject& object, const UiRect& parent, const UiRect& safe, float alpha, bool input,
                       Fn& fn) {
    if (!object.OwnActive()) return;
    // A group's own object is inside the group: apply it before the widgets beside it.
    for (const auto& c : object.Components()) {
        if (&c->Type() != &ComponentTypeOf<WidgetGroup>()) continue;
        const auto& group = static_cast<const WidgetGroup&>(*c);
        alpha *= group.fadesWith.empty() ? group.alpha : group.OwnAlpha();
        input = input && group.interactable && group.blocksRaycasts;
    }
    UiRect childParent = parent;
    bool placedFirst = false;
    for (const auto& c : object.Components()) {
        if (!IsWidgetType(*c)) continue;
        auto& widget = static_cast<Widget&>(*c);
        const UiRect rect = PlaceWidget(widget, parent, safe);
        if (!placedFirst) {
            childParent = rect;
            placedFirst = true;
        }
        if (widget.IsEnabled())
            fn(WidgetVisit{widget, rect, alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha), input});
    }
    for (const auto& child : object.Children()) VisitWidgetObject(*child, childParent, safe, alpha, input, fn);
}

}  // namespace detail

template <typename Fn>
void VisitWidgets(const Scene& scene, const UiCanvas& canvas, Fn&& fn) {
    const UiRect whole = canvas.Whole();
    const UiRect safe = canvas.Safe();
    for (const auto& root : scene.Roots()) detail::VisitWidgetObject(*root, whole, safe, 1.0f, true, fn);
}

}  // namespace racer
