// The opponent's set-up and its fixed step; the driving cycle, recovery and the blinking spell
// after a respawn live in CarPropEngineDriving.cpp, CarPropEngineRecovery.cpp and
// CarPropEngineBlinking.cpp, the sensor rays' debug drawing in CarPropEngineDrawing.cpp.
#include "vehicles/CarPropEngine.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/store/Store.h"
#include "state/SavedStateKeys.h"
#include "vehicles/GeneralRotation.h"

namespace racer {

// ---------------------------------------------------------------------------------------------
// Set-up

void CarPropEngine::OnStart() {
    SceneObject& car = Object();

    maxSpeed += SavedState().GetFloat(kDifficultyIncrease);
    // The editor lists the layers to ignore; the rays want the layers they may hit.
    layerMask = ~layerMask;
    currentPosition = car.Position();
    startRotation = car.Rotation();

    physics = &Scene().System<PhysicsSystem>();
    body = car.GetComponent<RigidBody>();
    if (!body && wheelFL) body = wheelFL->AttachedRigidBody();
    if (!body) Log("CarPropEngine on \"" + car.Name() + "\": no RigidBody on the car");

    wheelSpins.clear();
    wheelSpins.reserve(wheels.size());
    for (SceneObject* wheel : wheels) {
        GeneralRotation* spin = wheel ? wheel->GetComponent<GeneralRotation>() : nullptr;
        // The spin shows the car driving; nothing reads the turned wheel.
        if (spin) spin->drawnOnly = true;
        if (spin) wheelSpins.push_back(spin);
        else Log("CarPropEngine on \"" + car.Name() + "\": a wheels entry has no GeneralRotation");
    }

    StartRoutine(BeginBlinking());
    SetBrakeLights(false);

    if (body) {
        body->SetCenterOfMass(centerOfMass);
        originalDrag = body->Drag();
    }
    originalMaxSpeed = maxSpeed;
    originalSteerAngle = maxSteerAngle;

    nodes.clear();
    if (path) path->CollectActiveDescendants(nodes);

    canDrive = true;
    if (!HasWheels()) {
        Log("CarPropEngine on \"" + car.Name() + "\": wheelFL, wheelFR, wheelRL and wheelRR must all be set; the car will not drive");
        canDrive = false;
    }
    if (nodes.empty()) {
        Log("CarPropEngine on \"" + car.Name() + "\": its path has no waypoints; the car will not drive");
        canDrive = false;
    }

    StartRoutine(ActivateRespawn());
}


// ---------------------------------------------------------------------------------------------
// Fixed step

void CarPropEngine::OnFixedStep() {
    if (!pose.Keep(Object(), body)) {
        // Put back at the saved respawn point, standing, as a respawn would; it drives on from
        // the node saved with that point.
        PlaceCar(currentPosition, pose.HasPose() ? pose.Rotation() : startRotation);
        currentNode = saveCurrentNode;
        Log().Infof("CarPropEngine on \"%s\": position or speed no longer a sane number; respawned at (%.1f, %.1f, %.1f)",
                    Object().Name().c_str(), static_cast<double>(currentPosition.x),
                    static_cast<double>(currentPosition.y), static_cast<double>(currentPosition.z));
        return;
    }
    if (!controlsEnabled) {
        SetWheelSpin(0.0f);
        return;
    }
    if (!canDrive) return;  // reported once at start

    Sensors();
    ApplySteer();
    if (isDrivingBackwards) DriveInverse();
    else Drive();
    CheckWaypointDistance();
    Braking();
    LerpToSteerAngle();
    RecoveryChecks();
}

// ---------------------------------------------------------------------------------------------
// Helpers

void CarPropEngine::SetWheelSpin(float degreesPerStep) {
    for (GeneralRotation* spin : wheelSpins) spin->rotationSpeedX = degreesPerStep;
}

void CarPropEngine::SetMotorTorque(float torque) {
    for (PhysicsWheel* wheel : {wheelFL, wheelFR, wheelRL, wheelRR}) wheel->motorTorque = torque;
}

void CarPropEngine::SetBrakeLights(bool shown) {
    for (SceneObject* light : {brakeLight1, brakeLight2})
        if (light && light->OwnActive() != shown) light->SetActive(shown);
}

void CarPropEngine::PlaceCar(const Vec3& position, const Quat& rotation) {
    // The body follows its moved object as a teleport; its velocity is kept on purpose.
    Object().SetPositionAndRotation(position, rotation);
}

}  // namespace racer
