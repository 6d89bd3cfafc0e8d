#pragma once
// The scene's tyre smoke particles and skid-mark segments, in fixed-size rings so emitting never
// allocates: when a ring is full the oldest entry is reused. The renderer draws what is alive;
// headless runs keep the same state, so tests and benchmarks see what a player would.
#include <array>
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"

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

class WheelEffectsPool final : public SceneSystem {
public:
    static constexpr int kMaxSmoke = 512;
    static constexpr int kMaxSkidSegments = 2048;

    explicit WheelEffectsPool(Scene& scene) : scene(&scene) {}

    /// Starts a smoke particle (reuses the oldest when the ring is full).
    void EmitSmoke(const Vec3& position, const Vec3& velocity, float size, float lifetime);
    /// Lays a skid segment (reuses the oldest when the ring is full).
    void AddSkidSegment(const Vec3& from, const Vec3& to, const Vec3& normal, float width, float lifetime);

    /// Ages and moves the particles and marks by the frame's game time (frozen while paused).
    void Frame() override;
    /// The same, by an explicit number of game seconds (tests, benchmarks).
    void Advance(float seconds);

    const std::array<SmokeParticle, kMaxSmoke>& Smoke() const { return smoke; }
    const std::array<SkidSegment, kMaxSkidSegments>& SkidSegments() const { return skids; }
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
