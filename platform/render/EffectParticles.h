#pragma once
// Short-lived things the scene drawer draws each frame besides meshes: puffs of smoke that face
// the camera and straight marks lying on the ground. A scene system that owns them (the wheel
// effects' pool, in the effects room) implements EffectParticleSource; the drawer finds it
// among the scene's systems and draws what is alive.
#include <span>

#include "platform/core/Math.h"

namespace racer {

/// One puff of tyre smoke.
struct SmokeParticle {
    Vec3 position{0.0f};   ///< world, m
    Vec3 velocity{0.0f};   ///< world, m/s
    float age = 0.0f;      ///< s of game time since emitted
    float lifetime = 0.0f; ///< s; the particle dies at this age
    float size = 0.0f;     ///< m, diameter at emission; grows with age
    bool alive = false;
};

/// One straight piece of a skid trail, lying on the ground.
struct SkidSegment {
    Vec3 from{0.0f};       ///< world, m
    Vec3 to{0.0f};         ///< world, m
    Vec3 normal{0.0f, 1.0f, 0.0f};  ///< ground normal, unit
    float width = 0.0f;    ///< m
    float age = 0.0f;      ///< s of game time since laid
    float lifetime = 0.0f; ///< s; the mark fades out over its life, then dies
    bool alive = false;
};

class EffectParticleSource {
public:
    virtual ~EffectParticleSource() = default;
    /// Every slot, alive or not (the drawer skips the dead ones).
    virtual std::span<const SmokeParticle> DrawnSmoke() const = 0;
    virtual std::span<const SkidSegment> DrawnSkidSegments() const = 0;
};

}  // namespace racer
