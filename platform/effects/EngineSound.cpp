#include "platform/effects/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/effects/VehicleTelemetry.h"

namespace racer {

void EngineSound::OnStart() {
    telemetry = nullptr;  // a copied template must listen to its own car
    for (SceneObject* o = &Object(); o && !telemetry; o = o->Parent()) telemetry = o->GetComponent<VehicleTelemetry>();
    if (!telemetry) Log("EngineSound on \"" + Object().Name() + "\": no car to listen to");
}

void EngineSound::Targets(float revs, float accel, float speedRatio, float& pitchOut, float& volumeOut) const {
    revs = std::clamp(revs, 0.0f, 1.0f);
    accel = std::clamp(accel, 0.0f, 1.0f);
    speedRatio = std::clamp(speedRatio, 0.0f, 1.0f);
    // The note follows the revs; a closed throttle drops it a little, as an engine on the overrun.
    const float throttlePitch = offThrottlePitch + (1.0f - offThrottlePitch) * accel;
    pitchOut = (minPitch + (maxPitch - minPitch) * revs) * throttlePitch;
    // Load matters more than revs to the ear: weigh the throttle most.
    const float load = std::clamp(0.65f * accel + 0.35f * revs, 0.0f, 1.0f);
    volumeOut = std::clamp(idleVolume + (fullVolume - idleVolume) * load + speedVolume * speedRatio, 0.0f, 1.0f);
}

void EngineSound::OnFrame() {
    if (!telemetry) return;
    const float maxSpeed = telemetry->TelemetryMaxSpeed();
    const float ratio = maxSpeed > 0.0f ? telemetry->TelemetrySpeedMph() / maxSpeed : 0.0f;
    float targetPitch = 0.0f, targetVolume = 0.0f;
    Targets(telemetry->TelemetryRevs(), telemetry->TelemetryAccel(), std::isfinite(ratio) ? ratio : 0.0f,
            targetPitch, targetVolume);
    const int nowGear = telemetry->TelemetryGear();
    const float seconds = Time().RealDelta();
    if (primed && nowGear != gear) dip = 1.0f;
    else if (shiftSeconds > 0.0f) dip = std::max(0.0f, dip - seconds / shiftSeconds);
    else dip = 0.0f;
    gear = nowGear;
    targetVolume *= 1.0f - std::clamp(shiftDip, 0.0f, 1.0f) * dip;
    if (!primed || response <= 0.0f) {
        pitch = targetPitch;
        volume = targetVolume;
        primed = true;
        return;
    }
    // Frame-rate independent smoothing; real time so the note settles during a slowed finish too.
    const float t = 1.0f - std::exp(-response * seconds);
    pitch += (targetPitch - pitch) * t;
    volume += (targetVolume - volume) * t;
}

}  // namespace racer
