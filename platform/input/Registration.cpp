/*
 * Ties the names of the input components and their settings to the C++ types and members behind
 * them.
 */
#include "platform/input/Registration.h"

#include "platform/input/SteeringWheelControl.h"
#include "platform/input/TouchControlSets.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"

namespace racer {

// Each Field pairs a name with a member pointer, so renaming a member here leaves its registered
// name unchanged. Running state, such as the wheel's angle or the arrows' current steering, is not
// registered.
void RegisterInputComponents(ComponentRegistry& r) {
    r.Register<SteeringWheelControl>("SteeringWheelControl")
        .Field("maximumAngle", &SteeringWheelControl::maximumAngle)
        .Field("returnSpeed", &SteeringWheelControl::returnSpeed)
        .Field("deadRadius", &SteeringWheelControl::deadRadius);
    // These four fields are pointers to other widgets, which the set does not own.
    r.Register<WheelControlSet>("WheelControlSet")
        .Field("wheel", &WheelControlSet::wheel)
        .Field("throttle", &WheelControlSet::throttle)
        .Field("brake", &WheelControlSet::brake)
        .Field("handbrake", &WheelControlSet::handbrake);
    // Five button pointers, then the two glide rates as plain numbers.
    r.Register<ArrowControlSet>("ArrowControlSet")
        .Field("left", &ArrowControlSet::left)
        .Field("right", &ArrowControlSet::right)
        .Field("up", &ArrowControlSet::up)
        .Field("down", &ArrowControlSet::down)
        .Field("handbrake", &ArrowControlSet::handbrake)
        .Field("steerRate", &ArrowControlSet::steerRate)
        .Field("returnRate", &ArrowControlSet::returnRate);
}

}  // namespace racer
