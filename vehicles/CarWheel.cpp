/*
 * Passes the physics wheel's pose through two members, which keep the last reading; without
 * targetWheel the object stays put.
 */
#include "vehicles/CarWheel.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

void CarWheel::OnFrame() {
    if (!targetWheel) return;
    targetWheel->GetWorldPose(wheelPosition, wheelRotation);
    Object().SetPositionAndRotation(wheelPosition, wheelRotation);
}

}  // namespace racer
