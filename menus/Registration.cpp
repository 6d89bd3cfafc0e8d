/*
 * Ties names to the menu components so that scenes can be put together from data. Each Register
 * call pairs a string with a class, its Field entries pair strings with member pointers, and its
 * Operation entries pair strings with methods. The strings are separate from the C++ identifiers,
 * so renaming a member leaves its data name alone, while changing a string changes the name that
 * data must use. The last call adds a generator that builds the showroom cars in code and fills in
 * two of the components registered above it.
 */
#include "menus/Registration.h"

#include "menus/AudioController.h"
#include "menus/BuyCar.h"
#include "menus/CarPossessionStatus.h"
#include "menus/CarSelection.h"
#include "menus/LevelSelection.h"
#include "menus/MainMenuController.h"
#include "menus/ShowroomCarName.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"
#include "race/PlayerWealth.h"

namespace racer {

// Only fills the registry; no component is created here. The mesh sink matters to the generator
// alone, and the component registrations do not use it.
void RegisterMenuComponents(ComponentRegistry& r, MeshSink meshSink) {
    r.Register<MainMenuController>("MainMenuController")
        .Field("mainCamera", &MainMenuController::mainCamera)
        .Field("secondaryCamera", &MainMenuController::secondaryCamera)
        .Field("coinsText", &MainMenuController::coinsText)
        .Field("mainMenu", &MainMenuController::mainMenu)
        .Field("carSelection", &MainMenuController::carSelection)
        .Field("optionsMenu", &MainMenuController::optionsMenu)
        .Field("car1", &MainMenuController::car1)
        .Field("car2", &MainMenuController::car2)
        .Field("car3", &MainMenuController::car3)
        .Field("resetCarsTimer", &MainMenuController::resetCarsTimer)
        .Operation("OptionsMenuOpen", &MainMenuController::OptionsMenuOpen)
        .Operation("OptionsMenuClose", &MainMenuController::OptionsMenuClose)
        .Operation("PlayOpenCarSelection", &MainMenuController::PlayOpenCarSelection)
        .Operation("PlayCloseCarSelection", &MainMenuController::PlayCloseCarSelection);

    r.Register<AudioController>("AudioController")
        .Field("musicContainer", &AudioController::musicContainer)
        .Field("soundContainer", &AudioController::soundContainer)
        .Field("musicToggle", &AudioController::musicToggle)
        .Field("soundToggle", &AudioController::soundToggle)
        .Field("musicPlaying", &AudioController::musicPlaying)
        .Field("soundPlaying", &AudioController::soundPlaying)
        .Operation("MusicControl", &AudioController::MusicControl)
        .Operation("SoundControl", &AudioController::SoundControl);

    r.Register<CarSelection>("CarSelection")
        .Field("carPriceText", &CarSelection::carPriceText)
        .Field("prevCarArrow", &CarSelection::prevCarArrow)
        .Field("nextCarArrow", &CarSelection::nextCarArrow)
        .Field("buyCarButton", &CarSelection::buyCarButton)
        .Field("lockImage", &CarSelection::lockImage)
        .Field("playButton", &CarSelection::playButton)
        .Field("speedSlider", &CarSelection::speedSlider)
        .Field("powerSlider", &CarSelection::powerSlider)
        .Field("steerSlider", &CarSelection::steerSlider)
        .Field("allCars", &CarSelection::allCars)
        .Operation("PrevCar", &CarSelection::PrevCar)
        .Operation("NextCar", &CarSelection::NextCar);

    // Has no Field entry, so data can attach it and name its operation but has nothing to set on
    // it.
    r.Register<BuyCar>("BuyCar").Operation("BuyActiveCar", &BuyCar::BuyActiveCar);

    // The generator below sets carNumber and carValue and leaves carAlreadyInPossession at the
    // value the component starts with.
    r.Register<CarPossessionStatus>("CarPossessionStatus")
        .Field("carNumber", &CarPossessionStatus::carNumber)
        .Field("carAlreadyInPossession", &CarPossessionStatus::carAlreadyInPossession)
        .Field("carValue", &CarPossessionStatus::carValue);
    // The generator copies these three ratings one by one, so a new rating needs both an entry
    // here and an assignment there.
    r.Register<CarStats>("CarStats")
        .Field("speed", &CarStats::speed)
        .Field("power", &CarStats::power)
        .Field("steering", &CarStats::steering);

    // The cars field takes the parent object rather than a single car, because ShowroomCarName
    // searches its children.
    r.Register<ShowroomCarName>("ShowroomCarName")
        .Field("label", &ShowroomCarName::label)
        .Field("cars", &ShowroomCarName::cars);

    r.Register<LevelSelection>("LevelSelection")
        .Field("levels", &LevelSelection::levels)
        .Field("difficultyText", &LevelSelection::difficultyText)
        .Field("bestRaceTimeText", &LevelSelection::bestRaceTimeText)
        .Field("bestLapTimeText", &LevelSelection::bestLapTimeText)
        .Field("nextButton", &LevelSelection::nextButton)
        .Field("prevButton", &LevelSelection::prevButton)
        .Operation("NextLevelChoice", &LevelSelection::NextLevelChoice)
        .Operation("PrevLevelChoice", &LevelSelection::PrevLevelChoice)
        .Operation("StartRace", &LevelSelection::StartRace)
        .Operation("ReturnToMainMenu", &LevelSelection::ReturnToMainMenu);

    // The sink is captured by value because the generator runs after this function has returned
    // and its parameter is gone. The scene's field source is ignored, so an entry cannot tune the
    // build. The result of BuildCarList and its error text go straight back to whoever runs the
    // generator.
    r.RegisterGenerator(
        "ShowroomCars", [meshSink](SceneObject& target, const FieldSource&, const SceneBuildContext& ctx, std::string& error) {
            CarBuildOptions options;
            options.role = CarRole::Display;
            options.meshSink = meshSink;
            return BuildCarList(target, ctx.dataDir, options,
                                [](SceneObject& car, const CarSpec& carSpec) {
                                    // Both components are filled from the spec handed over with
                                    // the car, not looked up by position. A spec with number 3 and
                                    // price 5000 gives carNumber 3 and carValue 5000.
                                    auto& status = car.AddComponent<CarPossessionStatus>();
                                    status.carNumber = carSpec.carNumber;
                                    status.carValue = carSpec.price;
                                    auto& stats = car.AddComponent<CarStats>();
                                    stats.speed = carSpec.ratings.speed;
                                    stats.power = carSpec.ratings.power;
                                    stats.steering = carSpec.ratings.steering;
                                    // Comes last, once both components hold their values. Until
                                    // some car is switched on again, ShowroomCarName finds none on
                                    // display.
                                    car.SetActive(false);  // the showroom shows one at a time
                                },
                                error);
        });
}

}  // namespace racer
