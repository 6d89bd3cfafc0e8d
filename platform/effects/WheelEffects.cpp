#include "platform/effects/WheelEffects.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/effects/WheelEffectsPool.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

void WheelEffects::OnFirstInit() {
    if (!wheel) wheel = Object().GetComponent<PhysicsWheel>();
    if (!wheel) Log("WheelEffects on \"" + Object().Name() + "\": no PhysicsWheel to follow");
    // Made here, between steps, so the first puff of a race does not allocate the pool.
    pool = &Scene().System<WheelEffectsPool>();
}

bool WheelEffects::ContactPoint(Vec3& point, Vec3& normal) const {
    if (!wheel) {
        point = Object().Position();
        normal = kUp;
        return false;
    }
    WheelContact contact;
    if (wheel->GetGroundHit(contact)) {
        point = contact.point;
        normal = contact.normal;
        return true;
    }
    // In the air: the bottom of the wheel, straight below its centre in the car's axes.
    Vec3 centre;
    Quat rotation;
    wheel->GetWorldPose(centre, rotation);
    normal = Object().Up();
    point = centre - normal * wheel->Radius();
    return false;
}

void WheelEffects::EmitTyreSmoke() {
    // Puffs and marks are only ever drawn: with nothing drawing, neither they nor the contact
    // query that places them are worth a step's time.
    if (!Engine().Draws()) return;
    if (!pool) pool = &Scene().System<WheelEffectsPool>();
    Vec3 point, normal;
    const bool grounded = ContactPoint(point, normal);
    emitterPosition = point;
    pool->EmitSmoke(point, normal * smokeRiseSpeed, smokeSize, smokeLifetime);
    if (!grounded) return;  // a trail needs ground to lie on
    if (!trailRunning) {
        trailRunning = true;
        trailLast = point;
        return;
    }
    const Vec3 step = point - trailLast;
    if (glm::dot(step, step) < skidMinSegment * skidMinSegment) return;
    // Lift the mark a little off the road so it does not flicker through it.
    const Vec3 lift = normal * 0.02f;
    pool->AddSkidSegment(trailLast + lift, point + lift, normal, skidWidth, skidLifetime);
    trailLast = point;
}

float WheelEffects::SlipAmount() const {
    WheelContact contact;
    if (!wheel || !wheel->GetGroundHit(contact)) return 0.0f;
    const float slip = std::max(std::fabs(contact.forwardSlip), std::fabs(contact.sidewaysSlip));
    return std::isfinite(slip) ? slip : 0.0f;
}

void WheelEffects::PlayAudio() { skidding = true; }

void WheelEffects::StopAudio() { skidding = false; }

void WheelEffects::EndSkidTrail() { trailRunning = false; }

}  // namespace racer
