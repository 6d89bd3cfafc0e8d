#include "vehicles/GeneralRotation.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Math.h"

namespace racer {

void GeneralRotation::OnFixedStep() {
    // Stopped wheels are the common case: leave the transform bit-for-bit untouched.
    if (rotationSpeedX == 0.0f && rotationSpeedY == 0.0f && rotationSpeedZ == 0.0f) return;
    if (drawnOnly && !Engine().Draws()) return;
    SceneObject& object = Object();
    // Right-multiplying turns about the object's own axes rather than the parent's.
    const Vec3 speeds(rotationSpeedX, rotationSpeedY, rotationSpeedZ);
    if (speeds != turnSpeeds) {
        turnSpeeds = speeds;
        turn = QuatFromEuler(speeds);
    }
    object.SetLocalRotation(glm::normalize(object.LocalRotation() * turn));
}

}  // namespace racer
