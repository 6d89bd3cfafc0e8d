/*
 * Carries out clicks and value changes on widgets, and works out how the groups around a widget
 * affect its opacity and input. A click passes the widget's own flag, its active state and the
 * groups above it before anything happens. A toggle or slider stores its new state before its own
 * actions run, so those actions read the new value. Group effects are found by walking up the
 * parents on each call, so a changed group counts at once.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/WidgetStyle.h"

namespace racer {

// An action that cannot run is logged and the rest still run.
void InvokeActions(const std::vector<UiAction>& actions, Logger& log, const std::string& who) {
    for (const UiAction& a : actions)
        if (!a.Invoke())
            log.Info("ui: " + who + ": cannot call " + a.component + "." + a.operation + " on " +
                     (a.target ? a.target->Path() : std::string("(no object)")));
}

namespace {
// Leaves `fadesWith` out on purpose: two groups that fade with each other would otherwise recurse
// without end.
float PlainAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<WidgetGroup>()) alpha *= g->alpha;
    return alpha;
}
}  // namespace

// With alpha 0.5, fading with a group of alpha 0.5 inside one of 0.8, the result is 0.5 * 0.5 *
// 0.8 = 0.2. Null entries are skipped, and so is the group itself, whose alpha would count twice.
float WidgetGroup::OwnAlpha() const {
    float a = alpha;
    for (const WidgetGroup* other : fadesWith)
        if (other && other != this) a *= PlainAlpha(other->Object());
    return a;
}

// Only the final product is clamped, so an alpha of 2 on one group can make up for 0.5 on another.
float EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<WidgetGroup>()) alpha *= g->OwnAlpha();
    return std::clamp(alpha, 0.0f, 1.0f);
}

// The walk starts at the object itself, and one refusing group at any level is enough. Alpha plays
// no part here.
bool GroupsAllowInput(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* g = o->GetComponent<WidgetGroup>())
            if (!g->interactable || !g->blocksRaycasts) return false;
    return true;
}

bool Button::IsInteractable() const { return interactable && IsActiveAndEnabled() && GroupsAllowInput(Object()); }

void Button::Click() {
    if (!IsInteractable()) return;
    InvokeActions(onClick, Log(), "button " + Object().Path());
    if (onClickCode) onClickCode();
}

bool Toggle::IsInteractable() const { return interactable && IsActiveAndEnabled() && GroupsAllowInput(Object()); }

// Switching a toggle off leaves the others alone, so code can leave a group with none on.
// Interactability is not checked.
void Toggle::SetIsOnWithoutNotify(bool value) {
    if (value && group) {
        std::vector<Toggle*> all;
        Scene().FindAll(all, true);  // hidden members too (the pause panel is hidden at start)
        for (Toggle* t : all)
            if (t != this && t->group == group) t->isOn = false;
    }
    isOn = value;
}

void Toggle::Click() {
    if (!IsInteractable()) return;
    // With A on and B clicked, A goes off and its handlers run, then B goes on and its handlers
    // run. During A's handlers neither of the two is on, so a handler must not count on finding a
    // selected toggle.
    if (group) {
        if (isOn) return;  // a radio toggle cannot be switched off by clicking it
        std::vector<Toggle*> all;
        Scene().FindAll(all, true);
        for (Toggle* t : all)
            if (t != this && t->group == group && t->isOn) {
                // Only members that were on get here, so handlers are not called for toggles that
                // did not change.
                t->isOn = false;
                InvokeActions(t->onValueChanged, Log(), "toggle " + t->Object().Path());
            }
    }
    isOn = !isOn;
    InvokeActions(onValueChanged, Log(), "toggle " + Object().Path());
}

void Slider::SetValue(float v) {
    const float clamped = std::clamp(v, minValue, maxValue);
    if (clamped == value) return;
    value = clamped;
    InvokeActions(onValueChanged, Log(), "slider " + Object().Path());
}

namespace {
// Adds the fields shared by all widgets and returns the type, so each caller can chain its own
// after them. The scene name "ignoreSafeArea" is spelled differently from its member.
template <typename W>
ComponentType& WidgetFields(ComponentType& t) {
    return t.Field("anchor", &W::anchor)
        .Field("offset", &W::offset)
        .Field("size", &W::size)
        .Field("pivot", &W::pivot)
        .Field("color", &W::color)
        .Field("left", &W::left)
        .Field("right", &W::right)
        .Field("top", &W::top)
        .Field("bottom", &W::bottom)
        .Field("ignoreSafeArea", &W::ignoresSafeArea);
}
}  // namespace

// Run-time state such as `pressed`, `focused` and an image's pixels is not registered here, so
// these fields are not bound to scene data.
void RegisterUiComponents(ComponentRegistry& r) {
    WidgetFields<Label>(r.Register<Label>("Label"))
        .Field("text", &Label::text)
        .Field("fontSize", &Label::fontSize)
        .Field("alignment", &Label::alignment)
        .Field("bold", &Label::bold);
    WidgetFields<Image>(r.Register<Image>("Image"))
        .Field("fillAmount", &Image::fillAmount)
        .Field("circle", &Image::circle)
        .Field("look", &Image::look);
    WidgetFields<Button>(r.Register<Button>("Button"))
        .Field("interactable", &Button::interactable)
        .Field("text", &Button::text)
        .Field("onClick", &Button::onClick)
        .Field("cancel", &Button::cancel)
        .Field("navigable", &Button::navigable)
        .Field("look", &Button::look)
        .Field("icon", &Button::icon);
    WidgetFields<Toggle>(r.Register<Toggle>("Toggle"))
        .Field("isOn", &Toggle::isOn)
        .Field("interactable", &Toggle::interactable)
        .Field("text", &Toggle::text)
        .Field("group", &Toggle::group)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("navigable", &Toggle::navigable);
    WidgetFields<Slider>(r.Register<Slider>("Slider"))
        .Field("value", &Slider::value)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("interactable", &Slider::interactable)
        .Field("onValueChanged", &Slider::onValueChanged);
    WidgetFields<WidgetGroup>(r.Register<WidgetGroup>("WidgetGroup"))
        .Field("alpha", &WidgetGroup::alpha)
        .Field("interactable", &WidgetGroup::interactable)
        .Field("blocksRaycasts", &WidgetGroup::blocksRaycasts)
        .Field("fadesWith", &WidgetGroup::fadesWith);
    RegisterWidgetStyle(r);
}

}  // namespace racer
