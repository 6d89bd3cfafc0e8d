#include "vehicles/GeneralRotation.h"

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace racer {

void GeneralRotation::OnFixedStep() {
    // Stopped wheels are the common case: leave the transform bit-for-bit untouched.
    if (rotationSpeedX == 0.0f && rotationSpeedY == 0.0f && rotationSpeedZ == 0.0f) return;
    GameObject& object = Object();
    // Right-multiplying turns about the object's own axes rather than the parent's.
    const Quat turn = QuatFromEuler(Vec3(rotationSpeedX, rotationSpeedY, rotationSpeedZ));
    object.SetLocalRotation(glm::normalize(object.LocalRotation() * turn));
}

}  // namespace racer
