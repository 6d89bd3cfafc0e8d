#pragma once
// Pointer input for the widgets: the mouse and every finger of a multi-touch screen, each a
// pointer with its own id. A pointer that goes down on a widget belongs to that widget until it
// is lifted:
//   - a button is `pressed` while the pointer holds it and is over it (pedals and arrow buttons
//     read that), and is clicked when the pointer is lifted over it;
//   - a toggle is clicked when the pointer is lifted over it;
//   - a slider follows the pointer along its length;
//   - a PointerControl on the widget's object (the steering wheel) gets the pointer's positions.
// The topmost widget under the pointer takes it. Widgets that cannot take input (not
// interactable, or in a group that is not) still take the pointer when shown, so nothing below
// them reacts, but do nothing with it; fully transparent widgets are not hit at all.
//
// Presses live in a fixed table (kMaxPointers), so routing never allocates.
#include <array>

#include <glm/vec2.hpp>

#include "platform/ui/PointerControl.h"
#include "platform/render/WidgetLayout.h"

namespace racer {

class WidgetPointerRouter {
public:
    static constexpr int kMaxPointers = 10;

    /// The canvas positions are read in; set it when the framebuffer size changes.
    void SetCanvas(const UiCanvas& value) { canvas = value; }
    const UiCanvas& Canvas() const { return canvas; }

    /// A pointer went down at a framebuffer pixel (top-left origin). Returns true if a widget
    /// took it; false means it landed on the 3D view.
    bool PointerDown(const Scene& scene, PointerId pointer, glm::vec2 pixel);
    void PointerMove(PointerId pointer, glm::vec2 pixel);
    void PointerUp(PointerId pointer, glm::vec2 pixel);
    /// Once per frame: lets go of presses whose widget can no longer take input (its group
    /// stopped being interactable, it was hidden), without clicking them.
    void Refresh();
    /// Lets go of every press without clicking (the window lost focus).
    void ReleaseAll();
    /// Drops every press without touching the widgets (their scene is gone).
    void Forget();
    /// True while the pointer is held on a widget.
    bool IsCaptured(PointerId pointer) const;
    int PressCount() const;

private:
    enum class Kind { Free, Button, Toggle, Slider, Control, Swallowed };
    struct Press {
        Kind kind = Kind::Free;
        PointerId pointer = 0;
        Component* target = nullptr;  // the Button, Toggle, Slider or PointerControl
        UiRect rect;                  // the widget's rectangle when the press began
        bool round = false;           // hit inside the ellipse of the rectangle
        bool inside = false;
    };
    Press* Find(PointerId pointer);
    const Press* Find(PointerId pointer) const;
    void Release(Press& press, bool click);
    void SetButtonPressed(Component* button, bool pressed);
    Vec2 Local(const Press& press, glm::vec2 pixel) const;

    UiCanvas canvas;
    std::array<Press, kMaxPointers> presses{};
};

/// The scene's pause button: the first active button whose click runs a pause operation
/// ("PauseButtonAd" or "Pause"). Null if it has none. Escape and a gamepad's Start click it.
Button* FindPauseButton(const Scene& scene);

}  // namespace racer
