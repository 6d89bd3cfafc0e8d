#pragma once
// One wheel's tyre effects: smoke puffs at the contact point, a skid trail laid while the wheel
// slips, and the skid sound's playing state. The car controller decides when (from the wheel's
// slip); this component decides how. Particles and marks live in the scene's WheelEffectsPool,
// so nothing here allocates once a race runs. The sound itself is played by the audio layer from
// SkidSoundPlaying() and skidVolume.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class PhysicsWheel;
class WheelEffectsPool;

class WheelEffects final : public Component {
public:
    PhysicsWheel* wheel = nullptr;  ///< the physics wheel; the one on this object when not set (not owned)
    float smokeSize = 0.6f;          ///< m, puff diameter at emission, > 0
    float smokeLifetime = 1.2f;      ///< s of game time a puff lives, > 0
    float smokeRiseSpeed = 0.8f;     ///< m/s upwards at emission
    float skidWidth = 0.25f;         ///< m, width of the skid trail
    float skidLifetime = 12.0f;      ///< s of game time a skid mark stays
    float skidMinSegment = 0.15f;    ///< m the wheel must move before the trail gets a new piece
    float skidVolume = 0.8f;         ///< 0..1, loudness of the skid sound while playing

    void OnFirstInit() override;

    /// Puts the smoke emitter at the wheel's contact point, emits one puff there and starts a
    /// skid trail if none is running (or extends the running one). Does nothing while the
    /// engine draws nothing.
    void EmitTyreSmoke();
    /// Starts the skid sound.
    void PlayAudio();
    /// Stops the skid sound.
    void StopAudio();
    /// Ends the running skid trail (the laid marks stay and fade).
    void EndSkidTrail();
    /// True while the skid sound plays.
    bool PlayingAudio() const { return skidding; }
    bool SkidSoundPlaying() const { return skidding; }
    bool SkidTrailRunning() const { return trailRunning; }
    /// How hard the tyre slides now: the larger of its forward and sideways slips (0 in the
    /// air). The skid sound's loudness follows it.
    float SlipAmount() const;
    /// Where the smoke emitter was last put, world m.
    const Vec3& EmitterPosition() const { return emitterPosition; }

private:
    bool ContactPoint(Vec3& point, Vec3& normal) const;
    WheelEffectsPool* pool = nullptr;
    bool skidding = false;
    bool trailRunning = false;
    Vec3 trailLast{0.0f};
    Vec3 emitterPosition{0.0f};
};

}  // namespace racer
