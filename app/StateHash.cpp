/*
 * Hashes the motion of a scene's moving bodies into one 64-bit number and prints it beside the
 * step count. A routine started with the probe prints at regular steps, and PrintFinal prints the
 * same hash on demand under another key. Values are mixed in sequence, so the order of bodies and
 * fields is part of the result.
 */
#include "app/StateHash.h"

#include <cinttypes>
#include <cstring>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/RigidBody.h"

namespace racer {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

void Mix(std::uint64_t& h, float v) {
    std::uint32_t bits = 0;
    // Hashes the bits, not the value, so 0.0 and -0.0 give different hashes.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= kFnvPrime;
    }
}

void Mix(std::uint64_t& h, const Vec3& v) {
    Mix(h, v.x);
    Mix(h, v.y);
    Mix(h, v.z);
}

}  // namespace

std::uint64_t HashBodyStates(const Scene& scene, std::vector<RigidBody*>& scratch) {
    scratch.clear();
    scene.FindAll(scratch);
    std::uint64_t h = kFnvOffset;
    for (const RigidBody* body : scratch) {
        if (body->isKinematic) continue;
        const SceneObject& o = body->Object();
        Mix(h, o.Position());
        const Quat r = o.Rotation();
        Mix(h, r.w);
        Mix(h, r.x);
        Mix(h, r.y);
        Mix(h, r.z);
        Mix(h, body->Velocity());
        Mix(h, body->AngularVelocity());
    }
    return h;
}

void StateHashProbe::OnStart() {
    // Also keeps a zero everySteps away from the modulo in Watch.
    if (everySteps > 0) StartRoutine(Watch());
}

Routine StateHashProbe::Watch() {
    for (;;) {
        co_await NextFixedStep();  // resumes after the physics of the step
        // With everySteps 50 this prints at steps 50, 100, 150.
        if (Time().FixedStepCount() % everySteps == 0) Print("state_hash");
    }
}

void StateHashProbe::PrintFinal() { Print("state_hash_end"); }

void StateHashProbe::Print(const char* key) {
    if (!out) return;
    std::fprintf(out, "%s: %ld %016" PRIx64 "\n", key, Time().FixedStepCount(), HashBodyStates(Scene(), scratch));
}

}  // namespace racer
