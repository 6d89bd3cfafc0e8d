/*
 * Sums pointer movement and scroll between frames and writes them out as axes. Several events in
 * one frame add up, and Apply consumes the sums, so a second call without new events writes 0
 * movement.
 */
#include "platform/input/PointerAxes.h"

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"

namespace racer {

void PointerAxes::AddMotion(float dxPixels, float dyPixels) {
    dx += dxPixels;
    dy += dyPixels;
}

void PointerAxes::AddScroll(float notches) { scroll += notches; }

void PointerAxes::Reset() {
    dx = dy = scroll = 0.0f;
    primaryHeld = false;
}

void PointerAxes::Apply(InputAxes& input) {
    input.SetAxis(kMouseXAxis, InputSource::Pointer, dx * kUnitsPerPixel);
    // Negated because windows count y downwards: 10 pixels down gives −1.
    input.SetAxis(kMouseYAxis, InputSource::Pointer, -dy * kUnitsPerPixel);
    input.SetAxis(kMouseScrollAxis, InputSource::Pointer, scroll * kUnitsPerNotch);
    input.SetAxis(kPrimaryPointerAxis, InputSource::Pointer, primaryHeld ? 1.0f : 0.0f);
    // The button is a state and not a sum, so it is kept.
    dx = dy = scroll = 0.0f;
}

}  // namespace racer
