#include "platform/effects/WheelEffectsPool.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace racer {

void WheelEffectsPool::EmitSmoke(const Vec3& position, const Vec3& velocity, float size, float lifetime) {
    SmokeParticle& p = smoke[nextSmoke];
    nextSmoke = (nextSmoke + 1) % kMaxSmoke;
    p = SmokeParticle{position, velocity, 0.0f, lifetime, size, lifetime > 0.0f};
    ++smokeEmitted;
}

void WheelEffectsPool::AddSkidSegment(const Vec3& from, const Vec3& to, const Vec3& normal, float width, float lifetime) {
    SkidSegment& s = skids[nextSkid];
    nextSkid = (nextSkid + 1) % kMaxSkidSegments;
    s = SkidSegment{from, to, normal, width, 0.0f, lifetime, lifetime > 0.0f};
}

void WheelEffectsPool::Frame() { Advance(scene->Engine().Time().FrameDelta()); }

void WheelEffectsPool::Advance(float seconds) {
    if (!(seconds > 0.0f)) return;
    // Smoke slows as it spreads: a simple per-second damping keeps the puffs near the car.
    const float damping = seconds < 1.0f ? 1.0f - 0.8f * seconds : 0.2f;
    for (SmokeParticle& p : smoke) {
        if (!p.alive) continue;
        p.age += seconds;
        if (p.age >= p.lifetime) {
            p.alive = false;
            continue;
        }
        p.position += p.velocity * seconds;
        p.velocity *= damping;
    }
    for (SkidSegment& s : skids) {
        if (!s.alive) continue;
        s.age += seconds;
        if (s.age >= s.lifetime) s.alive = false;
    }
}

int WheelEffectsPool::AliveSmokeCount() const {
    int n = 0;
    for (const SmokeParticle& p : smoke) n += p.alive ? 1 : 0;
    return n;
}

int WheelEffectsPool::AliveSkidSegmentCount() const {
    int n = 0;
    for (const SkidSegment& s : skids) n += s.alive ? 1 : 0;
    return n;
}

}  // namespace racer
