#pragma once
// An on-screen control that follows a pointer dragged on it (the steering wheel). It sits on a
// widget's object; the window's UI front end finds it there, and while a pointer (the mouse or
// one finger) that went down on the widget is held, it reports that pointer's positions
// relative to the widget's centre in reference units (x right, y up). Several pointers may be
// down on different controls at once.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

/// Identifies one pointer for as long as it is held: the mouse, or one finger.
using PointerId = std::int64_t;

class PointerControl : public Component {
public:
    /// A pointer went down on the widget at `local`.
    virtual void PointerDown(PointerId pointer, Vec2 local) = 0;
    /// A pointer that went down here moved (it may be outside the widget now).
    virtual void PointerMove(PointerId pointer, Vec2 local) = 0;
    /// A pointer that went down here was lifted, or its press was taken away (group no longer
    /// interactable, control hidden, window lost focus).
    virtual void PointerUp(PointerId pointer) = 0;
    /// Degrees clockwise on screen the widget is drawn turned by.
    virtual float DrawnRotation() const { return 0.0f; }
};

}  // namespace racer
