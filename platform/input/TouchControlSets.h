#pragma once
// The two on-screen driving control sets, each on its control set's widget group object. Every
// frame the set in use writes the touch source of the driving axes from its widgets: the UI
// front end keeps each button's `pressed` true while a finger (or the mouse) holds it, and
// several fingers can hold several widgets at once. A set that is switched off (the HUD hides
// the one not chosen) writes 0 once and then nothing, so it never holds an axis.
//
//   WheelControlSet: the steering wheel -> "Horizontal"; throttle pedal +1 and brake pedal −1
//                    -> "Vertical"; handbrake button -> "Jump".
//   ArrowControlSet: right +1 and left −1 -> "Horizontal"; up +1 and down −1 -> "Vertical";
//                    handbrake button -> "Jump".
//
// An arrow is a finger on or off, but a car given full lock at once by a short tap swings into
// the barrier: the arrows' steering glides instead, like a keyboard's, towards the held side at
// steerRate per second and back to the centre at returnRate when let go (faster, so a thumb's
// correction ends quickly), straight through the centre when the other arrow is pressed. A
// 0.12 s tap then gives about a third of the lock for a moment, a held arrow full lock in 0.35 s.
//
// The sets read ui's buttons (input sits above ui; ui knows nothing of input).
#include "platform/core/Component.h"

namespace racer {

class Button;
class SteeringWheelControl;

class WheelControlSet final : public Component {
public:
    SteeringWheelControl* wheel = nullptr;  ///< editor: the wheel (not owned)
    Button* throttle = nullptr;             ///< editor: the throttle pedal (not owned)
    Button* brake = nullptr;                ///< editor: the brake pedal (not owned)
    Button* handbrake = nullptr;            ///< editor: the handbrake button (not owned)

    void OnFrame() override;
    void OnBecameInactive() override;
};

class ArrowControlSet final : public Component {
public:
    Button* left = nullptr;   ///< editor (not owned)
    Button* right = nullptr;  ///< editor (not owned)
    Button* up = nullptr;     ///< editor: throttle (not owned)
    Button* down = nullptr;   ///< editor: brake and reverse (not owned)
    Button* handbrake = nullptr;  ///< editor: the handbrake button (not owned; may be unset)
    float steerRate = 2.8f;   ///< steering units per second of real time towards a held arrow, > 0
    float returnRate = 5.0f;  ///< steering units per second back to the centre once let go, > 0

    void OnFrame() override;
    void OnBecameInactive() override;

    /// The steering the set writes now, −1..1.
    float Steering() const { return steering; }

private:
    float steering = 0.0f;
};

}  // namespace racer
