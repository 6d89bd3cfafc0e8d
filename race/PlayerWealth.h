#pragma once
// The wallet: the player's credits and cars, read from the saved state when a scene loads, for
// the other components of that scene to read. Only a purchase in the showroom changes it
// afterwards; the race bonus is stored without touching the race scene's wallet.
#include "platform/core/Component.h"

namespace racer {

class PlayerWealth final : public Component {
public:
    int creditsInPossession = 0;  ///< credits ("CreditsTotal", 5000 when absent)
    int carsInPossession = 0;     ///< cars owned ("CarsInPossession", 1 when absent)
    int currentActiveCar = 0;     ///< car number ("CurrentCar", 1 when absent); nothing writes the key

    /// Reads the three fields, in the first-initialisation pass so every start step sees them.
    void OnFirstInit() override;
};

}  // namespace racer
