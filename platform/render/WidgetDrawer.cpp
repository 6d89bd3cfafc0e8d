#include "platform/render/WidgetDrawer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/ui/PointerControl.h"

namespace racer {

namespace {

constexpr float kDisabledFade = 0.45f;  // opacity share of a button or toggle that cannot be clicked
constexpr float kPressedDarken = 0.7f;  // colour share of a held button
constexpr glm::vec4 kDarkText{0.08f, 0.08f, 0.1f, 1.0f};
constexpr glm::vec4 kLightText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kAccent{1.0f, 0.62f, 0.1f, 1.0f};  // the wheel's top mark, a toggle's tick

glm::vec4 Faded(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

float Luminance(glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TextAlign AlignOf(int alignment) {
    return alignment <= 0 ? TextAlign::Left : (alignment >= 2 ? TextAlign::Right : TextAlign::Center);
}

PointerControl* ControlOn(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (auto* control = dynamic_cast<PointerControl*>(c.get())) return control;
    return nullptr;
}

}  // namespace

WidgetDrawer::~WidgetDrawer() { ForgetScene(); }

void WidgetDrawer::ForgetScene() {
    for (auto& [image, uploaded] : images) overlay.UnloadImage(uploaded.image);
    images.clear();
    scene = nullptr;
}

void WidgetDrawer::Draw(const Scene& drawn, glm::ivec2 framebufferPixels, const UiInsets& safeAreaPixels) {
    if (!overlay.IsReady()) return;
    if (&drawn != scene) {
        ForgetScene();
        scene = &drawn;
    }
    const UiCanvas canvas = UiCanvas::For(framebufferPixels, safeAreaPixels);
    overlay.Begin(glm::ivec2(canvas.pixels));
    VisitWidgets(drawn, canvas, [&](const WidgetVisit& v) { DrawVisit(v, canvas); });
    overlay.End();
}

void WidgetDrawer::DrawVisit(const WidgetVisit& v, const UiCanvas& canvas) {
    if (v.alpha <= 0.0f) return;
    const ScreenRect box = canvas.ToScreen(v.rect);
    const ComponentType* type = &v.widget.Type();
    if (type == &ComponentTypeOf<Label>())
        DrawLabel(static_cast<const Label&>(v.widget), box, v.alpha, canvas.scale);
    else if (type == &ComponentTypeOf<Image>())
        DrawImage(static_cast<const Image&>(v.widget), box, v.alpha);
    else if (type == &ComponentTypeOf<Button>())
        DrawButton(static_cast<const Button&>(v.widget), box, v.alpha, canvas.scale);
    else if (type == &ComponentTypeOf<Toggle>())
        DrawToggle(static_cast<const Toggle&>(v.widget), box, v.alpha, canvas.scale);
    else if (type == &ComponentTypeOf<Slider>())
        DrawSlider(static_cast<const Slider&>(v.widget), box, v.alpha);
}

void WidgetDrawer::DrawLabel(const Label& label, const ScreenRect& box, float alpha, float scale) {
    if (label.text.empty()) return;
    TextStyle style;
    style.pixelSize = std::max(label.fontSize * scale, 1.0f);
    style.color = label.color;
    style.align = AlignOf(label.alignment);
    style.verticalAlign = VerticalAlign::Middle;
    style.opacity = alpha;
    // A soft shadow keeps white text readable over a bright sky. Only for plain text: a shadow of
    // tagged text would take the tags' colours.
    if (label.text.find('<') == std::string::npos) {
        TextStyle shadow = style;
        shadow.color = glm::vec4(0.0f, 0.0f, 0.0f, 0.55f * label.color.a);
        const float d = std::max(1.0f, std::round(style.pixelSize * 0.05f));
        ScreenRect shifted = box;
        shifted.position += glm::vec2(d, d);
        overlay.DrawText(label.text, shifted, shadow);
    }
    overlay.DrawText(label.text, box, style);
}

void WidgetDrawer::DrawImage(const Image& image, const ScreenRect& box, float alpha) {
    const glm::vec4 color = Faded(image.color, alpha);
    const glm::vec2 centre = box.position + box.size * 0.5f;
    const float radius = std::min(box.size.x, box.size.y) * 0.5f;

    if (image.circle) {
        if (const PointerControl* control = ControlOn(image.Object())) {
            // The steering wheel: rim, three spokes and a hub, with a mark at the top of the rim
            // that shows how far it is turned.
            const float turn = glm::radians(control->DrawnRotation());
            const glm::vec4 rim = Faded(glm::mix(image.color, glm::vec4(1.0f), 0.35f), alpha);
            overlay.DrawCircle(centre, radius, color);
            overlay.DrawRing(centre, radius * 0.74f, radius, rim);
            const float spokeLength = radius * 0.78f;
            for (const float spoke : {-0.5f * glm::pi<float>(), 0.5f * glm::pi<float>(), glm::pi<float>()}) {
                // Screen angles clockwise from straight up; y grows downwards.
                const float a = spoke + turn;
                const glm::vec2 dir(std::sin(a), -std::cos(a));
                overlay.DrawRotatedRect(centre + dir * (spokeLength * 0.5f), glm::vec2(radius * 0.16f, spokeLength), a,
                                        rim);
            }
            overlay.DrawCircle(centre, radius * 0.24f, rim);
            const glm::vec2 top(std::sin(turn), -std::cos(turn));
            overlay.DrawRotatedRect(centre + top * (radius * 0.87f), glm::vec2(radius * 0.12f, radius * 0.24f), turn,
                                    Faded(kAccent, alpha));
            return;
        }
        overlay.DrawCircle(centre, radius, color);
        return;
    }

    ScreenRect filled = box;
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    filled.size.x *= fill;
    if (filled.size.x <= 0.0f) return;
    if (!image.pixels.empty() && image.pixelWidth > 0 && image.pixelHeight > 0 &&
        image.pixels.size() >= static_cast<size_t>(image.pixelWidth) * static_cast<size_t>(image.pixelHeight) * 4) {
        Uploaded& up = images[&image];
        if (up.version != image.pixelsVersion) {
            overlay.UnloadImage(up.image);
            up.image = overlay.LoadImage(image.pixels.data(), image.pixelWidth, image.pixelHeight);
            up.version = image.pixelsVersion;
        }
        if (up.image.IsValid()) {
            overlay.DrawImage(up.image, filled, color, ScreenRect{{0.0f, 0.0f}, {fill, 1.0f}});
            return;
        }
    }
    overlay.DrawRect(filled, color);
}

void WidgetDrawer::DrawCaption(std::string_view text, const ScreenRect& box, glm::vec4 background, float alpha,
                               float scale) {
    if (text.empty()) return;
    TextStyle style;
    style.align = TextAlign::Center;
    style.verticalAlign = VerticalAlign::Middle;
    style.color = Luminance(background) > 0.55f && background.a > 0.5f ? kDarkText : kLightText;
    style.opacity = alpha;
    // As large as the button allows, up to a comfortable reading size, and never wider than it.
    style.pixelSize = std::max(std::min(box.size.y * 0.5f, 30.0f * scale), 1.0f);
    const float width = overlay.MeasureText(text, style.pixelSize).x;
    if (width > box.size.x * 0.9f && width > 0.0f)
        style.pixelSize = std::max(style.pixelSize * box.size.x * 0.9f / width, 1.0f);
    overlay.DrawText(text, box, style);
}

void WidgetDrawer::DrawButton(const Button& button, const ScreenRect& box, float alpha, float scale) {
    const bool clickable = button.IsInteractable();
    const float a = clickable ? alpha : alpha * kDisabledFade;
    glm::vec4 background = button.color;
    if (button.pressed)
        background = glm::vec4(glm::vec3(background) * kPressedDarken, std::min(1.0f, background.a + 0.2f));
    overlay.DrawRect(box, Faded(background, a));
    DrawCaption(button.text, box, background, a, scale);
    if (button.focused && clickable) DrawFocusRing(box, alpha, scale);
}

void WidgetDrawer::DrawFocusRing(const ScreenRect& box, float alpha, float scale) {
    // A bright frame just outside the widget: clear on any background, never hiding the caption.
    const float w = std::max(3.0f * scale, 2.0f);
    const float gap = std::max(3.0f * scale, 1.0f);
    const glm::vec2 at = box.position - glm::vec2(gap + w);
    const glm::vec2 size = box.size + glm::vec2(2.0f * (gap + w));
    const glm::vec4 c = Faded(kLightText, alpha);
    overlay.DrawRect(ScreenRect{at, glm::vec2(size.x, w)}, c);
    overlay.DrawRect(ScreenRect{at + glm::vec2(0.0f, size.y - w), glm::vec2(size.x, w)}, c);
    overlay.DrawRect(ScreenRect{at, glm::vec2(w, size.y)}, c);
    overlay.DrawRect(ScreenRect{at + glm::vec2(size.x - w, 0.0f), glm::vec2(w, size.y)}, c);
}

void WidgetDrawer::DrawToggle(const Toggle& toggle, const ScreenRect& box, float alpha, float scale) {
    const float a = toggle.IsInteractable() ? alpha : alpha * kDisabledFade;
    const float side = box.size.y * 0.8f;
    const glm::vec2 boxAt = box.position + glm::vec2(box.size.y * 0.1f, (box.size.y - side) * 0.5f);
    const glm::vec2 centre = boxAt + glm::vec2(side * 0.5f);
    const glm::vec4 frame = Faded(toggle.color, a);
    const glm::vec4 well = Faded(kDarkText, a * 0.85f);
    if (toggle.group) {  // radio buttons are round
        overlay.DrawCircle(centre, side * 0.5f, frame);
        overlay.DrawCircle(centre, side * 0.38f, well);
        if (toggle.isOn) overlay.DrawCircle(centre, side * 0.24f, Faded(kAccent, a));
    } else {
        overlay.DrawRect(ScreenRect{boxAt, glm::vec2(side)}, frame);
        overlay.DrawRect(ScreenRect{boxAt + glm::vec2(side * 0.12f), glm::vec2(side * 0.76f)}, well);
        if (toggle.isOn)
            overlay.DrawRect(ScreenRect{boxAt + glm::vec2(side * 0.26f), glm::vec2(side * 0.48f)}, Faded(kAccent, a));
    }
    if (toggle.focused && toggle.IsInteractable()) DrawFocusRing(box, alpha, scale);
    if (toggle.text.empty()) return;
    TextStyle style;
    style.align = TextAlign::Left;
    style.verticalAlign = VerticalAlign::Middle;
    style.pixelSize = std::max(std::min(box.size.y * 0.6f, 28.0f * scale), 1.0f);
    style.opacity = a;
    const float left = side + box.size.y * 0.35f;
    overlay.DrawText(
        toggle.text,
        ScreenRect{box.position + glm::vec2(left, 0.0f), glm::vec2(std::max(box.size.x - left, 0.0f), box.size.y)},
        style);
}

void WidgetDrawer::DrawSlider(const Slider& slider, const ScreenRect& box, float alpha) {
    const float range = slider.maxValue - slider.minValue;
    const float t = range != 0.0f ? std::clamp((slider.value - slider.minValue) / range, 0.0f, 1.0f) : 0.0f;
    const float a = slider.interactable ? alpha : alpha * kDisabledFade;
    const float trackHeight = std::max(box.size.y * 0.3f, 1.0f);
    const glm::vec2 trackAt = box.position + glm::vec2(0.0f, (box.size.y - trackHeight) * 0.5f);
    overlay.DrawRect(ScreenRect{trackAt, glm::vec2(box.size.x, trackHeight)}, Faded(kDarkText, a * 0.8f));
    overlay.DrawRect(ScreenRect{trackAt, glm::vec2(box.size.x * t, trackHeight)}, Faded(slider.color, a));
    overlay.DrawCircle(glm::vec2(box.position.x + box.size.x * t, box.position.y + box.size.y * 0.5f),
                       box.size.y * 0.5f, Faded(glm::mix(slider.color, glm::vec4(1.0f), 0.5f), a));
}

}  // namespace racer
