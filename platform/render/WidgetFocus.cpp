/*
 * Keeps track of which button or toggle has the keyboard or gamepad focus, and moves or clicks it.
 * Move, Press and Focused first rebuild the candidate list from the scene as it is now, then look
 * up the remembered widget in it, so one that has stopped taking input counts as not focused.
 * SetFocus and Clear keep the widgets' own focused flags in step with the pointer. Back works
 * apart from the focus and searches the scene's buttons directly.
 */
#include "platform/render/WidgetFocus.h"

#include <cmath>
#include <limits>

#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace racer {

namespace {

void SetFlag(Component* widget, bool on) {
    if (!widget) return;
    if (&widget->Type() == &ComponentTypeOf<Button>()) static_cast<Button*>(widget)->focused = on;
    else if (&widget->Type() == &ComponentTypeOf<Toggle>()) static_cast<Toggle*>(widget)->focused = on;
}

// A button needs a non-empty onClick as well, while a toggle has no such condition.
bool TakesFocus(const WidgetVisit& v) {
    if (v.alpha <= 0.0f || !v.inputAllowed) return false;
    const ComponentType* type = &v.widget.Type();
    if (type == &ComponentTypeOf<Button>()) {
        const auto& b = static_cast<const Button&>(v.widget);
        return b.navigable && !b.onClick.empty() && b.IsInteractable();
    }
    if (type == &ComponentTypeOf<Toggle>()) {
        const auto& t = static_cast<const Toggle&>(v.widget);
        return t.navigable && t.IsInteractable();
    }
    return false;
}

}  // namespace

void WidgetFocus::Collect(const Scene& scene, const UiCanvas& canvas) {
    candidates.clear();
    // While an advertisement covers the screen, only its own widgets may take the focus.
    VisitWidgets(scene, canvas, [this, &scene](const WidgetVisit& v) {
        if (TakesFocus(v) && scene.TakesInput(v.widget.Object())) candidates.push_back(Candidate{&v.widget, v.rect.Centre()});
    });
}

// The result points into candidates, so it is valid only until the next Collect.
const WidgetFocus::Candidate* WidgetFocus::FindFocused() const {
    for (const Candidate& c : candidates)
        if (c.widget == focused) return &c;
    return nullptr;
}

void WidgetFocus::SetFocus(Component* widget) {
    // Widgets live as long as their scene, and Forget drops the pointer with it.
    if (focused != widget) SetFlag(focused, false);
    focused = widget;
    SetFlag(focused, true);
}

Component* WidgetFocus::Focused(const Scene& scene, const UiCanvas& canvas) {
    Collect(scene, canvas);
    // The pointer is kept even when null is returned, so a widget that takes input again later
    // gets its focus back.
    return FindFocused() ? focused : nullptr;
}

void WidgetFocus::Clear() {
    SetFlag(focused, false);
    focused = nullptr;
}

void WidgetFocus::Move(const Scene& scene, const UiCanvas& canvas, Direction direction) {
    Collect(scene, canvas);
    if (candidates.empty()) return;
    const Candidate* from = FindFocused();
    if (!from) {
        // The top-left one: canvas y grows upwards, so the highest first, then the leftmost.
        const Candidate* best = &candidates.front();
        // Centres within 1 unit of height count as one row: at heights 300 and 300.5 the one
        // further left wins.
        for (const Candidate& c : candidates)
            if (c.centre.y > best->centre.y + 1.0f || (std::fabs(c.centre.y - best->centre.y) <= 1.0f && c.centre.x < best->centre.x))
                best = &c;
        SetFocus(best->widget);
        return;
    }
    Vec2 axis(0.0f);
    switch (direction) {
        case Direction::Up: axis = Vec2(0.0f, 1.0f); break;
        case Direction::Down: axis = Vec2(0.0f, -1.0f); break;
        case Direction::Left: axis = Vec2(-1.0f, 0.0f); break;
        case Direction::Right: axis = Vec2(1.0f, 0.0f); break;
    }
    const Vec2 origin = from->centre;
    // The nearest within 45 degrees of the direction; failing that, the nearest anywhere on that
    // side. Straight ahead beats nearer but far to the side.
    const Candidate* best = nullptr;
    for (int pass = 0; pass < 2 && !best; ++pass) {
        float bestScore = std::numeric_limits<float>::max();
        for (const Candidate& c : candidates) {
            if (c.widget == focused) continue;
            const Vec2 d = c.centre - origin;
            // The offset is split into distance along the direction and distance to the side of
            // it.
            const float along = d.x * axis.x + d.y * axis.y;
            if (along <= 1.0f) continue;  // not in that direction
            const float across = std::fabs(d.x * axis.y - d.y * axis.x);
            if (pass == 0 && across > along) continue;
            // Sideways distance costs double: 100 ahead and 10 aside scores 120 and beats 60 ahead
            // and 40 aside, which scores 140.
            const float score = along + 2.0f * across;
            if (score < bestScore) {
                bestScore = score;
                best = &c;
            }
        }
    }
    // With nothing on that side the focus stays where it is; it does not wrap round.
    if (best) SetFocus(best->widget);
}

void WidgetFocus::Press(const Scene& scene, const UiCanvas& canvas) {
    Collect(scene, canvas);
    if (!FindFocused()) {
        // With no focused candidate, Move ignores the direction and picks the top-left widget.
        Move(scene, canvas, Direction::Down);
        return;
    }
    // Being in the candidate list proves that this is a Button or a Toggle, so the cast in the
    // else branch holds.
    Component* widget = focused;
    if (&widget->Type() == &ComponentTypeOf<Button>()) static_cast<Button*>(widget)->Click();
    else static_cast<Toggle*>(widget)->Click();
}

bool WidgetFocus::Back(const Scene& scene) {
    std::vector<Button*>& buttons = backButtons;
    buttons.clear();
    scene.FindAll(buttons);
    for (Button* b : buttons)
        if (b->cancel && b->IsInteractable() && EffectiveAlpha(b->Object()) > 0.0f && scene.TakesInput(b->Object())) {
            // Returning at once means that one call clicks at most one button.
            b->Click();
            return true;
        }
    return false;
}

}  // namespace racer
