/*
 * Ties the scene-file names of the physics components and their fields to C++ types and member
 * pointers, so that a scene loader can fill the components in. RegisterPhysicsComponents hands
 * these pairs to the registry it is given and keeps no state of its own. A friction curve is a
 * nested object rather than a single value, so a FieldTraits specialisation here reads it key by
 * key. C++ wants a specialisation declared before the first use that would instantiate it, so it
 * stays above the registrations.
 */
#include "platform/physics/Registration.h"

#include <cmath>

#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

// A friction curve in a scene file: {"extremumSlip": 0.4, "extremumValue": 1, ...}; keys left
// out keep their values.
template <>
struct FieldTraits<FrictionCurve> {
    // Reads whichever of the five keys are present straight into v. It stops at the first bad
    // value with the key named in e, and keys earlier in the table have then already been written.
    static bool Load(FrictionCurve& v, const FieldSource& s, std::string& e) {
        if (!s.IsObject()) {
            e = "expected an object of friction curve values";
            return false;
        }
        // Pairs each key with the address of its float in v, so one loop serves them all; a new
        // curve value needs only a new row.
        const std::pair<const char*, float*> keys[] = {{"extremumSlip", &v.extremumSlip},
                                                       {"extremumValue", &v.extremumValue},
                                                       {"asymptoteSlip", &v.asymptoteSlip},
                                                       {"asymptoteValue", &v.asymptoteValue},
                                                       {"stiffness", &v.stiffness}};
        for (const auto& [key, field] : keys) {
            const FieldSource* f = s.Get(key);
            if (!f) continue;
            // The comparison is negated so that NaN, which fails every comparison, is refused too.
            // Checking the double first keeps the narrowing to float in range: 2e6 is an error,
            // -1e6 passes.
            if (!f->IsNumber() || !(std::fabs(f->AsNumber()) <= 1e6)) {
                e = std::string(key) + ": expected a number within -1e6..1e6";
                return false;
            }
            *field = static_cast<float>(f->AsNumber());
        }
        return true;
    }
};

void RegisterPhysicsComponents(ComponentRegistry& r) {
    // The strings are what scene files contain, so a member can be renamed freely but its string
    // cannot without breaking existing scenes.
    r.Register<RigidBody>("RigidBody")
        .Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("centerOfMass", &RigidBody::centerOfMass);
    r.Register<BoxCollider>("BoxCollider")
        .Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    r.Register<SphereCollider>("SphereCollider")
        .Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    r.Register<CapsuleCollider>("CapsuleCollider")
        .Field("isTrigger", &CapsuleCollider::isTrigger)
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    r.Register<MeshCollider>("MeshCollider")
        .Field("isTrigger", &MeshCollider::isTrigger)
        .Field("vertices", &MeshCollider::vertices)
        .Field("indices", &MeshCollider::indices);
    r.Register<PhysicsWheel>("PhysicsWheel")
        .Field("center", &PhysicsWheel::center)
        .Field("radius", &PhysicsWheel::radius)
        .Field("mass", &PhysicsWheel::mass)
        .Field("suspensionDistance", &PhysicsWheel::suspensionDistance)
        .Field("spring", &PhysicsWheel::spring)
        .Field("damper", &PhysicsWheel::damper)
        .Field("targetPosition", &PhysicsWheel::targetPosition)
        .Field("wheelDampingRate", &PhysicsWheel::wheelDampingRate)
        .Field("forwardFriction", &PhysicsWheel::forwardFriction)
        .Field("sidewaysFriction", &PhysicsWheel::sidewaysFriction)
        .Field("antiLock", &PhysicsWheel::antiLock);
}

}  // namespace racer
