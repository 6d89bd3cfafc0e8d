/*
 * Each fixed step copies the input axes into the physics wheels' steer angles and motor torques,
 * and each frame copies the resulting wheel poses back to the visible meshes.
 */
#include "vehicles/BasicWheelCar.h"

#include "platform/core/SceneObject.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

void BasicWheelCar::OnStart() {
    body = Object().GetComponent<RigidBody>();
    // Only the centre of mass depends on the body here; the step and frame methods never read it.
    if (!body) {
        Log("BasicWheelCar on \"" + Object().Name() + "\": no RigidBody on the car object");
        return;
    }
    if (t_CenterOfMass) body->SetCenterOfMass(t_CenterOfMass->LocalPosition());
}

void BasicWheelCar::UpdateMeshPosition() {
    for (int i = 0; i < 4; ++i) {
        if (!wheelMesh[i] || !physicsWheels[i]) continue;
        Vec3 position;
        Quat rotation;
        physicsWheels[i]->GetWorldPose(position, rotation);
        wheelMesh[i]->SetPositionAndRotation(position, rotation);
    }
}

void BasicWheelCar::OnFixedStep() {
    const float steer = Input().GetAxis("Horizontal") * maxSteerAngle;
    // Torque is per wheel, not shared: full input at the default 500 totals 2000 N·m over four
    // wheels, and negative input turns them backwards.
    const float torque = Input().GetAxis("Vertical") * maxTorque;
    for (int i = 0; i < 2; ++i)
        if (physicsWheels[i]) physicsWheels[i]->steerAngle = steer;
    for (PhysicsWheel* wheel : physicsWheels)
        if (wheel) wheel->motorTorque = torque;
}

}  // namespace racer
