#include "vehicles/PoseKeeper.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/physics/RigidBody.h"

namespace racer {

namespace {

// Far beyond any circuit (control points lie within 20 km) and any speed a car reaches; a state
// past them is a simulation that has blown up, not driving.
constexpr float kMaxDistance = 1e6f;        // m from the origin
constexpr float kMaxSpeed = 1e4f;           // m/s
constexpr float kMaxAngularSpeed = 1e4f;    // rad/s

bool Within(const Vec3& v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;  // false for NaN
}

bool Finite(const Quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

}  // namespace

bool PoseKeeper::Keep(SceneObject& car, RigidBody* body) {
    const Vec3 p = car.Position();
    const Quat r = car.Rotation();
    const bool moving = !body || (Within(body->Velocity(), kMaxSpeed) && Within(body->AngularVelocity(), kMaxAngularSpeed));
    if (Within(p, kMaxDistance) && Finite(r) && moving) {
        position = p;
        rotation = r;
        hasPose = true;
        return true;
    }
    if (hasPose) car.SetPositionAndRotation(position, rotation);
    if (body) {
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    return false;
}

}  // namespace racer
