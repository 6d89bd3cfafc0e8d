#pragma once
// A gamepad's driving axes: the left stick's x steers, the right trigger accelerates, the left
// trigger brakes and reverses, the A button is the handbrake. The window's event code passes the
// pad's readings in (already scaled: stick −1..1, triggers 0..1); Apply writes the gamepad
// source of "Horizontal", "Vertical" and "Jump". Readings inside the dead zones count as 0 and
// the rest is rescaled to the full range, so a worn stick neither drifts nor loses its reach.
namespace racer {

class InputAxes;

class GamepadDriving {
public:
    float stickDeadZone = 0.15f;    ///< share of the stick's travel ignored around its centre, 0..1
    float triggerDeadZone = 0.05f;  ///< share of a trigger's travel ignored at rest, 0..1

    void SetSteering(float stickX) { steering = stickX; }
    void SetThrottle(float trigger) { throttle = trigger; }
    void SetBrake(float trigger) { brake = trigger; }
    void SetHandbrake(bool down) { handbrake = down; }
    /// Back to rest (the pad was unplugged).
    void Reset();

    void Apply(InputAxes& input) const;

    /// A reading with its dead zone removed: 0 inside it, then rising to ±1 at full travel.
    static float RemoveDeadZone(float value, float deadZone);

private:
    float steering = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    bool handbrake = false;
};

}  // namespace racer
