#pragma once
// The speed limit of a brake zone: an opponent inside the trigger volume that carries this
// component drives no faster than maxSpeedLimit. Data only; the opponent reads it on entering.
#include "platform/core/Component.h"

namespace racer {

class MaxSpeedLimiter final : public Component {
public:
    float maxSpeedLimit = 0.0f;  ///< the opponent's maxSpeed inside this zone, in the opponent's speed units
};

}  // namespace racer
