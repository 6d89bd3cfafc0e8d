#include "vehicles/CarUserControl.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/RigidBody.h"
#include "vehicles/CarController.h"

namespace racer {

CarUserControl::CarUserControl(const CarUserControl& other)
    : Component(other), brakeLight1(other.brakeLight1), brakeLight2(other.brakeLight2) {}

void CarUserControl::OnFirstInit() {
    m_Car = Object().GetComponent<CarController>();
    if (!m_Car) Log("CarUserControl on \"" + Object().Name() + "\": no CarController on the same object");
    body = Object().GetComponent<RigidBody>();
    SetBrakeLights(false);
}

void CarUserControl::OnFixedStep() {
    if (!pose.Keep(Object(), body)) {
        Log().Infof("car \"%s\": position or speed no longer a sane number; put back at its last good pose",
                    Object().Name().c_str());
        return;
    }
    // With the controls off the wheels keep the torques they last had, and the lights their state.
    if (!m_Car || !m_Car->controlsEnabled) return;
    const InputAxes& input = Input();
    const float h = input.GetAxis("Horizontal");
    const float v = input.GetAxis("Vertical");
    const float handbrake = input.GetAxis("Jump");
    // One axis for both pedals: positive is throttle, negative the foot brake / reverse.
    m_Car->Move(h, v, v, handbrake);
    SetBrakeLights(v < 0.0f);
}

void CarUserControl::SetBrakeLights(bool shown) {
    if (brakeLight1 && brakeLight1->OwnActive() != shown) brakeLight1->SetActive(shown);
    if (brakeLight2 && brakeLight2->OwnActive() != shown) brakeLight2->SetActive(shown);
}

}  // namespace racer
