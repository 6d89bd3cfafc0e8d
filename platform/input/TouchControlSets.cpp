#include "platform/input/TouchControlSets.h"

#include <algorithm>

#include "platform/core/InputAxes.h"
#include "platform/core/Time.h"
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

void ArrowControlSet::OnFrame() {
    const float target = Held(right) - Held(left);
    const float seconds = std::max(Time().RealDelta(), 0.0f);
    if (target == 0.0f) {
        const float step = std::max(returnRate, 0.0f) * seconds;
        steering = steering > 0.0f ? std::max(steering - step, 0.0f) : std::min(steering + step, 0.0f);
    } else {
        // Pressing the other arrow starts from the centre, not from the far side.
        if (steering * target < 0.0f) steering = 0.0f;
        const float step = std::max(steerRate, 0.0f) * seconds;
        steering = target > steering ? std::min(steering + step, target) : std::max(steering - step, target);
    }
    WriteDriving(Input(), steering, Held(up) - Held(down), Held(handbrake));
}

void ArrowControlSet::OnBecameInactive() {
    steering = 0.0f;
    WriteDriving(Input(), 0.0f, 0.0f, 0.0f);
}

}  // namespace racer
