/*
 * Builds the table that links names in scene files to the vehicle component types and their
 * editable members. Each statement registers one type under a string, then chains one key and
 * member pointer per field. A member without a key keeps its initial value until code sets it,
 * which is how running state and looked-up pointers stay out of the scene. CarPropEngine and
 * AIPositionController are registered by RegisterOpponentComponents instead, yet the brake-zone
 * component that CarPropEngine reads is registered here.
 */
#include "vehicles/Registration.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/effects/WheelEffects.h"
#include "platform/scene/ComponentRegistry.h"
#include "vehicles/AICar.h"
#include "vehicles/Autopilot.h"
#include "vehicles/BasicWheelCar.h"
#include "vehicles/CarController.h"
#include "vehicles/CarNumber.h"
#include "vehicles/CarUserControl.h"
#include "vehicles/CarWheel.h"
#include "vehicles/GeneralRotation.h"
#include "vehicles/MaxSpeedLimiter.h"
#include "vehicles/Path.h"
#include "vehicles/RandomMaterialColor.h"
#include "vehicles/VehicleFields.h"

namespace racer {

void RegisterVehicleComponents(ComponentRegistry& r) {
    // controlsEnabled also gates CarUserControl: while it is false, that component neither calls
    // Move nor changes the brake lights.
    r.Register<CarController>("CarController")
        .Field("m_CarDriveType", &CarController::m_CarDriveType)
        .Field("m_Wheels", &CarController::m_Wheels)
        .Field("m_WheelMeshes", &CarController::m_WheelMeshes)
        .Field("m_WheelEffects", &CarController::m_WheelEffects)
        .Field("m_CentreOfMassOffset", &CarController::m_CentreOfMassOffset)
        .Field("m_MaximumSteerAngle", &CarController::m_MaximumSteerAngle)
        .Field("m_SteerHelper", &CarController::m_SteerHelper)
        .Field("m_TractionControl", &CarController::m_TractionControl)
        .Field("m_FullTorqueOverAllWheels", &CarController::m_FullTorqueOverAllWheels)
        .Field("m_ReverseTorque", &CarController::m_ReverseTorque)
        .Field("m_Downforce", &CarController::m_Downforce)
        .Field("m_SpeedType", &CarController::m_SpeedType)
        .Field("m_Topspeed", &CarController::m_Topspeed)
        .Field("m_RevRangeBoundary", &CarController::m_RevRangeBoundary)
        .Field("m_SlipLimit", &CarController::m_SlipLimit)
        .Field("m_BrakeTorque", &CarController::m_BrakeTorque)
        .Field("controlsEnabled", &CarController::controlsEnabled);
    // m_Car and the rigid body have no keys because OnFirstInit finds both on the same object.
    // Either light may be left unset, since SetBrakeLights tests each pointer.
    r.Register<CarUserControl>("CarUserControl")
        .Field("brakeLight1", &CarUserControl::brakeLight1)
        .Field("brakeLight2", &CarUserControl::brakeLight2);

    // Speeds are degrees per fixed step, not per second: a value of 6 on one axis takes 60 steps
    // for a full turn.
    r.Register<GeneralRotation>("GeneralRotation")
        .Field("rotationSpeedX", &GeneralRotation::rotationSpeedX)
        .Field("rotationSpeedY", &GeneralRotation::rotationSpeedY)
        .Field("rotationSpeedZ", &GeneralRotation::rotationSpeedZ);
    // The wheel's position and rotation are left out because OnFrame overwrites them from
    // targetWheel.
    r.Register<CarWheel>("CarWheel").Field("targetWheel", &CarWheel::targetWheel);
    // Has no fields: OnStart draws the colour and reads the materials itself.
    r.Register<RandomMaterialColor>("RandomMaterialColor");
    // The limit starts at 0, so a zone that leaves it out sets an entering opponent's maxSpeed to
    // 0.
    r.Register<MaxSpeedLimiter>("MaxSpeedLimiter").Field("maxSpeedLimit", &MaxSpeedLimiter::maxSpeedLimit);
    // nodes is left out because each drawing rebuilds it from the active objects below.
    r.Register<Path>("Path").Field("lineColor", &Path::lineColor);
    r.Register<BasicWheelCar>("BasicWheelCar")
        .Field("maxTorque", &BasicWheelCar::maxTorque)
        .Field("maxSteerAngle", &BasicWheelCar::maxSteerAngle)
        .Field("t_CenterOfMass", &BasicWheelCar::t_CenterOfMass)
        .Field("wheelMesh", &BasicWheelCar::wheelMesh)
        .Field("physicsWheels", &BasicWheelCar::physicsWheels);

    // Keys belong to their type: physicsWheels also appears under BasicWheelCar and Car, each time
    // with that class's own member pointer.
    r.Register<AICar>("AICar")
        .Field("pathGroup", &AICar::pathGroup)
        .Field("pathGroup2", &AICar::pathGroup2)
        .Field("distFromPath", &AICar::distFromPath)
        .Field("maxTorque", &AICar::maxTorque)
        .Field("topSpeed", &AICar::topSpeed)
        .Field("breakLights", &AICar::breakLights)
        .Field("breakForce", &AICar::breakForce)
        .Field("physicsWheels", &AICar::physicsWheels)
        .Field("tireMesh", &AICar::tireMesh)
        .Field("m_CentreOfMassOffset", &AICar::m_CentreOfMassOffset)
        .Field("m_Downforce", &AICar::m_Downforce);
    r.Register<CarNumber>("CarNumber").Field("carNumber", &CarNumber::carNumber);
    // No include here is named after Car; its declaration arrives through one of the others, so
    // take care when trimming them.
    r.Register<Car>("Car")
        .Field("physicsWheels", &Car::physicsWheels)
        .Field("tireMesh", &Car::tireMesh)
        .Field("centerOfMass", &Car::centerOfMass)
        .Field("maxTorque", &Car::maxTorque)
        .Field("topSpeed", &Car::topSpeed)
        .Field("breakForce", &Car::breakForce)
        .Field("sterringControl", &Car::sterringControl);

    // Key and member must be paired by hand: swapping two members of the same type would still
    // compile and load each value into the wrong one.
    r.Register<Autopilot>("Autopilot")
        .Field("carTag", &Autopilot::carTag)
        .Field("pathTag", &Autopilot::pathTag)
        .Field("lookAheadMin", &Autopilot::lookAheadMin)
        .Field("lookAheadTime", &Autopilot::lookAheadTime)
        .Field("lookAheadMax", &Autopilot::lookAheadMax)
        .Field("steerAngleFallback", &Autopilot::steerAngleFallback)
        .Field("cornerGrip", &Autopilot::cornerGrip)
        .Field("brakeDeceleration", &Autopilot::brakeDeceleration)
        .Field("cornerSample", &Autopilot::cornerSample)
        .Field("minTargetSpeed", &Autopilot::minTargetSpeed)
        .Field("maxTargetSpeed", &Autopilot::maxTargetSpeed)
        .Field("throttleGain", &Autopilot::throttleGain)
        .Field("brakeGain", &Autopilot::brakeGain)
        .Field("stuckSeconds", &Autopilot::stuckSeconds)
        .Field("stuckProgress", &Autopilot::stuckProgress)
        .Field("reverseSeconds", &Autopilot::reverseSeconds);
}

}  // namespace racer
