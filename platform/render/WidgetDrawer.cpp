/*
 * Turns a scene's widgets into 2D overlay calls. Draw works out the canvas, opens the overlay, and
 * has VisitWidgets call DrawVisit, which gathers style, pixel box, opacity and scale into a Look
 * and picks the drawing method by widget type. Those methods share the small colour and box
 * helpers and the panel, caption, icon and focus ring routines. Within each one the order of calls
 * is the stacking order, so shadows and edges come before faces, and text comes last. Textures
 * made from image pixels are cached per widget and dropped when another scene is drawn.
 */
#include "platform/render/WidgetDrawer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/ui/PointerControl.h"

namespace racer {

namespace {

constexpr float kPressedShade = 0.8f;   // colour share of a held button's fill
constexpr float kLipShade = 0.62f;      // colour share of the edge under a button's face
constexpr float kLipDepth = 4.0f;       // reference units the face stands above its edge
constexpr float kPressedSink = 3.0f;    // reference units a held button's face goes down
constexpr float kFocusGap = 4.0f;       // reference units between a widget and its focus ring
constexpr float kFocusWidth = 3.0f;     // reference units
constexpr float kDisabledFade = 0.6f;   // opacity share of a control or toggle that cannot be used

glm::vec4 Faded(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }
glm::vec4 Shade(glm::vec4 c, float share) { return {c.r * share, c.g * share, c.b * share, c.a}; }
glm::vec4 Tinted(glm::vec4 c, glm::vec4 tint) { return c * tint; }

// These are the Rec. 709 weights, applied to the colour values as they stand. They add up to 1, so
// white gives 1 and pure green 0.7152; alpha plays no part.
float Luminance(glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Values outside 0 to 2 fall to the nearer end: -1 gives Left and 5 gives Right.
TextAlign AlignOf(int alignment) {
    return alignment <= 0 ? TextAlign::Left : (alignment >= 2 ? TextAlign::Right : TextAlign::Center);
}

// Finds the first component that is a PointerControl or derives from it, or null. DrawImage uses
// the result to tell a steering wheel from a plain disc.
PointerControl* ControlOn(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (auto* control = dynamic_cast<PointerControl*>(c.get())) return control;
    return nullptr;
}

// The box grows on all four sides about the same centre. A negative amount shrinks it, which the
// button's sheen relies on.
ScreenRect Grown(const ScreenRect& r, float by) {
    return ScreenRect{r.position - glm::vec2(by), r.size + glm::vec2(2.0f * by)};
}

ScreenRect Moved(const ScreenRect& r, glm::vec2 by) { return ScreenRect{r.position + by, r.size}; }

// The corner radius of a widget: the style's, but never more than a third of its shorter side,
// so that small widgets stay boxes with round corners rather than turning into pills.
float Radius(const WidgetStyle& style, const ScreenRect& box, float scale, float share = 1.0f) {
    // With a scaled style radius of 20, a 90 by 30 box gets min(20, 30 / 3) = 10.
    return std::min(style.cornerRadius * scale * share, std::min(box.size.x, box.size.y) / 3.0f);
}

// A readable outline and shadow for light text over anything.
void AddTextShadow(TextStyle& text, const WidgetStyle& style, float alpha) {
    // Everything here follows from pixelSize, so the size must be final before the call. At 40 px
    // the outline is 1.8 px and the shadow falls 1.2 px right and 2.4 px down; small text keeps at
    // least 1 px of each.
    const float px = text.pixelSize;
    text.outlineColor = glm::vec4(glm::vec3(style.textShadowColor), style.textShadowColor.a * 0.32f * alpha);
    text.outlineWidth = std::max(1.0f, px * 0.045f);
    text.shadowColor = glm::vec4(glm::vec3(style.textShadowColor), style.textShadowColor.a * 0.55f * alpha);
    text.shadowOffset = glm::vec2(std::max(1.0f, px * 0.03f), std::max(1.0f, px * 0.06f));
}

}  // namespace

// Cached textures are released through the overlay reference, so the overlay must outlive this
// drawer.
WidgetDrawer::~WidgetDrawer() { ForgetScene(); }

void WidgetDrawer::ForgetScene() {
    for (auto& [image, uploaded] : images) overlay.UnloadImage(uploaded.image);
    images.clear();
    scene = nullptr;
}

void WidgetDrawer::Draw(const Scene& drawn, glm::ivec2 framebufferPixels, const UiInsets& safeAreaPixels) {
    if (!overlay.IsReady()) return;
    // The cache is keyed by the address of an Image widget, which means nothing in another scene,
    // so it is emptied before the new scene is laid out.
    if (&drawn != scene) {
        ForgetScene();
        scene = &drawn;
    }
    const UiCanvas canvas = UiCanvas::For(framebufferPixels, safeAreaPixels);
    // Every overlay call made by the methods below falls between Begin and End, and the pixel size
    // given here is the one the canvas was laid out for.
    overlay.Begin(glm::ivec2(canvas.pixels));
    VisitWidgets(drawn, canvas, [&](const WidgetVisit& v) { DrawVisit(v, canvas); });
    overlay.End();
}

void WidgetDrawer::DrawVisit(const WidgetVisit& v, const UiCanvas& canvas) {
    if (v.alpha <= 0.0f) return;
    // From here on boxes are in framebuffer pixels with y growing downwards. Sizes in reference
    // units, such as kLipDepth or the style's borderWidth, have to be multiplied by look.scale
    // before use.
    const Look look{StyleFor(v.widget.Object()), canvas.ToScreen(v.rect), v.alpha, canvas.scale};
    const ComponentType* type = &v.widget.Type();
    // The type is compared exactly, which is what makes the static_casts valid. A widget of some
    // other type matches no branch and draws nothing, so a new widget type needs its own branch
    // here.
    if (type == &ComponentTypeOf<Label>())
        DrawLabel(static_cast<const Label&>(v.widget), look);
    else if (type == &ComponentTypeOf<Image>())
        DrawImage(static_cast<const Image&>(v.widget), look);
    else if (type == &ComponentTypeOf<Button>())
        DrawButton(static_cast<const Button&>(v.widget), look);
    else if (type == &ComponentTypeOf<Toggle>())
        DrawToggle(static_cast<const Toggle&>(v.widget), look);
    else if (type == &ComponentTypeOf<Slider>())
        DrawSlider(static_cast<const Slider&>(v.widget), look);
}

void WidgetDrawer::DrawLabel(const Label& label, const Look& look) {
    if (label.Text().empty()) return;
    TextStyle text;
    // A tiny canvas scale could bring the size close to zero, so it stops at 1 px.
    text.pixelSize = std::max(label.fontSize * look.scale, 1.0f);
    text.color = label.color;
    text.align = AlignOf(label.alignment);
    text.verticalAlign = VerticalAlign::Middle;
    // Group opacity travels in its own field and is not multiplied into the colour, so
    // AddTextShadow gets only the label's own alpha.
    text.opacity = look.alpha;
    text.bold = label.bold;
    // Dark text on a light card needs no shadow; light text over the sky or a panel does.
    if (Luminance(label.color) > 0.35f) AddTextShadow(text, look.style, label.color.a);
    overlay.DrawText(label.text, look.box, text);
}

void WidgetDrawer::DrawPanel(const ScreenRect& box, glm::vec4 fill, glm::vec4 border, float radius, const Look& look,
                             bool shadow) {
    const WidgetStyle& style = look.style;
    // The shadow goes first so that the fill covers its middle. Its strength follows the fill: a
    // fill alpha of 0.5 gives 0.8 of the style's shadow, and from 0.7 upwards it is full.
    if (shadow && style.shadowColor.a > 0.0f) {
        const float spread = style.shadowSize * look.scale;
        overlay.DrawRoundedRect(Moved(box, glm::vec2(0.0f, style.shadowOffset * look.scale)), radius + spread * 0.25f,
                                Faded(style.shadowColor, look.alpha * std::min(1.0f, fill.a + 0.3f)), spread);
    }
    overlay.DrawRoundedRect(box, radius, Faded(fill, look.alpha));
    // Passing a border with zero alpha is how callers ask for none. A border that is drawn is at
    // least 1 px thick, so it survives small canvas scales.
    if (border.a > 0.0f && style.borderWidth > 0.0f)
        overlay.DrawRoundedFrame(box, radius, std::max(1.0f, style.borderWidth * look.scale), Faded(border, look.alpha));
}

void WidgetDrawer::DrawImage(const Image& image, const Look& look) {
    const ScreenRect& box = look.box;
    const float alpha = look.alpha;
    const WidgetStyle& style = look.style;
    // Group opacity is already multiplied in here, so this colour must not be faded a second time
    // further down.
    const glm::vec4 color = Faded(image.color, alpha);
    const glm::vec2 centre = box.position + box.size * 0.5f;
    const float radius = std::min(box.size.x, box.size.y) * 0.5f;

    // Round images return from this branch, so fillAmount, pixels and look have no effect on them.
    if (image.circle) {
        if (const PointerControl* control = ControlOn(image.Object())) {
            // The steering wheel: rim, three spokes and a hub, with a mark at the top of the rim
            // that shows how far it is turned, and a light outline that shows on dark asphalt.
            const float turn = glm::radians(control->DrawnRotation());
            // The mix covers alpha as well as colour, so the rim is more solid than the disc: a
            // disc alpha of 0.4 becomes 0.4 * 0.65 + 0.35 = 0.61.
            const glm::vec4 rim = Faded(glm::mix(image.color, glm::vec4(1.0f), 0.35f), alpha);
            overlay.DrawCircle(centre, radius, color);
            overlay.DrawRing(centre, radius * 0.74f, radius, rim);
            const float outline = std::max(1.5f, style.borderWidth * look.scale * 1.25f);
            overlay.DrawRing(centre, radius - outline, radius, Faded(style.controlBorderColor, alpha));
            overlay.DrawRing(centre, radius * 0.74f - outline * 0.5f, radius * 0.74f + outline * 0.5f,
                             Faded(style.controlBorderColor, alpha * 0.5f));
            // Slightly longer than the rim's inner radius of 0.74, so the spokes run into the rim
            // without a gap.
            const float spokeLength = radius * 0.78f;
            // Unturned, the three angles point left, right and straight down, which leaves the top
            // free for the mark.
            for (const float spoke : {-0.5f * glm::pi<float>(), 0.5f * glm::pi<float>(), glm::pi<float>()}) {
                // Screen angles clockwise from straight up; y grows downwards.
                const float a = spoke + turn;
                // An angle of 0 gives (0, -1), which is up on the screen, and a quarter turn gives
                // (1, 0), to the right. The same angle is passed as the rectangle's rotation, so
                // each spoke lies along its own direction.
                const glm::vec2 dir(std::sin(a), -std::cos(a));
                overlay.DrawRotatedRect(centre + dir * (spokeLength * 0.5f), glm::vec2(radius * 0.16f, spokeLength), a,
                                        rim);
            }
            overlay.DrawCircle(centre, radius * 0.24f, rim);
            // The mark sits at 0.87 of the radius, the middle of the rim, and its length of 0.24
            // covers 0.75 to 0.99, so it stays within the rim.
            const glm::vec2 top(std::sin(turn), -std::cos(turn));
            overlay.DrawRotatedRect(centre + top * (radius * 0.87f), glm::vec2(radius * 0.12f, radius * 0.24f), turn,
                                    Faded(style.accentColor, alpha));
            return;
        }
        overlay.DrawCircle(centre, radius, color);
        return;
    }

    ScreenRect filled = box;
    // Images fill from the left: a 200 px box at fillAmount 0.25 is drawn 50 px wide. At zero or
    // below nothing is drawn, and no texture is uploaded either.
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    filled.size.x *= fill;
    if (filled.size.x <= 0.0f) return;
    // LoadImage is given only a pointer and a size, so the array must hold at least 4 bytes for
    // each pixel. An image that fails this test is drawn by its look instead.
    if (!image.pixels.empty() && image.pixelWidth > 0 && image.pixelHeight > 0 &&
        image.pixels.size() >= static_cast<size_t>(image.pixelWidth) * static_cast<size_t>(image.pixelHeight) * 4) {
        // A new entry starts at version -1, so an image whose pixelsVersion is 0 or more is
        // uploaded the first time it is drawn.
        Uploaded& up = images[&image];
        if (up.version != image.pixelsVersion) {
            overlay.UnloadImage(up.image);
            up.image = overlay.LoadImage(image.pixels.data(), image.pixelWidth, image.pixelHeight);
            // The version is stored even if the upload gave no valid image. That image then falls
            // through to its look and is not tried again until pixelsVersion changes.
            up.version = image.pixelsVersion;
        }
        if (up.image.IsValid()) {
            // The source rectangle is cut to the same share as the box, so a partly filled image
            // is uncovered from the left and not squeezed.
            overlay.DrawImage(up.image, filled, color, ScreenRect{{0.0f, 0.0f}, {fill, 1.0f}});
            return;
        }
    }
    if (image.look == "panel") {
        // The radius comes from the filled part and not the whole box, so a nearly empty bar keeps
        // fitting corners: 9 px of width allows at most 3 px.
        DrawPanel(filled, Tinted(style.panelColor, image.color), style.panelBorderColor, Radius(style, filled, look.scale),
                  look, true);
        return;
    }
    // A plate is flatter than a panel: three quarters of the corner radius, with no border and no
    // shadow.
    if (image.look == "plate") {
        overlay.DrawRoundedRect(filled, Radius(style, filled, look.scale, 0.75f),
                                Faded(Tinted(style.plateColor, image.color), alpha));
        return;
    }
    overlay.DrawRect(filled, color);
}

void WidgetDrawer::DrawCaption(std::string_view text, const ScreenRect& box, glm::vec4 color, bool shadowed,
                               const Look& look) {
    if (text.empty()) return;
    TextStyle style;
    style.align = TextAlign::Center;
    style.verticalAlign = VerticalAlign::Middle;
    style.color = color;
    style.opacity = look.alpha;
    // As large as the button allows, up to a comfortable reading size, and never wider than it.
    style.pixelSize = std::max(std::min(box.size.y * 0.5f, 30.0f * look.scale), 1.0f);
    style.bold = true;
    // The text is measured once at the starting size and then scaled in proportion. On a 100 by 40
    // button at scale 1 the size starts at 20; a width of 172 px brings it down to 20 * 86 / 172 =
    // 10.
    const float width = overlay.MeasureText(text, style.pixelSize, true, true).x;
    if (width > box.size.x * 0.86f && width > 0.0f)
        style.pixelSize = std::max(style.pixelSize * box.size.x * 0.86f / width, 1.0f);
    // This has to follow the fitting above, because the outline and shadow are derived from the
    // final pixelSize.
    if (shadowed) AddTextShadow(style, look.style, color.a);
    overlay.DrawText(text, box, style);
}

void WidgetDrawer::DrawIcon(std::string_view icon, const ScreenRect& box, glm::vec4 color, const Look& look) {
    const glm::vec2 c = box.position + box.size * 0.5f;
    const float s = std::min(box.size.x, box.size.y);
    const glm::vec4 ink = Faded(color, look.alpha);
    if (icon == "pause") {
        // In a 100 px square each bar is 13 by 44 px with its centre 12 px off the middle, which
        // leaves a gap of 11 px between them.
        const glm::vec2 bar(s * 0.13f, s * 0.44f);
        for (const float side : {-1.0f, 1.0f}) {
            const glm::vec2 at = c + glm::vec2(side * s * 0.12f, 0.0f) - bar * 0.5f;
            overlay.DrawRoundedRect(ScreenRect{at, bar}, bar.x * 0.3f, ink);
        }
        return;
    }
    // Arrows: a triangle pointing its way, a third of the button across.
    glm::vec2 tip(0.0f), across(0.0f);
    if (icon == "left") tip = {-1.0f, 0.0f};
    else if (icon == "right") tip = {1.0f, 0.0f};
    else if (icon == "up") tip = {0.0f, -1.0f};
    else if (icon == "down") tip = {0.0f, 1.0f};
    else return;
    // A quarter turn of tip, so one set of corner formulas serves all four directions.
    across = {-tip.y, tip.x};
    // In a 100 px square h is 20: the point lies 20 px ahead of the centre, the base 16 px behind
    // it, and the base is 44 px wide.
    const float h = s * 0.2f;
    const glm::vec2 point = c + tip * h, back = c - tip * (h * 0.8f);
    // The third corner is the middle of the base, so the quad shows as a triangle.
    overlay.DrawQuad(point, back + across * h * 1.1f, back, back - across * h * 1.1f, ink);
}

void WidgetDrawer::DrawFocusRing(const ScreenRect& box, float radius, const Look& look) {
    // Each radius grows by as much as its box, which keeps the corners concentric. At scale 1 the
    // ring's box is 4 + 3 = 7 px out with radius + 7, and the glow's is 10 px out with radius +
    // 10.
    const float gap = kFocusGap * look.scale, width = std::max(2.0f, kFocusWidth * look.scale);
    const ScreenRect ring = Grown(box, gap + width);
    const glm::vec4 c = look.style.focusColor;
    // A soft glow and a crisp ring: clear on light and dark backgrounds alike.
    overlay.DrawRoundedRect(Grown(ring, width), radius + gap + 2.0f * width, Faded(c, look.alpha * 0.25f), 3.0f * width);
    overlay.DrawRoundedFrame(ring, radius + gap + width, width, Faded(c, look.alpha));
}

void WidgetDrawer::DrawButton(const Button& button, const Look& look) {
    const WidgetStyle& style = look.style;
    const bool clickable = button.IsInteractable();
    ScreenRect face = look.box;

    // Controls are drawn flat and return early; the raised face, edge and sheen below belong to
    // the other looks.
    if (button.look == "control") {
        // On-screen driving controls: see-through with a light outline, so they read on bright
        // sky and dark asphalt; held, they light up.
        const float radius = Radius(style, face, look.scale, 1.5f);
        const float a = clickable ? 1.0f : kDisabledFade;
        const glm::vec4 fill = Tinted(button.pressed ? style.controlPressedColor : style.controlColor, button.color);
        glm::vec4 border = Tinted(style.controlBorderColor, button.color);
        // The tint may already have changed the border's alpha, so the extra 0.25 is capped at 1.
        if (button.pressed) border.a = std::min(1.0f, border.a + 0.25f);
        const float width = std::max(1.5f, style.borderWidth * look.scale * (button.pressed ? 2.0f : 1.25f));
        overlay.DrawRoundedRect(face, radius, Faded(fill, look.alpha * a));
        overlay.DrawRoundedFrame(face, radius, width, Faded(border, look.alpha * a));
        // The held fill takes dark ink and the resting one light ink. DrawCaption is told to leave
        // out the text shadow in the held case.
        const glm::vec4 ink = Faded(button.pressed ? style.darkTextColor : style.lightTextColor, a);
        if (!button.icon.empty())
            DrawIcon(button.icon, face, ink, look);
        else
            DrawCaption(button.text, face, ink, !button.pressed, look);
        if (button.focused && clickable) DrawFocusRing(face, radius, look);
        return;
    }

    const float radius = Radius(style, face, look.scale);
    glm::vec4 fill = Tinted(button.look == "accent" ? style.accentColor : style.buttonColor, button.color);
    // Dark ink needs a fill that is both light and mostly solid. A pale but see-through fill gets
    // light ink, because what lies behind it shows through.
    glm::vec4 ink = Luminance(fill) > 0.5f && fill.a > 0.5f ? style.darkTextColor : style.lightTextColor;
    // This comes after the ink is chosen, so the disabled colours replace both the tint and the
    // contrast pick.
    if (!clickable) {
        fill = style.disabledColor;
        ink = style.disabledTextColor;
    }
    // The face stands on a darker edge; held, it sinks onto it.
    const float lip = kLipDepth * look.scale;
    // A held face goes down 3 of the lip's 4 units, so a thin edge stays visible: at scale 2 the
    // lip is 8 px, the sink 6 px, and 2 px remain.
    const float sink = clickable && button.pressed ? kPressedSink * look.scale : 0.0f;
    // Shading comes before the edge is drawn, so the edge darkens with the face: a held button's
    // edge has 0.8 * 0.62, about 0.5, of the fill's colour.
    if (clickable && button.pressed) fill = Shade(fill, kPressedShade);
    if (clickable) {
        // The edge is a box of the same size moved down by the lip, and the face then covers all
        // but its lowest strip. It also carries the button's drop shadow, which goes away while
        // held. A disabled button has neither and lies flat.
        const ScreenRect edge = Moved(face, glm::vec2(0.0f, lip));
        DrawPanel(edge, Shade(fill, kLipShade), glm::vec4(0.0f), radius, look, !button.pressed);
    }
    // Only the face moves. The sheen, icon and caption are placed on it and sink along, while
    // look.box keeps the resting position for the focus ring.
    face = Moved(face, glm::vec2(0.0f, sink));
    // The border's alpha is multiplied by the fill's, so a see-through button does not keep a
    // solid outline.
    DrawPanel(face, fill, clickable ? style.buttonBorderColor * glm::vec4(1, 1, 1, fill.a) : glm::vec4(0.0f), radius,
              look, false);
    // A faint sheen on the upper half gives the face some shape.
    if (clickable) {
        // Half the face's height, then drawn 2 units in from each side so that it stays clear of
        // the border.
        ScreenRect sheen = face;
        sheen.size.y *= 0.5f;
        overlay.DrawRoundedRect(Grown(sheen, -2.0f * look.scale), radius * 0.8f,
                                Faded(glm::vec4(1.0f, 1.0f, 1.0f, 0.12f), look.alpha * fill.a));
    }
    if (!button.icon.empty())
        DrawIcon(button.icon, face, ink, look);
    else
        DrawCaption(button.text, face, ink, Luminance(ink) > 0.5f, look);
    // Face and edge together are taller than the box by the lip, so moving the ring down half of
    // it centres it on both. The ring does not move while the button is held.
    if (button.focused && clickable) DrawFocusRing(Moved(look.box, glm::vec2(0.0f, lip * 0.5f)), radius, look);
}

void WidgetDrawer::DrawToggle(const Toggle& toggle, const Look& look) {
    const WidgetStyle& style = look.style;
    const ScreenRect& box = look.box;
    const bool usable = toggle.IsInteractable();
    const float a = usable ? 1.0f : kDisabledFade;
    const glm::vec4 on = Tinted(style.accentColor, toggle.color), off = Tinted(style.offColor, toggle.color);

    // Belonging to a group changes the shape of the toggle, not just its colour: the caption goes
    // inside the segment, whereas a lone switch has its text to the right.
    if (toggle.group) {
        // One choice of a set: a segment, filled when chosen.
        const float radius = Radius(style, box, look.scale, 0.75f);
        overlay.DrawRoundedRect(box, radius, Faded(toggle.isOn ? on : off, look.alpha * a));
        overlay.DrawRoundedFrame(box, radius, std::max(1.0f, style.borderWidth * look.scale),
                                 Faded(toggle.isOn ? glm::vec4(1.0f, 1.0f, 1.0f, 0.45f) : style.panelBorderColor,
                                       look.alpha * a));
        const glm::vec4 ink = toggle.isOn ? style.darkTextColor : style.lightTextColor;
        DrawCaption(toggle.text, box, Faded(ink, a), false, look);
        if (toggle.focused && usable) DrawFocusRing(box, radius, look);
        return;
    }

    // A switch: a track with a knob at its left when off, at its right and lit when on.
    const float h = box.size.y * 0.72f;
    const ScreenRect track{box.position + glm::vec2(box.size.y * 0.1f, (box.size.y - h) * 0.5f), glm::vec2(h * 1.8f, h)};
    overlay.DrawRoundedRect(track, h * 0.5f, Faded(toggle.isOn ? on : off, look.alpha * a));
    overlay.DrawRoundedFrame(track, h * 0.5f, std::max(1.0f, style.borderWidth * look.scale),
                             Faded(style.panelBorderColor, look.alpha * a));
    // The knob's centre lies half the track's height in from the end, so a radius of 0.4 leaves a
    // tenth of that height as margin: 3.6 px on a 36 px track.
    const float knob = h * 0.4f;
    const glm::vec2 knobAt(toggle.isOn ? track.position.x + track.size.x - h * 0.5f : track.position.x + h * 0.5f,
                           track.position.y + h * 0.5f);
    overlay.DrawCircle(knobAt + glm::vec2(0.0f, 1.5f * look.scale), knob, Faded(style.shadowColor, look.alpha * a));
    overlay.DrawCircle(knobAt, knob, Faded(toggle.isOn ? glm::vec4(1.0f) : glm::vec4(0.78f, 0.8f, 0.84f, 1.0f),
                                          look.alpha * a));
    if (toggle.focused && usable) DrawFocusRing(track, h * 0.5f, look);
    if (toggle.text.empty()) return;
    TextStyle text;
    text.align = TextAlign::Left;
    text.verticalAlign = VerticalAlign::Middle;
    text.pixelSize = std::max(std::min(box.size.y * 0.6f, 28.0f * look.scale), 1.0f);
    text.color = style.lightTextColor;
    text.opacity = look.alpha * a;
    // The disabled fade is already in text.opacity, so the shadow is built at full strength.
    AddTextShadow(text, style, 1.0f);
    // With a box 50 px high the text starts at 64.8 + 20 = 84.8 px, 15 px after the track ends at
    // 69.8. In a box narrower than that the text's width stops at zero.
    const float left = track.size.x + box.size.y * 0.4f;
    overlay.DrawText(
        toggle.text,
        ScreenRect{box.position + glm::vec2(left, 0.0f), glm::vec2(std::max(box.size.x - left, 0.0f), box.size.y)},
        text);
}

void WidgetDrawer::DrawSlider(const Slider& slider, const Look& look) {
    const WidgetStyle& style = look.style;
    const ScreenRect& box = look.box;
    const float range = slider.maxValue - slider.minValue;
    // Equal limits would divide by zero, so the knob then rests at the left. Limits in reverse
    // order still work: from 10 down to 0, a value of 7 gives -3 / -10 = 0.3.
    const float t = range != 0.0f ? std::clamp((slider.value - slider.minValue) / range, 0.0f, 1.0f) : 0.0f;
    // Unlike in DrawToggle, this already includes the group opacity, so the calls below fade by it
    // alone.
    const float a = slider.interactable ? look.alpha : look.alpha * kDisabledFade;
    const float knob = box.size.y * 0.45f;
    // The track runs between the knob's centres at either end, so the knob never leaves the box.
    const float trackHeight = std::max(box.size.y * 0.28f, 2.0f);
    // A 200 by 40 box has a knob radius of 18, so the knob's centre travels from 18 to 182 px.
    const ScreenRect track{box.position + glm::vec2(knob, (box.size.y - trackHeight) * 0.5f),
                           glm::vec2(std::max(box.size.x - 2.0f * knob, 0.0f), trackHeight)};
    // Growing by half of trackHeight on each side doubles the bar's height, and a radius of
    // trackHeight then rounds its ends fully.
    overlay.DrawRoundedRect(Grown(track, trackHeight * 0.5f), trackHeight, Faded(style.offColor, a));
    ScreenRect filled = Grown(track, trackHeight * 0.5f);
    // The filled bar ends half of trackHeight past the knob's centre at any value, so its round
    // end stays hidden under the knob. At t = 0 a stub of trackHeight remains there.
    filled.size.x = trackHeight + track.size.x * t;
    overlay.DrawRoundedRect(filled, trackHeight, Faded(Tinted(style.accentColor, slider.color), a));
    const glm::vec2 at(track.position.x + track.size.x * t, box.position.y + box.size.y * 0.5f);
    overlay.DrawCircle(at + glm::vec2(0.0f, 2.0f * look.scale), knob, Faded(style.shadowColor, a));
    overlay.DrawCircle(at, knob, Faded(glm::vec4(1.0f), a));
    overlay.DrawRing(at, knob * 0.45f, knob * 0.62f, Faded(Tinted(style.accentColor, slider.color), a));
    // The ring goes round the whole box, because the knob is taller than the track.
    if (slider.focused && slider.interactable) DrawFocusRing(box, box.size.y * 0.5f, look);
}

}  // namespace racer
