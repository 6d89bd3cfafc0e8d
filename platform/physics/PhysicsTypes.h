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

}  // namespace racer
