#pragma once
// How widgets look: the colours, corners and shadows every screen shares. A WidgetStyle on an
// object styles every widget on it and below it (the nearest one up the tree wins); widgets
// with none above them look as a default-made style says, so a scene needs one only to change
// something. The values are plain scene data: "type": "WidgetStyle", "accentColor": [...].
//
// What each widget takes from it (the window's widget drawer draws them):
//   - Buttons are rounded, with a thin border and a soft shadow. Their `look` picks the fill:
//     "" the style's button colour, "accent" its accent colour (the screen's main action),
//     "control" the see-through fill and light outline of the on-screen driving controls,
//     which read on bright sky and on dark asphalt alike. The button's own `color` tints that
//     fill (white, its default, leaves it as the style says). Held, a button is darker and sits
//     lower; one that cannot be clicked is grey with grey text; one with keyboard or gamepad
//     focus wears a ring in the focus colour.
//   - Toggles in a group are the segments of a choice (the one switched on filled with the
//     accent colour); a toggle on its own is a switch whose knob slides right and lights up
//     when it is on.
//   - Sliders: a rounded track filled with the accent colour up to a round knob.
//   - Images with the look "panel" are the screen's cards: rounded, bordered, with a shadow;
//     "plate" is a quiet see-through backing for text over the 3D view (the HUD's clocks).
//     Other images are drawn as they are.
//   - Labels get an outline and a soft shadow in the text shadow colour, so white text reads
//     on a bright sky.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class ComponentRegistry;
class SceneObject;

class WidgetStyle final : public Component {
public:
    float cornerRadius = 16.0f;  ///< reference units: buttons and panels (plates and segments share it)
    float borderWidth = 2.0f;    ///< reference units
    float shadowSize = 14.0f;    ///< reference units, how far a panel's or button's shadow spreads
    float shadowOffset = 4.0f;   ///< reference units the shadow falls below its widget

    Vec4 panelColor{0.08f, 0.10f, 0.16f, 0.94f};
    Vec4 panelBorderColor{1.0f, 1.0f, 1.0f, 0.14f};
    Vec4 plateColor{0.03f, 0.05f, 0.09f, 0.5f};
    Vec4 buttonColor{0.93f, 0.94f, 0.96f, 1.0f};
    Vec4 buttonBorderColor{1.0f, 1.0f, 1.0f, 0.55f};
    Vec4 accentColor{1.0f, 0.66f, 0.12f, 1.0f};  ///< main buttons, what is switched on, slider fill
    Vec4 darkTextColor{0.09f, 0.10f, 0.14f, 1.0f};   ///< on light fills
    Vec4 lightTextColor{1.0f, 1.0f, 1.0f, 1.0f};     ///< on dark fills
    Vec4 disabledColor{0.38f, 0.40f, 0.45f, 0.85f};
    Vec4 disabledTextColor{0.68f, 0.70f, 0.74f, 1.0f};
    Vec4 focusColor{0.35f, 0.78f, 1.0f, 1.0f};
    Vec4 controlColor{0.02f, 0.03f, 0.06f, 0.38f};       ///< on-screen driving controls' fill
    Vec4 controlBorderColor{1.0f, 1.0f, 1.0f, 0.75f};
    Vec4 controlPressedColor{1.0f, 1.0f, 1.0f, 0.42f};   ///< a held control's fill
    Vec4 offColor{0.22f, 0.24f, 0.30f, 0.9f};            ///< a switch's track and a choice's segment when off
    Vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.38f};
    Vec4 textShadowColor{0.0f, 0.0f, 0.0f, 0.7f};
};

/// The style of the widgets on `object`: the nearest WidgetStyle on it or above it, or a
/// default-made one. Allocates nothing.
const WidgetStyle& StyleFor(const SceneObject& object);

void RegisterWidgetStyle(ComponentRegistry& registry);

}  // namespace racer
