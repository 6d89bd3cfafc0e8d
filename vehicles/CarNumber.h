#pragma once
// The car number (1..8) a car of the car list carries, as the car file gives it: it names the
// car's ownership key ("OwnedCarNumber<n>"). The race set-up reads it to check that the car it
// is asked to race is owned.
#include "platform/core/Component.h"

namespace racer {

class CarNumber final : public Component {
public:
    int carNumber = 0;  ///< 1..8; 0 for a car outside the list
};

}  // namespace racer
