#pragma once
// The keyboard's driving axes: arrow keys and W A S D steer, accelerate and brake, space is the
// handbrake. The window's event code says which keys are held (SetKey); once per frame Apply
// writes the keyboard source of "Horizontal", "Vertical" and "Jump".
//
// Steering and throttle glide rather than jump, the way a keyboard axis of a game engine does:
// towards a held direction at `sensitivity` per second, back to 0 at `gravity` per second when
// let go, and straight through 0 when the opposite key is pressed. The handbrake is on or off.
#include <array>

namespace racer {

class InputAxes;

enum class DrivingKey : int { Left = 0, Right, Up, Down, Handbrake, Count };

class KeyboardDriving {
public:
    /// Two keys may serve one direction (the left arrow and A): `binding` tells them apart so
    /// letting go of one while the other is held keeps the direction. 0..kBindings-1.
    static constexpr int kBindings = 2;

    float sensitivity = 3.0f;  ///< units per second towards a held direction, > 0
    float gravity = 3.0f;      ///< units per second back to 0 when no key is held, > 0

    void SetKey(DrivingKey key, int binding, bool down);
    /// Lets go of every key (the window lost focus: its key-up events will not come).
    void ReleaseAll();
    bool IsHeld(DrivingKey key) const;

    /// Advances the glide by `realSeconds` and writes the keyboard source of the driving axes.
    void Apply(InputAxes& input, float realSeconds);

    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }

private:
    float Glide(float value, float target, float seconds) const;

    std::array<std::array<bool, kBindings>, static_cast<int>(DrivingKey::Count)> keys{};
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

}  // namespace racer
