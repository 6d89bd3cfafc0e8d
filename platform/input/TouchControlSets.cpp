#include "platform/input/TouchControlSets.h"

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"
#include "platform/input/SteeringWheelControl.h"
#include "platform/ui/Widgets.h"

namespace racer {

namespace {

// Only the fields of the buttons are read here (the front end sets `pressed`), so this layer
// needs nothing of the widget code itself.
float Held(const Button* button) { return button && button->pressed ? 1.0f : 0.0f; }

void WriteDriving(InputAxes& input, float horizontal, float vertical, float jump) {
    input.SetAxis(kHorizontalAxis, InputSource::Touch, horizontal);
    input.SetAxis(kVerticalAxis, InputSource::Touch, vertical);
    input.SetAxis(kJumpAxis, InputSource::Touch, jump);
}

}  // namespace

void WheelControlSet::OnFrame() {
    WriteDriving(Input(), wheel ? wheel->Value() : 0.0f, Held(throttle) - Held(brake), Held(handbrake));
}

void WheelControlSet::OnBecameInactive() { WriteDriving(Input(), 0.0f, 0.0f, 0.0f); }

void ArrowControlSet::OnFrame() { WriteDriving(Input(), Held(right) - Held(left), Held(up) - Held(down), 0.0f); }

void ArrowControlSet::OnBecameInactive() { WriteDriving(Input(), 0.0f, 0.0f, 0.0f); }

}  // namespace racer
