#pragma once
// Small value types shared by the physics world, its bodies, colliders and wheels.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace racer {

class WorldCollider;

/// How AddForce and friends read their vector (the usual game-engine meanings).
enum class ForceMode {
    Force,           ///< N (or N·m for torques), spread over the next step, scaled by mass
    Acceleration,    ///< m/s² (rad/s²), spread over the next step, mass ignored
    Impulse,         ///< N·s (N·m·s), applied now, scaled by mass
    VelocityChange,  ///< m/s (rad/s), applied now, mass ignored
};

enum class ContactPhase : std::uint8_t { Begin, Persist, End };

/// One contact event of a step for a pair of colliders; both sides are told by the caller.
struct WorldContact {
    ContactPhase phase = ContactPhase::Begin;
    bool trigger = false;               ///< true: an overlap with a trigger; false: a solid contact
    WorldCollider* a = nullptr;       ///< the collider with the smaller id (not owned)
    WorldCollider* b = nullptr;       ///< the other collider (not owned)
    glm::vec3 point{0.0f};              ///< world contact point (solid begin/persist; else zero)
    glm::vec3 normal{0.0f};             ///< world normal pointing from b towards a (solid; else zero)
    glm::vec3 relativeVelocity{0.0f};   ///< m/s, velocity of b minus a at the point (solid; else zero)
};

/// What a ray cast found.
struct RaycastHit {
    WorldCollider* collider = nullptr;  ///< the collider hit (not owned)
    void* user = nullptr;                 ///< that collider's user pointer
    glm::vec3 point{0.0f};                ///< world hit point
    glm::vec3 normal{0.0f};               ///< world surface normal, facing the ray's origin
    float distance = 0.0f;                ///< metres from the origin along the ray
};

/// The colliders that rays lying inside one box might hit, gathered once for several such rays
/// (a car's fan of sensor rays): PhysicsWorld::GatherRayTargets fills it, and a ray cast with it
/// tests these colliders instead of walking the world's trees. Fixed room: gathering allocates
/// nothing.
struct RayTargets {
    static constexpr int kMost = 16;
    WorldCollider* colliders[kMost];
    glm::vec3 low[kMost], high[kMost];  ///< each collider's bounds as the world's trees hold them
    int count = 0;
    /// Whether rays may be answered from the list: every collider such a ray could hit is in
    /// it, and none is a mesh (whose hit's last bits depend on the order in which a cast meets
    /// colliders). When false, casts with it walk the trees as any other does.
    bool usable = false;
    /// Whether every ray inside the box misses: nothing gathered.
    bool NothingInReach() const { return usable && count == 0; }
};

}  // namespace racer
