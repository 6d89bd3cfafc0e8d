#pragma once
// Retained widgets as scene components: their state is plain data that game code sets and
// tests read; the window's front end lays them out, draws them and feeds them pointer input.
//
// Layout: every widget is a rectangle in reference units, 1280 x 720 of them for a 16:9 screen
// (platform/render/WidgetLayout.h says how a screen of another shape or size is measured in
// them). A widget is placed inside its parent's rectangle: the rectangle of the nearest enclosing
// widget, or the whole screen for a widget without one.
//
// Each axis is placed in one of two ways:
//   - By its edges. `left`, `right`, `top` and `bottom` each pin one edge of the widget to a
//     fraction of the parent's rectangle (0 = its left or top side, 1 = its right or bottom
//     side), moved by an offset in reference units (positive to the right and down). With both
//     edges of an axis pinned the widget stretches with its parent on that axis (a full-screen
//     cover is all four edges at 0, 0, 1, 1); with one, that edge is pinned and `size` gives the
//     extent (a pedal 40 units in from the bottom-right corner: right [1, -40], bottom [1, -40]).
//   - Without edges, as scene files before edges did: `anchor` is a point of the parent
//     rectangle (0..1 each axis, origin bottom-left, y up), `offset` moves the widget's `pivot`
//     (a point of the widget, 0..1) from it in reference units, `size` is its extent.
//
// The safe area is the part of the screen that a notch, a rounded corner or a system bar does
// not hide. Widgets keep inside it by default: a widget's parent rectangle is cut to the safe
// area before it is placed. A widget with `ignoresSafeArea` is placed in the uncut rectangle
// (backdrops and covers that must reach the screen's edges); its children still keep inside
// the safe area unless they ignore it too.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Math.h"
#include "platform/ui/UiAction.h"

namespace racer {

class ComponentRegistry;

/// Where one edge of a widget goes: `fraction` of the parent's rectangle (0 = its left or top
/// side, 1 = its right or bottom side) plus `offset` reference units (positive right or down).
/// A scene file writes it as [fraction, offset], or as a bare fraction for an offset of 0.
struct WidgetEdge {
    float fraction = 0.0f;
    float offset = 0.0f;
};

class Widget : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};   ///< point of the parent rectangle, 0..1, y up (axes without edges)
    Vec2 offset{0.0f, 0.0f};   ///< reference units from the anchor to the pivot (axes without edges)
    Vec2 size{100.0f, 40.0f};  ///< reference units (an axis with both edges pinned ignores it)
    Vec2 pivot{0.5f, 0.5f};    ///< point of this widget placed at anchor + offset, 0..1 (axes without edges)
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  ///< tint or background, r g b a in 0..1

    std::optional<WidgetEdge> left, right, top, bottom;  ///< pinned edges, if any (see above)
    bool ignoresSafeArea = false;  ///< placed in the parent's whole rectangle, notch or not

    /// Pins all four edges to the parent's sides, `inset` reference units in: the widget
    /// stretches over the whole parent (an inset of 0 covers it).
    void Fill(float inset = 0.0f) {
        left = WidgetEdge{0.0f, inset};
        right = WidgetEdge{1.0f, -inset};
        top = WidgetEdge{0.0f, inset};
        bottom = WidgetEdge{1.0f, -inset};
    }
    /// Pins the widget by two of its edges to a corner of the parent, `margin` reference units in
    /// both ways, keeping `size`. corner: (0, 0) top-left, (1, 0) top-right, (0, 1) bottom-left,
    /// (1, 1) bottom-right.
    void PinToCorner(Vec2 corner, Vec2 margin) {
        const bool atLeft = corner.x < 0.5f, atTop = corner.y < 0.5f;
        left.reset();
        right.reset();
        top.reset();
        bottom.reset();
        if (atLeft) left = WidgetEdge{0.0f, margin.x};
        else right = WidgetEdge{1.0f, -margin.x};
        if (atTop) top = WidgetEdge{0.0f, margin.y};
        else bottom = WidgetEdge{1.0f, -margin.y};
    }
};

/// Text with inline colour tags: "<color=#FFD900>Pos:</color> 3".
/// A component that writes some labels' texts only when they are read, not every frame (the
/// race HUD while nothing draws): Label::Text() asks it first.
class LabelWriter {
public:
    /// Brings the texts of the labels this writes up to date (cheap when they are).
    virtual void WriteLabels() = 0;

protected:
    ~LabelWriter() = default;
};

class Label final : public Widget {
public:
    /// What the label shows. A label with a writer may hold an older text until it is read
    /// through Text(); the writer sets and clears itself (a copy of the label has none).
    std::string text;
    const std::string& Text() const {
        if (writer.to) writer.to->WriteLabels();
        return text;
    }
    void SetWriter(LabelWriter* w) { writer.to = w; }
    LabelWriter* Writer() const { return writer.to; }
    float fontSize = 32.0f;  ///< reference units
    int alignment = 1;       ///< 0 left, 1 centre, 2 right
    bool bold = false;       ///< the font's bold face (readouts, titles)

private:
    // Copies of a label (template copies) start without a writer: it writes the original only.
    struct WriterLink {
        LabelWriter* to = nullptr;
        WriterLink() = default;
        WriterLink(const WriterLink&) {}
        WriterLink& operator=(const WriterLink&) { return *this; }
    };
    WriterLink writer;
};

