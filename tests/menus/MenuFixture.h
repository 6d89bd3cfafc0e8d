/*
 * Builds a complete menu and showroom without starting it, and keeps raw pointers to the parts
 * that tests press or inspect. The constructor creates and wires the objects, then parks the scene
 * in pending; the first Run activates it, and later runs only advance frames. Between the two a
 * test can seed the store or alter components, and the start will see the result. OpenShowroom
 * goes through Run as well, so a test may call it directly after construction. The small query
 * helpers at the end read the store and the objects' active flags without changing anything.
 */
#pragma once
// Small main-menu scenes built in code: a wallet, the main menu's controller and panels, and a
// showroom of given prices, so each test sees the paths and stored keys it is about.
#include <string>
#include <vector>

#include "menus/BuyCar.h"
#include "menus/CarPossessionStatus.h"
#include "menus/CarSelection.h"
#include "menus/MainMenuController.h"
#include "platform/ui/Widgets.h"
#include "race/PlayerWealth.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {

// The list {0, 3, 4, 5} means price, speed, power and steering. With {0} alone the stats keep 1, 2
// and 3, which differ so that swapped bars would show.
struct ShowroomCar {
    int price = 0;
    int speed = 1, power = 2, steering = 3;
};

// The arrow callbacks capture this, so the object must stay where it was constructed.
struct MenuScene {
    // Declared first and therefore destroyed last: a scene still waiting in pending goes before
    // the engine that made it.
    EngineFixture f;
    Scene* scene = nullptr;
    PlayerWealth* wallet = nullptr;
    MainMenuController* menu = nullptr;
    WidgetGroup* mainPanel = nullptr;
    Label* coins = nullptr;
    CarSelection* selection = nullptr;
    SceneObject* panel = nullptr;
    Label* price = nullptr;
    SceneObject* prev = nullptr;
    SceneObject* next = nullptr;
    SceneObject* buyObject = nullptr;
    Button* buy = nullptr;
    SceneObject* lock = nullptr;
    Slider* speed = nullptr;
    Slider* power = nullptr;
    Slider* steer = nullptr;
    std::vector<SceneObject*> cars;
    std::unique_ptr<Scene> pending;

    /// Car index i gets car number i + 1. The showroom panel starts closed, as in the game. Set
    /// the store before the first Run.
    explicit MenuScene(const std::vector<ShowroomCar>& showroom) {
        auto s = f.NewScene("MainMenu", 2);
        SceneObject& root = s->CreateObject("Menu");
        wallet = &root.AddComponent<PlayerWealth>();
        menu = &root.AddComponent<MainMenuController>();
        SceneObject& canvas = s->CreateObject("Canvas");
        SceneObject& main = s->CreateObject("MainMenu", &canvas);
        mainPanel = &main.AddComponent<WidgetGroup>();
        coins = &s->CreateObject("Credits", &main).AddComponent<Label>();
        menu->mainMenu = mainPanel;
        menu->coinsText = coins;
        menu->optionsMenu = &s->CreateObject("Options", &canvas);
        menu->mainCamera = &s->CreateObject("MainCamera");
        menu->secondaryCamera = &s->CreateObject("ShowroomCamera");
        menu->secondaryCamera->SetActive(false);

        SceneObject& carsRoot = s->CreateObject("Cars");
        for (size_t i = 0; i < showroom.size(); ++i) {
            SceneObject& car = s->CreateObject("Car" + std::to_string(i), &carsRoot);
            auto& status = car.AddComponent<CarPossessionStatus>();
            // Ownership keys use this number, while the stored active car is an index: the car at
            // index 2 is owned under number 3.
            status.carNumber = static_cast<int>(i) + 1;
            status.carValue = showroom[i].price;
            auto& stats = car.AddComponent<CarStats>();
            stats.speed = showroom[i].speed;
            stats.power = showroom[i].power;
            stats.steering = showroom[i].steering;
            // All cars start hidden, so CarShown gives -1 until the showroom picks one.
            car.SetActive(false);
            cars.push_back(&car);
        }

        panel = &s->CreateObject("CarSelection", &canvas);
        panel->AddComponent<WidgetGroup>();
        selection = &panel->AddComponent<CarSelection>();
        price = &s->CreateObject("Price", panel).AddComponent<Label>();
        // Text that no showroom state produces, so an empty price line proves that the line was
        // written.
        price->text = "(editor text)";
        prev = &s->CreateObject("PrevCar", panel);
        prev->AddComponent<Button>().onClickCode = [this] { selection->PrevCar(); };
        next = &s->CreateObject("NextCar", panel);
        next->AddComponent<Button>().onClickCode = [this] { selection->NextCar(); };
        buyObject = &s->CreateObject("BuyCar", panel);
        buy = &buyObject->AddComponent<Button>();
        auto& buyer = buyObject->AddComponent<BuyCar>();
        // The capture refers to the component itself, which the scene owns, and not to a local of
        // this constructor.
        buy->onClickCode = [&buyer] { buyer.BuyActiveCar(); };
        lock = &s->CreateObject("Lock", panel);
        lock->AddComponent<Image>();
        lock->SetActive(false);
        speed = &s->CreateObject("Speed", panel).AddComponent<Slider>();
        power = &s->CreateObject("Power", panel).AddComponent<Slider>();
        steer = &s->CreateObject("Steer", panel).AddComponent<Slider>();
        // Leaves room for the stats in use, the highest of which is 9.
        for (Slider* bar : {speed, power, steer}) bar->maxValue = 10.0f;
        selection->carPriceText = price;
        selection->prevCarArrow = prev;
        selection->nextCarArrow = next;
        selection->buyCarButton = buyObject;
        selection->lockImage = lock;
        selection->speedSlider = speed;
        selection->powerSlider = power;
        selection->steerSlider = steer;
        selection->allCars = cars;
        menu->carSelection = panel;
        // Closed before activation, so the panel's components do not start in the first Run but in
        // the frame after the panel is opened.
        panel->SetActive(false);
        // Taken before the move; the scene keeps its address when its ownership passes on.
        scene = s.get();
        pending = std::move(s);
    }

    /// The scene becomes active (its first-initialisation pass reads the store) on the first run.
    void Run(int frames = 1) {
        // Moving from pending empties it, so the activation happens once.
        if (pending) f.Activate(std::move(pending));
        f.engine.RunFrames(frames);
    }
    /// Opens the showroom as its button does and lets its components start.
    void OpenShowroom() {
        // Lets the menu start before it is asked to open the panel. On a scene already running
        // this is just one more frame.
        Run(1);
        menu->PlayOpenCarSelection();
        Run(1);
    }
    // The result does not tell an absent key from a stored 0; use HasKey where that matters.
    int Stored(std::string_view key) const { return f.store.GetInt(key); }
    // Takes the parents into account: a button that is itself active still counts as not shown
    // while its panel is closed.
    bool Shown(const SceneObject* o) const { return o->ActiveInHierarchy(); }
    // Gives the index of the one active car, -1 for none and -2 for several. With cars 0 and 2
    // both active the count is 2, so the result is -2 and cannot be taken for a valid index.
    int CarShown() const {
        int shown = -1, count = 0;
        for (size_t i = 0; i < cars.size(); ++i)
            if (cars[i]->OwnActive()) {
                shown = static_cast<int>(i);
                ++count;
            }
        return count <= 1 ? shown : -2;
    }
};

}  // namespace racer::test
