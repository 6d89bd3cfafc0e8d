/*
 * Keeps a held flag for each key binding and turns the flags into the keyboard source's axes.
 * SetKey and ReleaseAll change only the flags; Apply then derives a target of −1, 0 or 1 per
 * direction and lets Glide move the stored value towards it. Glide itself stores nothing, so the
 * values advance only through Apply.
 */
#include "platform/input/KeyboardDriving.h"

#include <algorithm>

#include "platform/core/InputAxes.h"
#include "platform/input/InputNames.h"

namespace racer {

void KeyboardDriving::SetKey(DrivingKey key, int binding, bool down) {
    const int k = static_cast<int>(key);
    // Count is the array's size and not a key, so it is refused too.
    if (k < 0 || k >= static_cast<int>(DrivingKey::Count) || binding < 0 || binding >= kBindings) return;
    keys[k][binding] = down;
}

void KeyboardDriving::ReleaseAll() {
    for (auto& key : keys) key.fill(false);
}

bool KeyboardDriving::IsHeld(DrivingKey key) const {
    // Unlike SetKey, this does no range check: key must be below Count.
    const auto& k = keys[static_cast<int>(key)];
    return std::any_of(k.begin(), k.end(), [](bool b) { return b; });
}

float KeyboardDriving::Glide(float value, float target, float seconds) const {
    if (target == 0.0f) {
        // The clamp at 0 keeps a long frame from swinging past the centre.
        const float step = gravity * seconds;
        return value > 0.0f ? std::max(value - step, 0.0f) : std::min(value + step, 0.0f);
    }
    // Pressing the other way starts from 0, not from the far side.
    if ((target > 0.0f && value < 0.0f) || (target < 0.0f && value > 0.0f)) value = 0.0f;
    // At sensitivity 3 over 0.1 s, −0.6 with target 1 restarts from 0 and reaches 0.3.
    const float step = sensitivity * seconds;
    return target > value ? std::min(value + step, target) : std::max(value - step, target);
}

void KeyboardDriving::Apply(InputAxes& input, float realSeconds) {
    // A negative time would move the values away from their targets.
    const float seconds = std::max(realSeconds, 0.0f);
    // Opposite keys held together give 0, so the value falls back at gravity.
    const float steer = (IsHeld(DrivingKey::Right) ? 1.0f : 0.0f) - (IsHeld(DrivingKey::Left) ? 1.0f : 0.0f);
    const float pedal = (IsHeld(DrivingKey::Up) ? 1.0f : 0.0f) - (IsHeld(DrivingKey::Down) ? 1.0f : 0.0f);
    horizontal = Glide(horizontal, steer, seconds);
    vertical = Glide(vertical, pedal, seconds);
    input.SetAxis(kHorizontalAxis, InputSource::Keyboard, horizontal);
    input.SetAxis(kVerticalAxis, InputSource::Keyboard, vertical);
    input.SetAxis(kJumpAxis, InputSource::Keyboard, IsHeld(DrivingKey::Handbrake) ? 1.0f : 0.0f);
}

}  // namespace racer
