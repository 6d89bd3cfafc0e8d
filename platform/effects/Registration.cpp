/*
 * Binds the effects components' type names and field names to C++ types and member pointers, one
 * chained Register call per type, so a public tuning member added to a component also needs a
 * Field line here.
 */
#include "platform/effects/Registration.h"

#include "platform/effects/BrakeLight.h"
#include "platform/effects/EngineSound.h"
#include "platform/effects/WheelEffects.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

void RegisterEffectsComponents(ComponentRegistry& r) {
    // A `wheel` left null is filled in by OnFirstInit with the PhysicsWheel on the same object.
    r.Register<WheelEffects>("WheelEffects")
        .Field("wheel", &WheelEffects::wheel)
        .Field("smokeSize", &WheelEffects::smokeSize)
        .Field("smokeLifetime", &WheelEffects::smokeLifetime)
        .Field("smokeRiseSpeed", &WheelEffects::smokeRiseSpeed)
        .Field("skidWidth", &WheelEffects::skidWidth)
        .Field("skidLifetime", &WheelEffects::skidLifetime)
        .Field("skidMinSegment", &WheelEffects::skidMinSegment)
        .Field("skidVolume", &WheelEffects::skidVolume);
    // Whether the lamp is lit is no field: IsLit derives it from the object being active and the
    // component enabled.
    r.Register<BrakeLight>("BrakeLight")
        .Field("color", &BrakeLight::color)
        .Field("size", &BrakeLight::size)
        .Field("intensity", &BrakeLight::intensity);
    // With shiftSeconds at 0.2, a 0.05 s frame takes 0.25 off the dip; at 0 or below, the dip is
    // gone the frame after the gear change.
    r.Register<EngineSound>("EngineSound")
        .Field("minPitch", &EngineSound::minPitch)
        .Field("maxPitch", &EngineSound::maxPitch)
        .Field("offThrottlePitch", &EngineSound::offThrottlePitch)
        .Field("idleVolume", &EngineSound::idleVolume)
        .Field("fullVolume", &EngineSound::fullVolume)
        .Field("speedVolume", &EngineSound::speedVolume)
        .Field("response", &EngineSound::response)
        .Field("shiftDip", &EngineSound::shiftDip)
        .Field("shiftSeconds", &EngineSound::shiftSeconds);
}

}  // namespace racer
