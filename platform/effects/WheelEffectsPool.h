#pragma once
// The scene's tyre smoke particles and skid-mark segments, in fixed-size rings so emitting never
// allocates: when a ring is full the oldest entry is reused. The renderer draws what is alive,
// through its EffectParticleSource (effects sits above render, so render knows nothing of this
// pool). While the engine draws nothing (headless) the wheels emit nothing and the pool stands
// still: its state is drawing-only.
#include <array>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/render/EffectParticles.h"

namespace racer {

class WheelEffectsPool final : public SceneSystem, public EffectParticleSource {
public:
    static constexpr int kMaxSmoke = 512;
    static constexpr int kMaxSkidSegments = 2048;

    explicit WheelEffectsPool(Scene& scene) : scene(&scene) {}

    /// Starts a smoke particle (reuses the oldest when the ring is full).
    void EmitSmoke(const Vec3& position, const Vec3& velocity, float size, float lifetime);
    /// Lays a skid segment (reuses the oldest when the ring is full).
    void AddSkidSegment(const Vec3& from, const Vec3& to, const Vec3& normal, float width, float lifetime);

    /// Ages and moves the particles and marks by the frame's game time (frozen while paused,
    /// and while the engine draws nothing).
    void Frame() override;
    /// The same, by an explicit number of game seconds (tests, benchmarks).
    void Advance(float seconds);

    const std::array<SmokeParticle, kMaxSmoke>& Smoke() const { return smoke; }
    const std::array<SkidSegment, kMaxSkidSegments>& SkidSegments() const { return skids; }
    std::span<const SmokeParticle> DrawnSmoke() const override { return smoke; }
    std::span<const SkidSegment> DrawnSkidSegments() const override { return skids; }
    int AliveSmokeCount() const;
    int AliveSkidSegmentCount() const;
    /// Particles emitted since the scene began (counts reuse too).
    std::uint64_t SmokeEmitted() const { return smokeEmitted; }

private:
    Scene* scene;
    std::array<SmokeParticle, kMaxSmoke> smoke{};
    std::array<SkidSegment, kMaxSkidSegments> skids{};
    int nextSmoke = 0;
    int nextSkid = 0;
    // The most recent entries, counted back from next*, that may be alive: every entry before
    // them is dead, so aging walks only these (all of a ring only while a car skids for long).
    int smokeWindow = 0;
    int skidWindow = 0;
    std::uint64_t smokeEmitted = 0;
};

}  // namespace racer
