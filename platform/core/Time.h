#pragma once
// The engine's clocks as components see them: scaled game time and unscaled real time.

namespace racer {

class Time {
public:
    /// Seconds of game time since the scene system started (scaled by the time scale).
    float GameTime() const { return static_cast<float>(gameTime); }
    /// Game seconds of the current frame, or the fixed step length inside a fixed step.
    float Delta() const { return inFixedStep ? fixedDelta : gameDelta; }
    /// Game seconds the current frame advanced (0 while paused).
    float FrameDelta() const { return gameDelta; }
    /// Seconds of real time since start (not scaled).
    float RealTime() const { return static_cast<float>(realTime); }
    /// Real seconds of the current frame.
    float RealDelta() const { return realDelta; }
    /// Fixed step length in game seconds (0.02).
    float FixedDelta() const { return fixedDelta; }
    /// Real duration of one fixed step: fixed length / time scale (0 while the scale is 0).
    float FixedRealDelta() const { return timeScale > 0.0f ? fixedDelta / timeScale : 0.0f; }
    /// Game seconds per real second; 0 stops fixed steps and game-time waits.
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float scale) {
        timeScale = scale < 0.0f ? 0.0f : scale;
        ++timeScaleSets;
    }
    /// Frames rendered so far (the first frame is 1).
    long FrameCount() const { return frameCount; }
    /// Fixed steps run so far.
    long FixedStepCount() const { return fixedStepCount; }
    /// Where this frame falls between the last two fixed steps: the share of a step of game time
    /// the frame has advanced past the last one, 0..1. Drawing puts moving bodies that far from
    /// their pose of the step before towards their last one, so motion is smooth whatever the
    /// frame rate; nothing of the game reads it.
    float FixedStepFraction() const { return fixedStepFraction; }
    bool InFixedStep() const { return inFixedStep; }

private:
    friend class Engine;
    double gameTime = 0.0;
    double realTime = 0.0;
    float gameDelta = 0.0f;
    float realDelta = 0.0f;
    float fixedDelta = 0.02f;
    float timeScale = 1.0f;
    float fixedStepFraction = 0.0f;
    long frameCount = 0;
    long fixedStepCount = 0;
    bool inFixedStep = false;
    long timeScaleSets = 0;  // tells the engine whether a new scene has set its own scale yet
};

}  // namespace racer
