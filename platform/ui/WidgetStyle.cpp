/*
 * Finds the style that applies to an object by walking up its parents, and registers the style's
 * fields so that scene data can set them.
 */
#include "platform/ui/WidgetStyle.h"

#include "platform/core/SceneObject.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

// The first enabled style found is used whole: a field it leaves at its default is not filled in
// from a style higher up. A disabled style is passed over and the walk goes on. The reference may
// point into a component, so it must not be kept beyond that component's life.
const WidgetStyle& StyleFor(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (&c->Type() == &ComponentTypeOf<WidgetStyle>() && c->IsEnabled())
                return static_cast<const WidgetStyle&>(*c);
    // Built once on first use and kept until exit, so the returned reference stays valid.
    static const WidgetStyle defaults;
    return defaults;
}

// The strings are the names scene files use, so changing one breaks the scenes that set it.
void RegisterWidgetStyle(ComponentRegistry& r) {
    r.Register<WidgetStyle>("WidgetStyle")
        .Field("cornerRadius", &WidgetStyle::cornerRadius)
        .Field("borderWidth", &WidgetStyle::borderWidth)
        .Field("shadowSize", &WidgetStyle::shadowSize)
        .Field("shadowOffset", &WidgetStyle::shadowOffset)
        .Field("panelColor", &WidgetStyle::panelColor)
        .Field("panelBorderColor", &WidgetStyle::panelBorderColor)
        .Field("plateColor", &WidgetStyle::plateColor)
        .Field("buttonColor", &WidgetStyle::buttonColor)
        .Field("buttonBorderColor", &WidgetStyle::buttonBorderColor)
        .Field("accentColor", &WidgetStyle::accentColor)
        .Field("darkTextColor", &WidgetStyle::darkTextColor)
        .Field("lightTextColor", &WidgetStyle::lightTextColor)
        .Field("disabledColor", &WidgetStyle::disabledColor)
        .Field("disabledTextColor", &WidgetStyle::disabledTextColor)
        .Field("focusColor", &WidgetStyle::focusColor)
        .Field("controlColor", &WidgetStyle::controlColor)
        .Field("controlBorderColor", &WidgetStyle::controlBorderColor)
        .Field("controlPressedColor", &WidgetStyle::controlPressedColor)
        .Field("offColor", &WidgetStyle::offColor)
        .Field("shadowColor", &WidgetStyle::shadowColor)
        .Field("textShadowColor", &WidgetStyle::textShadowColor);
}

}  // namespace racer
