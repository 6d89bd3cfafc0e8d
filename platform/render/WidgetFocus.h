#pragma once
// Keyboard and gamepad use of the widgets: one button or toggle at a time has the focus, the
// arrow keys and the d-pad move it to the nearest one in that direction, Enter and a gamepad's
// A click it, and Escape and B click the screen's way back (the first shown button marked
// `cancel` that takes input: a panel's Close, Back or No).
//
// Only widgets that take input can have the focus or be clicked: a hidden, faded-out or not
// interactable one (here or in an enclosing group) is passed over, and the click goes through
// Button::Click / Toggle::Click, which check again. Buttons without scene actions (pedals,
// arrow controls) and those marked not `navigable` are left out. The first move or press on a
// screen without a focused widget focuses its top-left one.
//
// Holds a pointer to the focused widget, valid while its scene lives (widgets are never
// destroyed before their scene); Forget() when the scene goes.
#include <vector>

#include "platform/render/WidgetLayout.h"

namespace racer {

class Component;

class WidgetFocus {
public:
    enum class Direction { Up, Down, Left, Right };

    /// Moves the focus to the nearest focusable widget in that direction (or focuses the first).
    void Move(const Scene& scene, const UiCanvas& canvas, Direction direction);
    /// Clicks the focused widget; with none focused, focuses the first instead.
    void Press(const Scene& scene, const UiCanvas& canvas);
    /// Clicks the first shown cancel button that takes input; false if there is none.
    bool Back(const Scene& scene);
    /// Drops the focus (the pointer took over); the widget is no longer drawn focused.
    void Clear();
    /// The scene is gone: forgets the focused widget without touching it.
    void Forget() { focused = nullptr; }
    /// The focused Button or Toggle, if it still takes input in this scene; null otherwise.
    Component* Focused(const Scene& scene, const UiCanvas& canvas);

private:
    struct Candidate {
        Component* widget;
        Vec2 centre;
    };
    void Collect(const Scene& scene, const UiCanvas& canvas);
    void SetFocus(Component* widget);
    const Candidate* FindFocused() const;

    Component* focused = nullptr;
    std::vector<Candidate> candidates;  // reused: no allocation once it has grown
    std::vector<class Button*> backButtons;  // likewise
};

}  // namespace racer
