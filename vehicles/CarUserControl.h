#pragma once
// Reads the player's named axes every fixed step and hands them to the CarController on the same
// object while its controls are enabled; shows the brake lights while the vertical axis is
// negative. With the controls off the wheels keep their last torques and the lights their state.
// Every step, controls on or off, it first makes sure the car's pose is sane (PoseKeeper).
#include "platform/core/Component.h"
#include "vehicles/PoseKeeper.h"

namespace racer {

class CarController;
class RigidBody;
class SceneObject;

class CarUserControl final : public Component {
public:
    CarController* m_Car = nullptr;    ///< the CarController on this object, found when created (not owned)
    SceneObject* brakeLight1 = nullptr; ///< editor: a brake light object, shown or hidden as a whole (not owned)
    SceneObject* brakeLight2 = nullptr; ///< editor: the other brake light object (not owned)

    CarUserControl() = default;
    CarUserControl(const CarUserControl& other);  // copies the lights; m_Car is found again

    void OnFirstInit() override;
    void OnFixedStep() override;

private:
    void SetBrakeLights(bool shown);

    RigidBody* body = nullptr;  // the car's, found when created
    PoseKeeper pose;
};

}  // namespace racer
