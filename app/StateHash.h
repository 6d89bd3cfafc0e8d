#pragma once
// A fingerprint of the race's physical state, for checking that two runs are the same run:
// every moving body's position, rotation, velocity and spin, hashed bit for bit.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class RigidBody;
class Scene;

/// FNV-1a over the bit patterns of every active, non-kinematic rigid body of the scene in tree
/// order. `scratch` is reused between calls so that repeated hashing allocates nothing.
std::uint64_t HashBodyStates(const Scene& scene, std::vector<RigidBody*>& scratch);

/// Prints "state_hash: STEP HASH" after every `everySteps`-th fixed step of its scene (after the
/// physics of that step). Added by the front end for --state-hash.
class StateHashProbe final : public Component {
public:
    long everySteps = 0;
    std::FILE* out = nullptr;

    void OnStart() override;
    /// The hash of the scene's state now, as the end-of-run line prints it.
    void PrintFinal();

private:
    Routine Watch();
    void Print(const char* key);
    std::vector<RigidBody*> scratch;
};

}  // namespace racer
