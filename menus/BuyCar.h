#pragma once
// The purchase of the car on display, on the buy button's own object: credits down by the
// price, the car owned, one more car in possession, the bought car raced from now on, and the
// buy button hidden. The price line, lock image, arrows and bars stay until the next browse.
//
// It does not test the price itself: the buy button is not interactable while the car costs
// more than the player has, and no path (pointer, keyboard, gamepad, script) clicks a button
// that is hidden or not interactable.
#include "platform/core/Component.h"

namespace racer {

class CarPossessionStatus;
class CarSelection;
class MainMenuController;
class PlayerWealth;

class BuyCar final : public Component {
public:
    CarPossessionStatus* carStatus = nullptr;       ///< the car being bought, set at each purchase (not owned)
    PlayerWealth* playerWealth = nullptr;           ///< found at start (not owned)
    MainMenuController* mainMenuController = nullptr;  ///< found at start, for its credits label (not owned)
    CarSelection* carSelection = nullptr;           ///< found at start, for carDisplay (not owned)
    int newCreditsTotal = 0;                        ///< credits left after the purchase

    void OnStart() override;
    /// Buys the car on display.
    void BuyActiveCar();

private:
    void FindPartners();
};

}  // namespace racer
