#pragma once
// Tiny worlds shared by the physics tests: a flat road and a four-wheeled car rig.
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer::test {

constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;

inline void StepFor(PhysicsWorld& world, float seconds) {
    const int n = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < n; ++i) world.Step(kStep);
}

/// A static box whose top face is at y = 0, large enough to drive on.
inline WorldCollider* MakeRoad(PhysicsWorld& world, float tiltDegrees = 0.0f) {
    ColliderSettings s;
    s.shape = ColliderShape::Box;
    s.size = {400.0f, 1.0f, 4000.0f};
    s.rotation = glm::angleAxis(glm::radians(tiltDegrees), glm::vec3(1, 0, 0));
    s.position = s.rotation * glm::vec3(0.0f, -0.5f, 0.0f);
    return world.CreateCollider(s);
}

struct CarRig {
    WorldBody* body = nullptr;
    WorldCollider* chassis = nullptr;
    WorldWheel* wheels[4] = {};  // front-left, front-right, rear-left, rear-right

    void Motor(float torque) { for (auto* w : wheels) w->motorTorque = torque; }
    void Brake(float torque) { for (auto* w : wheels) w->brakeTorque = torque; }
    void Steer(float degrees) { wheels[0]->SetSteerAngle(degrees); wheels[1]->SetSteerAngle(degrees); }
    float ForwardSpeed() const { return glm::dot(body->Velocity(), body->Rotation() * glm::vec3(0, 0, 1)); }
};

constexpr float kCarMass = 1500.0f;
constexpr float kWheelRadius = 0.35f;

/// A 1500 kg car standing (roughly) on the road at `position`, facing +Z.
inline CarRig MakeCar(PhysicsWorld& world, glm::vec3 position = {0.0f, 0.42f, 0.0f},
                      FrictionCurve forward = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f},
                      glm::quat rotation = glm::quat(1, 0, 0, 0)) {
    CarRig car;
    BodySettings b;
    b.mass = kCarMass;
    b.position = position;
    b.rotation = rotation;
    b.centerOfMass = {0.0f, 0.1f, 0.0f};
    car.body = world.CreateBody(b);
    ColliderSettings c;
    c.shape = ColliderShape::Box;
    c.size = {1.8f, 0.6f, 4.0f};
    c.position = {0.0f, 0.45f, 0.0f};
    c.body = car.body;
    car.chassis = world.CreateCollider(c);
    const glm::vec3 mounts[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f}, {0.8f, 0.0f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        WheelSettings w;
        w.position = mounts[i];
        w.radius = kWheelRadius;
        w.forwardFriction = forward;
        car.wheels[i] = world.CreateWheel(*car.body, w);
    }
    return car;
}

}  // namespace racer::test
