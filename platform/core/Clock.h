#pragma once
// Where a frame's real duration comes from: the steady clock in a window, a fixed
// simulated frame length in headless runs and tests (deterministic for the same inputs).
#include <chrono>

namespace racer {

class Clock {
public:
    virtual ~Clock() = default;
    /// Real seconds since the previous call (the first call returns one nominal frame).
    virtual float NextFrameSeconds() = 0;
};

class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(float frameSeconds = 1.0f / 60.0f) : frame(frameSeconds) {}
    float NextFrameSeconds() override { return frame; }
    void SetFrameSeconds(float seconds) { frame = seconds; }

private:
    float frame;
};

class SteadyClock final : public Clock {
public:
    float NextFrameSeconds() override {
        const auto now = std::chrono::steady_clock::now();
        if (!started) {
            started = true;
            last = now;
            return 1.0f / 60.0f;
        }
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        return dt;
    }

private:
    bool started = false;
    std::chrono::steady_clock::time_point last;
};

}  // namespace racer
