#pragma once
// One on every showroom car: its car number (which names its ownership key), its price and
// whether the player owns it. Each time the car is put on display it reads its ownership back
// from the saved state and stores it again, so the car on display always shows the stored
// state; car number 1 is owned from the start without any key.
#include "platform/core/Component.h"

namespace racer {

class CarPossessionStatus final : public Component {
public:
    int carNumber = 0;                    ///< editor: 1..8, the car's number ("OwnedCarNumber<n>")
    bool carAlreadyInPossession = false;  ///< the player owns this car
    int carOwned = 0;                     ///< the ownership value as stored: 1 owned, 0 not
    int carValue = 0;                     ///< editor: price in credits

    /// Car number 1 is owned.
    void OnFirstInit() override;
    /// Reads and stores back the ownership key.
    void OnBecameActive() override;
};

/// One on every showroom car: its three ratings, display only (nothing drives by them).
class CarStats final : public Component {
public:
    int speed = 0;     ///< editor: 0..10
    int power = 0;     ///< editor: 0..10
    int steering = 0;  ///< editor: 0..10
};

}  // namespace racer
