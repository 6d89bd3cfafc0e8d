#pragma once
// The engine note of a car: a pitch and a volume computed every frame from the car's revs,
// throttle and speed (VehicleTelemetry on this object or a parent). The audio layer plays its
// synthesised engine clip with Pitch() and Volume(); headless runs compute the same values.
// A gear change is heard as the revs falling and, for shiftSeconds, the note dipping by
// shiftDip of its loudness (the clutch is in, the engine off load).
#include "platform/core/Component.h"

namespace racer {

class VehicleTelemetry;

class EngineSound final : public Component {
public:
    float minPitch = 0.6f;         ///< playback rate at zero revs, > 0
    float maxPitch = 2.2f;         ///< playback rate at full revs, >= minPitch
    float offThrottlePitch = 0.9f; ///< 0..1, pitch factor with the throttle closed
    float idleVolume = 0.35f;      ///< 0..1, loudness with the throttle closed at zero revs
    float fullVolume = 1.0f;       ///< 0..1, loudness at full throttle and revs
    float speedVolume = 0.15f;     ///< 0..1, extra loudness at the car's top speed (wind and tyres)
    float response = 10.0f;        ///< 1/s, how fast pitch and volume follow their targets (0 = at once)
    float shiftDip = 0.45f;        ///< 0..1, share of the loudness taken away at a gear change
    float shiftSeconds = 0.2f;     ///< s of real time the dip takes to fade out again, > 0

    void OnStart() override;
    void OnFrame() override;

    /// Playback rate of the engine clip, minPitch..maxPitch.
    float Pitch() const { return pitch; }
    /// Loudness 0..1.
    float Volume() const { return volume; }
    /// True while there is a car to listen to and the component runs.
    bool IsPlaying() const { return telemetry != nullptr && IsActiveAndEnabled(); }

    /// The targets for given inputs (revs 0..1, accel 0..1, speed ratio 0..1); pure, for tests.
    void Targets(float revs, float accel, float speedRatio, float& pitchOut, float& volumeOut) const;

private:
    const VehicleTelemetry* telemetry = nullptr;
    float pitch = 0.0f;
    float volume = 0.0f;
    float dip = 0.0f;  // 0..1, what is left of the last gear change's dip
    int gear = 0;
    bool primed = false;
};

}  // namespace racer
