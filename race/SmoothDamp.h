#pragma once
// Critically damped smoothing of a value towards a target, the step both race cameras glide
// with. It is the closed-form step of a critically damped spring whose exponential decay is
// replaced by a cubic fit (cheap, and close for the small steps of a frame); a clamp at the
// target keeps it from ever overshooting.
#include <algorithm>

namespace racer {

/// One smoothing step of `current` towards `target`. `velocity` (units per second) is the
/// caller's state, kept between frames; `smoothTime` (seconds, > 0) is roughly the time to
/// reach the target; `deltaTime` is the step's scaled time (seconds). A step of 0 (paused)
/// changes nothing. The result never passes the target: when it would, it lands on it and the
/// velocity drops to 0. There is no top speed.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(smoothTime, 1e-4f);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) (within 0.2 % for x <= 1); positive and below 1 for any x > 0.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Landing past the target means the spring would swing back: stop on it instead.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

}  // namespace racer
