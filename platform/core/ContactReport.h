#pragma once
// What a trigger or collision hook is told about the other side of a contact.
#include <string_view>

#include "platform/core/Math.h"

namespace racer {

class Component;
class SceneObject;

struct ContactReport {
    Component* otherCollider = nullptr;  ///< the other side's collider component (not owned)
    SceneObject* otherObject = nullptr;   ///< the object that collider belongs to (not owned)
    Vec3 point{0.0f};                    ///< a contact point in world space (solid contacts)
    Vec3 normal{0.0f};                   ///< contact normal pointing towards this side
    Vec3 relativeVelocity{0.0f};         ///< m/s, other minus this, at the first point
    /// The other object's tag ("" if none).
    std::string_view OtherTag() const;
};

}  // namespace racer
