/*
 * Registers colliders with the physics system as they switch on, off or die, and scales their
 * local dimensions for it. The system is looked up at first activation and kept; without one,
 * switching off and destruction do nothing.
 */
#include "platform/physics/Colliders.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/WorldCollider.h"
#include "platform/physics/PhysicsSystem.h"

namespace racer {

Collider::~Collider() {
    if (system) system->RemoveCollider(*this);
}

void Collider::OnBecameActive() {
    if (!system) system = &Scene().System<PhysicsSystem>();
    system->EnableCollider(*this);
}

void Collider::OnBecameInactive() {
    if (system) system->DisableCollider(*this);
}

void BoxCollider::FillShape(ColliderSettings& s, const Vec3& scale) const {
    s.shape = ColliderShape::Box;
    // A mirroring scale still gives positive edges: 2 at scale -3 becomes 6.
    s.size = glm::abs(size * scale);
}

void SphereCollider::FillShape(ColliderSettings& s, const Vec3& scale) const {
    s.shape = ColliderShape::Sphere;
    const Vec3 a = glm::abs(scale);
    s.radius = radius * std::max({a.x, a.y, a.z});
}

void CapsuleCollider::FillShape(ColliderSettings& s, const Vec3& scale) const {
    s.shape = ColliderShape::Capsule;
    const Vec3 a = glm::abs(scale);
    const int axis = std::clamp(direction, 0, 2);
    // The larger scale across the axis sets the radius: direction 1 and scale (2, 3, 4) turn
    // radius 0.5 into 2, height 2 into 6.
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, a[i]);
    s.radius = radius * across;
    s.height = height * a[axis];
    s.direction = direction;
}

void MeshCollider::FillShape(ColliderSettings& s, const Vec3& scale) const {
    s.shape = ColliderShape::Mesh;
    s.vertices.reserve(vertices.size());
    for (const Vec3& v : vertices) s.vertices.push_back(v * scale);
    s.indices.reserve(indices.size());
    // Negative indices are replaced, not dropped, so later ones stay in their triangles.
    for (int i : indices) s.indices.push_back(i < 0 ? 0xffffffffu : static_cast<std::uint32_t>(i));
}

}  // namespace racer