/// A picture (a solid rectangle until pixels are set) with an optional fill for gauges.
class Image final : public Widget {
public:
    float fillAmount = 1.0f;   ///< 0..1, the share drawn from the left
    bool circle = false;       ///< drawn as a disc or ring (the on-screen steering wheel)
    /// "" as it is; "panel" a rounded, bordered card with a shadow and "plate" a see-through
    /// backing for text over the 3D view, both in the style's colour tinted by `color`
    /// (platform/ui/WidgetStyle.h).
    std::string look;
    /// RGBA8 pixels, row 0 at the top; empty for a solid colour.
    std::vector<unsigned char> pixels;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int pixelsVersion = 0;     ///< bumped when pixels change so the front end re-uploads
    void SetPixels(std::vector<unsigned char> rgba, int width, int height) {
        pixels = std::move(rgba);
        pixelWidth = width;
        pixelHeight = height;
        ++pixelsVersion;
    }
};

class Button final : public Widget {
public:
    bool interactable = true;
    std::string text;             ///< caption drawn centred ("" for none)
    std::vector<UiAction> onClick;
    /// Code may also listen (on-screen controls); called after the scene's actions.
    std::function<void()> onClickCode;
    /// Held state, for pedals and arrow buttons: true while a pointer presses it.
    bool pressed = false;
    /// Backs out of its screen: Escape and a gamepad's B click the first shown one that takes
    /// input (a panel's Close, Back or No).
    bool cancel = false;
    /// Keyboard and gamepad focus may land on it (a button with scene actions); false for
    /// buttons with keys of their own (the race's pause button).
    bool navigable = true;
    /// Drawn as focused: set by the keyboard and gamepad focus, never by game code.
    bool focused = false;
    /// The fill it is drawn with (platform/ui/WidgetStyle.h), tinted by `color`: "" the style's
    /// button, "accent" the screen's main action, "control" an on-screen driving control.
    std::string look;
    /// A symbol drawn in the middle instead of the caption: "pause", "left", "right", "up",
    /// "down"; "" for none.
    std::string icon;

    /// A click as the front end or a script delivers it; does nothing if not interactable
    /// (here or in an enclosing group).
    void Click();
    bool IsInteractable() const;
};

/// A switch. Setting it from code with SetIsOnWithoutNotify never calls its handlers; a click
/// flips it and calls them. Toggles sharing a group are a radio set: switching one on, either
/// way, switches the others off (from code: silently too).
class Toggle final : public Widget {
public:
    bool isOn = false;
    bool interactable = true;
    std::string text;
    SceneObject* group = nullptr;       ///< toggles sharing a group object act as radio buttons
    std::vector<UiAction> onValueChanged;
    bool navigable = true;  ///< keyboard and gamepad focus may land on it
    bool focused = false;   ///< drawn as focused (set by the keyboard and gamepad focus)

    void SetIsOnWithoutNotify(bool value);
    /// As a player's click: flips (radio toggles only switch on) and calls the handlers.
    void Click();
    bool IsInteractable() const;
};

class Slider final : public Widget {
public:
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool interactable = true;
    std::vector<UiAction> onValueChanged;
    bool focused = false;  ///< drawn as focused (set by the keyboard and gamepad focus)
    /// Sets the value clamped to the range; calls the handlers if it changed.
    void SetValue(float v);
};

/// Opacity and interactivity for everything below it; nested groups multiply.
class WidgetGroup final : public Widget {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// Groups whose opacity this one takes too (the race's pause button goes with the driving
    /// controls): their alpha and their enclosing groups' multiply into it, their own
    /// `fadesWith` does not. Only the opacity: what is faded out cannot be touched, but it can
    /// still be clicked from code and keys.
    std::vector<WidgetGroup*> fadesWith;

    /// alpha times the opacity of the groups it fades with.
    float OwnAlpha() const;
};

/// Effective opacity of a widget: the product of the enclosing groups' alpha (with the groups
/// each fades with).
float EffectiveAlpha(const SceneObject& object);
/// False if any enclosing group is not interactable or does not block raycasts.
bool GroupsAllowInput(const SceneObject& object);

void RegisterUiComponents(ComponentRegistry& registry);

/// A pinned edge in a scene file: [fraction, offset] or a bare fraction. Giving the field pins
/// the edge; leaving it out leaves the edge free.
template <>
struct FieldTraits<std::optional<WidgetEdge>> {
    static bool Load(std::optional<WidgetEdge>& v, const FieldSource& s, std::string& e) {
        if (s.IsNumber()) {
            v = WidgetEdge{static_cast<float>(s.AsNumber()), 0.0f};
            return true;
        }
        float pair[2];
        if (!LoadFloats<2>(pair, s, e)) {
            e = "expected [fraction, offset] or a fraction";
            return false;
        }
        v = WidgetEdge{pair[0], pair[1]};
        return true;
    }
};

}  // namespace racer
