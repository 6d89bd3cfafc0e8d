/*
 * Ties the opponents' type names and scene keys to C++ types and member pointers, one chained
 * statement per type. The compiler checks the member pointers but not the strings, so renaming a
 * key breaks scene files that use it without breaking the build.
 */
#include "vehicles/OpponentRegistration.h"

#include "platform/physics/PhysicsWheel.h"
#include "platform/scene/ComponentRegistry.h"
#include "vehicles/AIPositionController.h"
#include "vehicles/CarPropEngine.h"
#include "vehicles/GeneralRotation.h"

namespace racer {

// The scene's maxSteerAngle, turnSpeed and maxSpeed are starting values only: reversing adds to
// the first two, and circuit and brake-zone contacts rewrite the third.
void RegisterOpponentComponents(ComponentRegistry& r) {
    // Only the values the scene sets; the rest is running state the car builds itself.
    r.Register<CarPropEngine>("CarPropEngine")
        .Field("path", &CarPropEngine::path)
        .Field("maxSteerAngle", &CarPropEngine::maxSteerAngle)
        .Field("turnSpeed", &CarPropEngine::turnSpeed)
        .Field("wheelFL", &CarPropEngine::wheelFL)
        .Field("wheelFR", &CarPropEngine::wheelFR)
        .Field("wheelRL", &CarPropEngine::wheelRL)
        .Field("wheelRR", &CarPropEngine::wheelRR)
        .Field("maxMotorTorque", &CarPropEngine::maxMotorTorque)
        .Field("maxBrakeTorque", &CarPropEngine::maxBrakeTorque)
        .Field("maxSpeed", &CarPropEngine::maxSpeed)
        .Field("centerOfMass", &CarPropEngine::centerOfMass)
        .Field("wheels", &CarPropEngine::wheels)
        .Field("brakeLight1", &CarPropEngine::brakeLight1)
        .Field("brakeLight2", &CarPropEngine::brakeLight2)
        .Field("sensorLength", &CarPropEngine::sensorLength)
        .Field("frontSensorPosition", &CarPropEngine::frontSensorPosition)
        .Field("frontSideSensorPosition", &CarPropEngine::frontSideSensorPosition)
        .Field("frontSensorAngle", &CarPropEngine::frontSensorAngle)
        .Field("controlsEnabled", &CarPropEngine::controlsEnabled)
        .Field("layerMask", &CarPropEngine::layerMask);
    r.Register<AIPositionController>("AIPositionController");
    // RegisterVehicleComponents registers this name with the same three keys, so a change to one
    // list belongs in the other too. drawnOnly has no key and starts false.
    r.Register<GeneralRotation>("GeneralRotation")
        .Field("rotationSpeedX", &GeneralRotation::rotationSpeedX)
        .Field("rotationSpeedY", &GeneralRotation::rotationSpeedY)
        .Field("rotationSpeedZ", &GeneralRotation::rotationSpeedZ);
}

}  // namespace racer
