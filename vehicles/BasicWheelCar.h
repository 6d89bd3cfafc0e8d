#pragma once
// A bare four-wheel car driven straight from the input axes: "Horizontal" steers the front
// wheels, "Vertical" gives every wheel motor torque. No brake and no speed limit.
#include <array>

#include "platform/core/Component.h"

namespace racer {

class SceneObject;
class RigidBody;
class PhysicsWheel;

class BasicWheelCar final : public Component {
public:
    float maxTorque = 500.0f;                     ///< N·m per wheel at full "Vertical"
    float maxSteerAngle = 45.0f;                  ///< degrees at full "Horizontal"
    SceneObject* t_CenterOfMass = nullptr;         ///< editor: marks the centre of mass by its local position (not owned)
    std::array<SceneObject*, 4> wheelMesh{};       ///< editor: visible wheels FL FR RL RR (not owned)
    std::array<PhysicsWheel*, 4> physicsWheels{}; ///< editor: physics wheels FL FR RL RR (not owned)
    RigidBody* body = nullptr;                    ///< the car's rigid body, set at start (not owned)

    void OnStart() override;
    void OnFrame() override { UpdateMeshPosition(); }
    void OnFixedStep() override;

    /// Puts every visible wheel on its physics wheel's world pose.
    void UpdateMeshPosition();
};

}  // namespace racer
