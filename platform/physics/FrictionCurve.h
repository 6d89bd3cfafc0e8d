#pragma once
// A tyre friction curve in the shape the usual game engines' wheel colliders use: the force
// factor rises linearly from zero to the extremum, falls to the asymptote, and stays flat after.
#include <cmath>

namespace racer {

struct FrictionCurve {
    float extremumSlip = 0.4f;    ///< slip at the peak (unitless, > 0)
    float extremumValue = 1.0f;   ///< force per unit load at the peak (the peak friction coefficient)
    float asymptoteSlip = 0.8f;   ///< slip from which the factor stays flat (>= extremumSlip)
    float asymptoteValue = 0.5f;  ///< force per unit load when sliding
    float stiffness = 1.0f;       ///< multiplier of the whole curve (>= 0; 0 = no grip)

    /// Force per unit load at a slip of any sign; the result is >= 0 (the caller gives it a sign).
    float Evaluate(float slip) const {
        const float s = std::fabs(slip);
        float v;
        if (s <= extremumSlip) {
            v = extremumSlip > 0.0f ? extremumValue * (s / extremumSlip) : extremumValue;
        } else if (s < asymptoteSlip) {
            const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
            v = extremumValue + (asymptoteValue - extremumValue) * t;
        } else {
            v = asymptoteValue;
        }
        return v * stiffness;
    }
    /// Peak force per unit load (extremum value times stiffness).
    float Peak() const { return extremumValue * stiffness; }
};

}  // namespace racer
