#pragma once
// The showroom panel: browsing the cars one at a time with the arrows (no wrapping: each arrow
// hides itself at its end of the list), the price line, the buy button and lock image of a car
// not owned, the three rating bars, and the choice of the car raced: browsing to an owned car
// stores its index in "ActiveCar"; looking at cars not owned leaves it alone.
//
// allCars must hold the race scene's player car templates' cars in the same order (the scene
// builds both from the one car list), car number 1 first.
//
// A stored "ActiveCar" outside the list (an older or damaged store) shows and stores car 0. One
// naming a car not owned (a damaged store) is shown with its buy button, which is interactable
// only if the player can afford it, so that no purchase can leave the credits below 0.
#include <vector>

#include "platform/core/Component.h"

namespace racer {

class Button;
class CarPossessionStatus;
class CarStats;
class Label;
class PlayerWealth;
class SceneObject;
class Slider;

class CarSelection final : public Component {
public:
    PlayerWealth* playerWealth = nullptr;  ///< the scene's wallet, found at start (not owned)
    Label* carPriceText = nullptr;         ///< editor: the price line, "Price: 12000 cr" (not owned)
    SceneObject* prevCarArrow = nullptr;   ///< editor: previous-car button (not owned)
    SceneObject* nextCarArrow = nullptr;   ///< editor: next-car button (not owned)
    SceneObject* buyCarButton = nullptr;   ///< editor: the buy button (not owned)
    SceneObject* lockImage = nullptr;      ///< editor: shown while the car is not owned and too dear (not owned)
    Button* playButton = nullptr;          ///< editor: the panel's play button; nothing here uses it (not owned)
    Slider* speedSlider = nullptr;         ///< editor: rating bars (not owned)
    Slider* powerSlider = nullptr;
    Slider* steerSlider = nullptr;
    std::vector<SceneObject*> allCars;     ///< editor: the showroom cars in car-index order (not owned)
    int carDisplay = 0;                    ///< car index on display, 0..allCars.size() - 1

    void OnStart() override;
    /// One car back; the arrow hides itself at car 0.
    void PrevCar();
    /// One car on; the arrow hides itself at the last car.
    void NextCar();

    /// The possession status of the car on display; null if it has none (not owned).
    CarPossessionStatus* DisplayedStatus() const;

private:
    void ShowOnly(int index);
    void ShowCarDetails();
    void ShowAffordability(const CarPossessionStatus& status);
    void ShowRatings();
    int LastIndex() const { return static_cast<int>(allCars.size()) - 1; }
};

}  // namespace racer
