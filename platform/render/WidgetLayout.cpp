#include "platform/render/WidgetLayout.h"

#include <algorithm>

namespace racer {

bool UiRect::EllipseContains(Vec2 p) const {
    if (size.x <= 0.0f || size.y <= 0.0f) return false;
    const Vec2 d = (p - Centre()) / (size * 0.5f);
    return glm::dot(d, d) <= 1.0f;
}

UiCanvas UiCanvas::For(glm::ivec2 framebufferPixels, const UiInsets& safeAreaPixels) {
    UiCanvas c;
    c.pixels = glm::vec2(std::max(framebufferPixels.x, 1), std::max(framebufferPixels.y, 1));
    c.scale = std::min(c.pixels.x / kReferenceWidth, c.pixels.y / kReferenceHeight);
    c.size = c.pixels / c.scale;
    // Rounding may leave the long side a hair under the reference; never less than it.
    c.size = glm::max(c.size, Vec2(kReferenceWidth, kReferenceHeight));
    auto units = [&](float pixels) { return std::max(pixels, 0.0f) / c.scale; };
    c.safeInsets = UiInsets{units(safeAreaPixels.left), units(safeAreaPixels.top), units(safeAreaPixels.right),
                            units(safeAreaPixels.bottom)};
    return c;
}

UiRect UiCanvas::Safe() const {
    UiRect r;
    r.min = Vec2(std::min(safeInsets.left, size.x), std::min(safeInsets.bottom, size.y));
    r.size = glm::max(size - Vec2(safeInsets.left + safeInsets.right, safeInsets.top + safeInsets.bottom), Vec2(0.0f));
    return r;
}

UiRect Intersect(const UiRect& a, const UiRect& b) {
    const Vec2 lo = glm::max(a.min, b.min);
    const Vec2 hi = glm::min(a.min + a.size, b.min + b.size);
    return UiRect{lo, glm::max(hi - lo, Vec2(0.0f))};
}

ScreenRect UiCanvas::ToScreen(const UiRect& rect) const {
    ScreenRect s;
    s.position = glm::vec2(rect.min.x * scale, (size.y - rect.min.y - rect.size.y) * scale);
    s.size = glm::max(glm::vec2(rect.size * scale), glm::vec2(0.0f));
    return s;
}

Vec2 UiCanvas::ToCanvas(glm::vec2 pixel) const { return Vec2(pixel.x / scale, size.y - pixel.y / scale); }

namespace {

// One axis of a widget inside [start, start + length] of its parent, in the axis's own
// direction: `first` and `last` are the edges at its start and end (left and right, or top
// and bottom measured downwards). Returns the widget's start and length on that axis.
struct Span {
    float start, length;
};
Span PlaceAxis(const std::optional<WidgetEdge>& first, const std::optional<WidgetEdge>& last, float size,
               float start, float length) {
    auto at = [&](const WidgetEdge& e) { return start + e.fraction * length + e.offset; };
    if (first && last) return Span{at(*first), std::max(at(*last) - at(*first), 0.0f)};
    if (first) return Span{at(*first), size};
    return Span{at(*last) - size, size};
}

}  // namespace

UiRect PlaceWidget(const Widget& widget, const UiRect& parentRect, const UiRect& safe) {
    const UiRect parent = widget.ignoresSafeArea ? parentRect : Intersect(parentRect, safe);
    const Vec2 size = glm::max(widget.size, Vec2(0.0f));
    // Axes without edges: the anchor point, the offset and the pivot, y up.
    const Vec2 pivotAt = parent.min + widget.anchor * parent.size + widget.offset;
    UiRect r{pivotAt - widget.pivot * size, size};
    if (widget.left || widget.right) {
        const Span x = PlaceAxis(widget.left, widget.right, size.x, parent.min.x, parent.size.x);
        r.min.x = x.start;
        r.size.x = x.length;
    }
    if (widget.top || widget.bottom) {
        // Edges measure down from the parent's top side; the canvas has y up.
        const Span y = PlaceAxis(widget.top, widget.bottom, size.y, 0.0f, parent.size.y);
        r.size.y = y.length;
        r.min.y = parent.min.y + parent.size.y - y.start - y.length;
    }
    return r;
}

Widget* FirstWidget(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (IsWidgetType(*c)) return static_cast<Widget*>(c.get());
    return nullptr;
}

bool IsWidgetType(const Component& component) {
    const ComponentType* t = &component.Type();
    return t == &ComponentTypeOf<Label>() || t == &ComponentTypeOf<Image>() || t == &ComponentTypeOf<Button>() ||
           t == &ComponentTypeOf<Toggle>() || t == &ComponentTypeOf<Slider>() || t == &ComponentTypeOf<WidgetGroup>();
}

namespace {

// The rectangle an object gives its children: its first widget's, or its parent's.
UiRect ObjectRect(const SceneObject* object, const UiCanvas& canvas) {
    if (!object) return canvas.Whole();
    const UiRect parent = ObjectRect(object->Parent(), canvas);
    if (const Widget* w = FirstWidget(*object)) return PlaceWidget(*w, parent, canvas.Safe());
    return parent;
}

}  // namespace

UiRect LayoutWidget(const Widget& widget, const UiCanvas& canvas) {
    return PlaceWidget(widget, ObjectRect(widget.Object().Parent(), canvas), canvas.Safe());
}

}  // namespace racer
