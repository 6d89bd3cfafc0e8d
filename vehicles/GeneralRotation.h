#pragma once
// Spins its object at a constant rate: the opponents' visible wheels and any rotating scenery.
#include "platform/core/Component.h"

namespace racer {

/// Turns its object every fixed step about the object's own axes.
/// The three angles are combined as one rotation in the engine's Euler order (z, then x, then y).
class GeneralRotation final : public Component {
public:
    float rotationSpeedX = 0.0f;  ///< degrees per fixed step about the object's own x axis; CarPropEngine writes it
    float rotationSpeedY = 0.0f;  ///< degrees per fixed step about the object's own y axis
    float rotationSpeedZ = 0.0f;  ///< degrees per fixed step about the object's own z axis

    void OnFixedStep() override;
};

}  // namespace racer
