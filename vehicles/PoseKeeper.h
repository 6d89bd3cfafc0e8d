#pragma once
// A car's last good pose. Figures that pass the file checks can still make the simulation blow
// up (a very light body on very stiff springs): its position turns infinite or NaN, and every
// reader of the pose (the autopilot, the position tracker, the sensors) would then compute
// nonsense indices. Each fixed step the car's own per-step code asks Keep(): a good state is
// remembered, a bad one is put back (the car at its last good pose, standing still) before
// anything else reads it.
#include "platform/core/Math.h"

namespace racer {

class RigidBody;
class SceneObject;

class PoseKeeper {
public:
    /// True if the car's pose and velocities are sane (and now remembered). False if they were
    /// not: then the car stands at its last good pose (if it had one) with no velocity.
    bool Keep(SceneObject& car, RigidBody* body);
    /// The pose last found good; the car's start pose until a step has been checked.
    const Vec3& Position() const { return position; }
    const Quat& Rotation() const { return rotation; }
    bool HasPose() const { return hasPose; }

private:
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasPose = false;
};

}  // namespace racer
