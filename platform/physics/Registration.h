#pragma once
// Scene-file registration of the physics components and their fields.
namespace racer {

class ComponentRegistry;

/// Registers RigidBody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and
/// PhysicsWheel with their scene fields.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace racer
