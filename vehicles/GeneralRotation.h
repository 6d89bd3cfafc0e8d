#pragma once
// Spins its object at a constant rate: the opponents' visible wheels and any rotating scenery.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

/// Turns its object every fixed step about the object's own axes.
/// The three angles are combined as one rotation in the engine's Euler order (z, then x, then y).
class GeneralRotation final : public Component {
public:
    float rotationSpeedX = 0.0f;  ///< degrees per fixed step about the object's own x axis; CarPropEngine writes it
    float rotationSpeedY = 0.0f;  ///< degrees per fixed step about the object's own y axis
    float rotationSpeedZ = 0.0f;  ///< degrees per fixed step about the object's own z axis
    /// The object is only ever drawn (an opponent's visible wheel, which nothing touches or
    /// reads): it rests while the engine draws nothing. Off for scenery, which may carry colliders.
    bool drawnOnly = false;

    void OnFixedStep() override;

private:
    // The per-step turn, made again only when a speed changes (opponents set the same speed
    // step after step; building it costs six sines and cosines).
    Vec3 turnSpeeds{0.0f};
    Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace racer
