#pragma once
// Where the widgets of a scene are on a screen of any size, and a walk over them in drawing
// order. No GL: the drawer, the pointer routing and the tests share it.
//
// Widgets are laid out in a 1280 x 720 reference (see platform/ui/Widgets.h). The canvas scales
// that reference uniformly by the smaller of width / 1280 and height / 720, so the reference
// area always fits inside the window; the canvas is then widened (or heightened) to the
// window's own shape, so widgets anchored to a side or corner sit at the window's side or
// corner. Every widget placed inside the 1280 x 720 reference therefore stays inside the
// window, however small or tall it is.
#include <glm/vec2.hpp>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Overlay2D.h"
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

    /// The canvas of a framebuffer of this many pixels (sizes below 1 count as 1).
    static UiCanvas For(glm::ivec2 framebufferPixels);
    UiRect Whole() const { return UiRect{Vec2(0.0f), size}; }
    /// Pixels, top-left origin, y down, as the overlay draws.
    ScreenRect ToScreen(const UiRect& rect) const;
    /// Canvas units of a framebuffer pixel (top-left origin, y down).
    Vec2 ToCanvas(glm::vec2 pixel) const;
};

/// Where a widget goes inside its parent's rectangle.
UiRect PlaceWidget(const Widget& widget, const UiRect& parent);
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
void VisitWidgetObject(const SceneObject& object, const UiRect& parent, float alpha, bool input, Fn& fn) {
    if (!object.OwnActive()) return;
    // A group's own object is inside the group: apply it before the widgets beside it.
    for (const auto& c : object.Components()) {
        if (&c->Type() != &ComponentTypeOf<WidgetGroup>()) continue;
        const auto& group = static_cast<const WidgetGroup&>(*c);
        alpha *= group.alpha;
        input = input && group.interactable && group.blocksRaycasts;
    }
    UiRect childParent = parent;
    bool placedFirst = false;
    for (const auto& c : object.Components()) {
        if (!IsWidgetType(*c)) continue;
        auto& widget = static_cast<Widget&>(*c);
        const UiRect rect = PlaceWidget(widget, parent);
        if (!placedFirst) {
            childParent = rect;
            placedFirst = true;
        }
        if (widget.IsEnabled())
            fn(WidgetVisit{widget, rect, alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha), input});
    }
    for (const auto& child : object.Children()) VisitWidgetObject(*child, childParent, alpha, input, fn);
}

}  // namespace detail

template <typename Fn>
void VisitWidgets(const Scene& scene, const UiCanvas& canvas, Fn&& fn) {
    const UiRect whole = canvas.Whole();
    for (const auto& root : scene.Roots()) detail::VisitWidgetObject(*root, whole, 1.0f, true, fn);
}

}  // namespace racer
