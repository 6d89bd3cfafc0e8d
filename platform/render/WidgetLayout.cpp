#include "platform/render/WidgetLayout.h"

#include <algorithm>

namespace racer {

bool UiRect::EllipseContains(Vec2 p) const {
    if (size.x <= 0.0f || size.y <= 0.0f) return false;
    const Vec2 d = (p - Centre()) / (size * 0.5f);
    return glm::dot(d, d) <= 1.0f;
}

UiCanvas UiCanvas::For(glm::ivec2 framebufferPixels) {
    UiCanvas c;
    c.pixels = glm::vec2(std::max(framebufferPixels.x, 1), std::max(framebufferPixels.y, 1));
    c.scale = std::min(c.pixels.x / kReferenceWidth, c.pixels.y / kReferenceHeight);
    c.size = c.pixels / c.scale;
    // Rounding may leave the long side a hair under the reference; never less than it.
    c.size = glm::max(c.size, Vec2(kReferenceWidth, kReferenceHeight));
    return c;
}

ScreenRect UiCanvas::ToScreen(const UiRect& rect) const {
    ScreenRect s;
    s.position = glm::vec2(rect.min.x * scale, (size.y - rect.min.y - rect.size.y) * scale);
    s.size = glm::max(glm::vec2(rect.size * scale), glm::vec2(0.0f));
    return s;
}

Vec2 UiCanvas::ToCanvas(glm::vec2 pixel) const { return Vec2(pixel.x / scale, size.y - pixel.y / scale); }

UiRect PlaceWidget(const Widget& widget, const UiRect& parent) {
    const Vec2 size = glm::max(widget.size, Vec2(0.0f));
    const Vec2 pivotAt = parent.min + widget.anchor * parent.size + widget.offset;
    return UiRect{pivotAt - widget.pivot * size, size};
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
    if (const Widget* w = FirstWidget(*object)) return PlaceWidget(*w, parent);
    return parent;
}

}  // namespace

UiRect LayoutWidget(const Widget& widget, const UiCanvas& canvas) {
    return PlaceWidget(widget, ObjectRect(widget.Object().Parent(), canvas));
}

}  // namespace racer
