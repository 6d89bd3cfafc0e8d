#include "platform/effects/WheelEffectsPool.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace racer {

namespace {

// Calls f on the `window` entries of a ring that end just before `next`, oldest first.
template <typename Ring, typename F>
void ForWindow(Ring& ring, int next, int window, F&& f) {
    const int size = static_cast<int>(ring.size());
    int start = next - window;
    if (start < 0) start += size;
    const int firstEnd = std::min(size, start + window);
    for (int i = start; i < firstEnd; ++i) f(ring[i]);
    for (int i = 0, n = window - (firstEnd - start); i < n; ++i) f(ring[i]);
}

}  // namespace

void WheelEffectsPool::EmitSmoke(const Vec3& position, const Vec3& velocity, float size, float lifetime) {
    SmokeParticle& p = smoke[nextSmoke];
    nextSmoke = (nextSmoke + 1) % kMaxSmoke;
    p = SmokeParticle{position, velocity, 0.0f, lifetime, size, lifetime > 0.0f};
    smokeWindow = std::min(smokeWindow + 1, kMaxSmoke);
    ++smokeEmitted;
}

void WheelEffectsPool::AddSkidSegment(const Vec3& from, const Vec3& to, const Vec3& normal, float width, float lifetime) {
    SkidSegment& s = skids[nextSkid];
    nextSkid = (nextSkid + 1) % kMaxSkidSegments;
    s = SkidSegment{from, to, normal, width, 0.0f, lifetime, lifetime > 0.0f};
    skidWindow = std::min(skidWindow + 1, kMaxSkidSegments);
}

void WheelEffectsPool::Frame() {
    if (scene->Engine().Draws()) Advance(scene->Engine().Time().FrameDelta());
}

void WheelEffectsPool::Advance(float seconds) {
    if (!(seconds > 0.0f)) return;
    // Smoke slows as it spreads: a simple per-second damping keeps the puffs near the car.
    const float damping = seconds < 1.0f ? 1.0f - 0.8f * seconds : 0.2f;
    // Only the windows of recent entries can hold live ones (see the header): each is walked as
    // at most two runs of the ring, oldest first.
    ForWindow(smoke, nextSmoke, smokeWindow, [seconds, damping](SmokeParticle& p) {
        if (!p.alive) return;
        p.age += seconds;
        if (p.age >= p.lifetime) {
            p.alive = false;
            return;
        }
        p.position += p.velocity * seconds;
        p.velocity *= damping;
    });
    while (smokeWindow > 0 && !smoke[(nextSmoke - smokeWindow + kMaxSmoke) % kMaxSmoke].alive) --smokeWindow;
    ForWindow(skids, nextSkid, skidWindow, [seconds](SkidSegment& s) {
        if (!s.alive) return;
        s.age += seconds;
        if (s.age >= s.lifetime) s.alive = false;
    });
    while (skidWindow > 0 && !skids[(nextSkid - skidWindow + kMaxSkidSegments) % kMaxSkidSegments].alive) --skidWindow;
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
