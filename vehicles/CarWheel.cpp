#include "vehicles/CarWheel.h"

#include "platform/core/GameObject.h"
#include "platform/physics/WheelCollider.h"

namespace racer {

void CarWheel::OnFrame() {
    if (!targetWheel) return;
    targetWheel->GetWorldPose(wheelPosition, wheelRotation);
    Object().SetPositionAndRotation(wheelPosition, wheelRotation);
}

}  // namespace racer
