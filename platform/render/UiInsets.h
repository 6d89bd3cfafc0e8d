#pragma once
// Distances in from the four sides of a screen: the safe area's insets, in framebuffer pixels
// where the window reports them and in reference units on the widget canvas.

namespace racer {

struct UiInsets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

}  // namespace racer
