#pragma once
// Retained widgets as scene components: their state is plain data that game code sets and
// tests read; the window's front end lays them out, draws them and feeds them pointer input.
//
// Layout: every widget is a rectangle in a reference resolution of 1280 x 720 units. `anchor`
// is a point of the parent rectangle (0..1 each axis, origin bottom-left), `offset` moves the
// widget's pivot from that point in reference units, `size` is its width and height, `pivot`
// the point of the widget (0..1) placed there. Widgets nest through the object tree; a widget
// without a widget parent is laid out in the whole screen.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiAction.h"

namespace racer {

class ComponentRegistry;

class Widget : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};   ///< point of the parent rectangle, 0..1
    Vec2 offset{0.0f, 0.0f};   ///< reference units from the anchor to the pivot
    Vec2 size{100.0f, 40.0f};  ///< reference units
    Vec2 pivot{0.5f, 0.5f};    ///< point of this widget placed at anchor + offset, 0..1
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  ///< tint or background, r g b a in 0..1
};

/// Text with inline colour tags: "<color=#FFD900>Pos:</color> 3".
class Label final : public Widget {
public:
    std::string text;
    float fontSize = 32.0f;  ///< reference units
    int alignment = 1;       ///< 0 left, 1 centre, 2 right
};

/// A picture (a solid rectangle until pixels are set) with an optional fill for gauges.
class Image final : public Widget {
public:
    float fillAmount = 1.0f;   ///< 0..1, the share drawn from the left
    bool circle = false;       ///< drawn as a disc or ring (the on-screen steering wheel)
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
    /// Sets the value clamped to the range; calls the handlers if it changed.
    void SetValue(float v);
};

/// Opacity and interactivity for everything below it; nested groups multiply.
class WidgetGroup final : public Widget {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

/// Effective opacity of a widget: the product of the enclosing groups' alpha.
float EffectiveAlpha(const SceneObject& object);
/// False if any enclosing group is not interactable or does not block raycasts.
bool GroupsAllowInput(const SceneObject& object);

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace racer
