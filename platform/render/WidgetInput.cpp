/*
 * Routes each pointer to the one widget it went down on, from press to lift. PointerDown walks the
 * scene's widgets, picks the topmost hit and stores it as a Press in a free slot; later
 * PointerMove and PointerUp calls find that slot by pointer id and never search the scene again.
 * Release is the single way out for a press whose widget still exists, whether lifted, cancelled
 * or refused by Refresh. Slots hold raw pointers to components, so Forget has to be called instead
 * of Release once those components are destroyed.
 */
#include "platform/render/WidgetInput.h"

#include <algorithm>

namespace racer {

namespace {

// The dynamic_cast also matches classes derived from PointerControl, unlike the exact type
// comparisons used for widgets. The search ends at the first control found: if that one is
// disabled the result is null, even when another follows it.
PointerControl* ControlOn(const SceneObject& object) {
    for (const auto& c : object.Components())
        if (auto* control = dynamic_cast<PointerControl*>(c.get())) return control->IsEnabled() ? control : nullptr;
    return nullptr;
}

constexpr float kInvisible = 0.001f;  // opacity below which a widget cannot be hit

}  // namespace

// Free slots must be skipped because a default Press carries pointer id 0, which would otherwise
// match a real pointer with that id.
WidgetPointerRouter::Press* WidgetPointerRouter::Find(PointerId pointer) {
    for (Press& p : presses)
        if (p.kind != Kind::Free && p.pointer == pointer) return &p;
    return nullptr;
}

const WidgetPointerRouter::Press* WidgetPointerRouter::Find(PointerId pointer) const {
    return const_cast<WidgetPointerRouter*>(this)->Find(pointer);
}

bool WidgetPointerRouter::IsCaptured(PointerId pointer) const { return Find(pointer) != nullptr; }

int WidgetPointerRouter::PressCount() const {
    return static_cast<int>(
        std::count_if(presses.begin(), presses.end(), [](const Press& p) { return p.kind != Kind::Free; }));
}

// The offset is in canvas units with y up, from the centre of the rectangle saved at the press.
// With a scale of 2 and a canvas 720 high, pixel (400, 240) becomes (200, 600); for a centre of
// (150, 500) the control receives (50, 100).
Vec2 WidgetPointerRouter::Local(const Press& press, glm::vec2 pixel) const {
    return canvas.ToCanvas(pixel) - press.rect.Centre();
}

bool WidgetPointerRouter::PointerDown(const Scene& scene, PointerId pointer, glm::vec2 pixel) {
    if (Press* old = Find(pointer)) Release(*old, false);  // a lost up event: start afresh
    const Vec2 at = canvas.ToCanvas(pixel);

    // The last widget in drawing order under the pointer is the topmost.
    Press hit;
    VisitWidgets(scene, canvas, [&](const WidgetVisit& v) {
        // A widget's own colour does not matter (a clear image is a touch area); a group faded
        // out hides what it holds, as the end-of-race panel is during the race.
        if (v.alpha <= kInvisible) return;
        const Component& w = v.widget;
        const ComponentType* type = &w.Type();
        const bool isImage = type == &ComponentTypeOf<Image>();
        const bool round = isImage && static_cast<const Image&>(w).circle;
        if (!(round ? v.rect.EllipseContains(at) : v.rect.Contains(at))) return;

        Press p;
        p.pointer = pointer;
        p.rect = v.rect;
        p.round = round;
        p.inside = true;
        // Starting as Swallowed means the branches below only upgrade the press. A plain image or
        // a button that refuses input keeps this kind and still hides what lies under it.
        p.kind = Kind::Swallowed;
        // An enabled control takes precedence over the widget's own type, so a button beside one
        // on the same object is not pressed as a button.
        if (PointerControl* control = ControlOn(w.Object())) {
            if (v.inputAllowed) {
                p.kind = Kind::Control;
                p.target = control;
            }
        } else if (type == &ComponentTypeOf<Button>()) {
            auto& button = const_cast<Button&>(static_cast<const Button&>(w));
            if (button.IsInteractable()) {
                p.kind = Kind::Button;
                p.target = &button;
            }
        } else if (type == &ComponentTypeOf<Toggle>()) {
            auto& toggle = const_cast<Toggle&>(static_cast<const Toggle&>(w));
            if (toggle.IsInteractable()) {
                p.kind = Kind::Toggle;
                p.target = &toggle;
            }
        } else if (type == &ComponentTypeOf<Slider>()) {
            auto& slider = const_cast<Slider&>(static_cast<const Slider&>(w));
            if (slider.interactable && v.inputAllowed) {
                p.kind = Kind::Slider;
                p.target = &slider;
            }
        } else if (!isImage) {
            return;  // labels and bare groups let the pointer through
        }
        // A later hit replaces the earlier one whole. A non-interactable button drawn over a
        // slider therefore leaves a Swallowed press, with nothing kept from the slider.
        hit = p;
    });
    if (hit.kind == Kind::Free) return false;

    Press* slot = nullptr;
    for (Press& p : presses)
        if (p.kind == Kind::Free) {
            slot = &p;
            break;
        }
    if (!slot) return true;  // more fingers than the table holds: the extra one does nothing
    *slot = hit;
    switch (slot->kind) {
        case Kind::Button:
            SetButtonPressed(slot->target, true);
            break;
        case Kind::Control:
            static_cast<PointerControl*>(slot->target)->PointerDown(pointer, Local(*slot, pixel));
            break;
        case Kind::Slider:
            // The slider jumps to the pressed position at once. This works only because the slot
            // is already filled, so PointerMove can find the press.
            PointerMove(pointer, pixel);
            break;
        default:
            break;
    }
    return true;
}

void WidgetPointerRouter::PointerMove(PointerId pointer, glm::vec2 pixel) {
    Press* p = Find(pointer);
    if (!p) return;
    const Vec2 at = canvas.ToCanvas(pixel);
    // The test uses the rectangle from the press, so a widget that moves or resizes while held
    // does not change what counts as inside.
    p->inside = p->round ? p->rect.EllipseContains(at) : p->rect.Contains(at);
    switch (p->kind) {
        case Kind::Button:
            SetButtonPressed(p->target, p->inside);
            break;
        case Kind::Control:
            static_cast<PointerControl*>(p->target)->PointerMove(pointer, Local(*p, pixel));
            break;
        case Kind::Slider: {
            auto* slider = static_cast<Slider*>(p->target);
            // The fraction along the width, clamped so that dragging past an end holds that end.
            // With min.x 100, width 200 and at.x 150, t is 0.25, and a slider from 0 to 10 is set
            // to 2.5. A zero width gives 0 instead of dividing by it.
            const float t =
                p->rect.size.x > 0.0f ? std::clamp((at.x - p->rect.min.x) / p->rect.size.x, 0.0f, 1.0f) : 0.0f;
            slider->SetValue(slider->minValue + t * (slider->maxValue - slider->minValue));
            break;
        }
        default:
            break;
    }
}

void WidgetPointerRouter::PointerUp(PointerId pointer, glm::vec2 pixel) {
    if (Press* p = Find(pointer)) {
        // The last move brings `inside` up to date for the lift position, which Release then reads
        // to decide on a click.
        PointerMove(pointer, pixel);
        Release(*p, true);
    }
}

void WidgetPointerRouter::Release(Press& press, bool click) {
    const Press done = press;
    press = Press{};  // free the slot first: a click may load a scene or press again
    switch (done.kind) {
        case Kind::Button: {
            auto* button = static_cast<Button*>(done.target);
            // The slot is already free here, so this press no longer counts as a finger holding
            // the button; only others can keep it down.
            SetButtonPressed(button, false);
            if (click && done.inside) button->Click();
            break;
        }
        case Kind::Toggle:
            if (click && done.inside) static_cast<Toggle*>(done.target)->Click();
            break;
        case Kind::Control:
            static_cast<PointerControl*>(done.target)->PointerUp(done.pointer);
            break;
        default:
            break;
    }
}

void WidgetPointerRouter::SetButtonPressed(Component* target, bool pressed) {
    auto* button = static_cast<Button*>(target);
    if (!pressed) {
        // Another finger still holding the same button keeps it down.
        for (const Press& p : presses)
            if (p.kind == Kind::Button && p.target == target && p.inside) {
                pressed = true;
                break;
            }
    }
    button->pressed = pressed;
}

// Free and Swallowed slots have no target and are kept as they are. A Swallowed press therefore
// goes on capturing its pointer until it is lifted or all presses are dropped.
void WidgetPointerRouter::Refresh() {
    for (Press& p : presses) {
        bool keep = true;
        switch (p.kind) {
            case Kind::Button:
                keep = static_cast<Button*>(p.target)->IsInteractable();
                break;
            case Kind::Toggle:
                keep = static_cast<Toggle*>(p.target)->IsInteractable();
                break;
            case Kind::Slider:
                keep = p.target->IsActiveAndEnabled();
                break;
            case Kind::Control:
                keep = p.target->IsActiveAndEnabled() && GroupsAllowInput(p.target->Object());
                break;
            default:
                break;
        }
        if (!keep) Release(p, false);
    }
}

// Held buttons go up and controls still get their PointerUp, so neither is left believing a finger
// is on it.
void WidgetPointerRouter::ReleaseAll() {
    for (Press& p : presses)
        if (p.kind != Kind::Free) Release(p, false);
}

void WidgetPointerRouter::Forget() { presses.fill(Press{}); }

Button* FindPauseButton(const Scene& scene) {
    if (scene.ModalObject()) return nullptr;  // an advertisement covers the screen
    Button* found = nullptr;
    // The default canvas will do, since only the order of the walk matters and no rectangle is
    // read. The walk cannot be stopped early, so the `found` test makes the remaining visits do
    // nothing.
    VisitWidgets(scene, UiCanvas{}, [&](const WidgetVisit& v) {
        if (found || &v.widget.Type() != &ComponentTypeOf<Button>()) return;
        auto& button = static_cast<Button&>(v.widget);
        for (const UiAction& a : button.onClick)
            if (a.operation == "PauseButtonAd" || a.operation == "Pause") {
                found = &button;
                return;
            }
    });
    return found;
}

}  // namespace racer
