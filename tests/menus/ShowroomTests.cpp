// The showroom: browsing, prices and affordability, the purchase, the active car, and what a
// damaged store may ask of it.
#include <gtest/gtest.h>

#include "state/SavedStateKeys.h"
#include "tests/menus/MenuFixture.h"

namespace racer {
namespace {

using test::MenuScene;
using test::ShowroomCar;

// The prices fit the starting 5000 credits: either of the last two cars can be bought at first,
// but after the one for 3000 only 2000 remain, too little for the one at 2500.
const std::vector<ShowroomCar> kThreeCars{{0, 3, 4, 5}, {3000, 6, 5, 4}, {2500, 9, 8, 7}};

// With nothing stored, the player begins with 5000 credits and owns car number 1, and the showroom
// opens on that car.
TEST(Showroom, EmptyStoreShowsTheFirstCarOwnedWithNothingToBuy) {
    MenuScene m(kThreeCars);
    m.Run(1);
    EXPECT_EQ(m.coins->text, "5000 cr");
    EXPECT_EQ(m.CarShown(), -1) << "no showroom car is shown before the panel opens";
    m.OpenShowroom();

    EXPECT_EQ(m.CarShown(), 0);
    EXPECT_EQ(m.price->text, "");
    EXPECT_FALSE(m.Shown(m.buyObject));
    EXPECT_FALSE(m.Shown(m.prev));
    EXPECT_TRUE(m.Shown(m.next));
    EXPECT_EQ(m.Stored(OwnedCarNumberKey(1)), 1);
    // Stored would give 1 only for a written key, but HasKey states outright that showing the car
    // created it.
    EXPECT_TRUE(m.f.store.HasKey(OwnedCarNumberKey(1)));
    EXPECT_FALSE(m.f.store.HasKey(OwnedCarNumberKey(2))) << "only cars that were shown get a key";
    EXPECT_FLOAT_EQ(m.speed->value, 3.0f);
    EXPECT_FLOAT_EQ(m.power->value, 4.0f);
    EXPECT_FLOAT_EQ(m.steer->value, 5.0f);
    // The panel and the cameras switch both ways; the browsing state stays.
    EXPECT_TRUE(m.menu->secondaryCamera->OwnActive());
    EXPECT_FALSE(m.menu->mainCamera->OwnActive());
    // Moves to index 1, a car not owned, so the carDisplay of 1 after reopening comes from the
    // kept browsing state and not from the stored active car.
    m.selection->NextCar();
    m.menu->PlayCloseCarSelection();
    EXPECT_TRUE(m.menu->mainCamera->OwnActive());
    EXPECT_FALSE(m.menu->secondaryCamera->OwnActive());
    EXPECT_FLOAT_EQ(m.mainPanel->alpha, 1.0f);
    m.OpenShowroom();
    EXPECT_EQ(m.selection->carDisplay, 1);
    EXPECT_FLOAT_EQ(m.mainPanel->alpha, 0.0f);
    // Being transparent is not enough: a hidden main panel that still took input would catch
    // clicks meant for the showroom.
    EXPECT_FALSE(m.mainPanel->interactable);
}

TEST(Showroom, ArrowsAtTheEndsOfTheList) {
    struct Case {
        const char* name;
        int cars;
        int activeCar;  // stored, owned
        bool prevShown, nextShown;
    } cases[] = {
        {"single car", 1, 0, false, false},
        {"first of three", 3, 0, false, true},
        {"middle of three", 3, 1, true, true},
        {"last of three", 3, 2, true, false},
    };
    for (const Case& c : cases) {
        MenuScene m(std::vector<ShowroomCar>(static_cast<size_t>(c.cars)));
        m.f.store.SetInt(kActiveCar, c.activeCar);
        // The active car is an index and the ownership key a number, hence the + 1: index 2 is
        // owned under number 3.
        m.f.store.SetInt(OwnedCarNumberKey(c.activeCar + 1), 1);
        m.OpenShowroom();
        EXPECT_EQ(m.Shown(m.prev), c.prevShown) << c.name;
        EXPECT_EQ(m.Shown(m.next), c.nextShown) << c.name;
        EXPECT_EQ(m.CarShown(), c.activeCar) << c.name;
    }
    // Browsing to the end and back: each arrow hides itself at its end, neither wraps.
    MenuScene m(kThreeCars);
    m.OpenShowroom();
    // Two steps go from 0 to 2, the last index of three cars; the third call below must leave it
    // at 2.
    m.selection->NextCar();
    m.selection->NextCar();
    EXPECT_FALSE(m.Shown(m.next));
    EXPECT_TRUE(m.Shown(m.prev));
    m.selection->NextCar();  // no arrow to press there; a stray call stays inside the list
    EXPECT_EQ(m.selection->carDisplay, 2);
    m.selection->PrevCar();
    m.selection->PrevCar();
    EXPECT_FALSE(m.Shown(m.prev));
    EXPECT_TRUE(m.Shown(m.next));
    EXPECT_EQ(m.CarShown(), 0);
}

// The boundary is inclusive: 4000 credits buy a car of 4000, and 3999 do not. Both arrows are
// tried because NextCar and PrevCar are separate entry points and must reach the same answer.
TEST(Showroom, AffordableAtTheExactPriceNotOneCreditAboveFromEitherArrow) {
    struct Case {
        const char* name;
        int credits;
        bool fromTheRight;  // reached with the previous-car arrow
        bool affordable;
    } cases[] = {
        {"price equals credits", 4000, false, true},
        {"one credit short", 3999, false, false},
        {"price equals credits, from the right", 4000, true, true},
        {"one credit short, from the right", 3999, true, false},
    };
    for (const Case& c : cases) {
        MenuScene m(std::vector<ShowroomCar>{{0}, {4000}, {100}});
        m.f.store.SetInt(kCreditsTotal, c.credits);
        if (c.fromTheRight) {
            // Starts on the owned last car, index 2, so that one PrevCar lands on the car for
            // 4000.
            m.f.store.SetInt(kActiveCar, 2);
            m.f.store.SetInt(OwnedCarNumberKey(3), 1);
        }
        m.OpenShowroom();
        if (c.fromTheRight) m.selection->PrevCar();
        else m.selection->NextCar();
        EXPECT_EQ(m.selection->carDisplay, 1) << c.name;
        // The buy button is visible either way; affordability changes only whether it takes input
        // and whether the lock is shown.
        EXPECT_TRUE(m.Shown(m.buyObject)) << c.name;
        EXPECT_EQ(m.price->text, "Price: 4000 cr") << c.name;
        EXPECT_EQ(m.buy->IsInteractable(), c.affordable) << c.name;
        EXPECT_EQ(m.Shown(m.lock), !c.affordable) << c.name;
    }
}

// The walk is 0, 1, 2, 3, 2, 1, 0 with only indices 0 and 2 owned, so the stored active car goes
// from absent to 2, stays 2 across both unowned cars, and ends at 0.
TEST(Showroom, BrowsingToCarsNotOwnedKeepsTheActiveCarBrowsingToAnOwnedOneStoresIt) {
    MenuScene m(std::vector<ShowroomCar>{{0}, {9000}, {0}, {9000}});
    m.f.store.SetInt(OwnedCarNumberKey(3), 1);
    m.OpenShowroom();
    m.selection->NextCar();  // car 1, not owned
    // Index 1 is on display, yet no active car has been written: looking at a car does not select
    // it.
    EXPECT_FALSE(m.f.store.HasKey(kActiveCar));
    m.selection->NextCar();  // car 2, owned
    EXPECT_EQ(m.Stored(kActiveCar), 2);
    EXPECT_EQ(m.price->text, "");
    EXPECT_FALSE(m.Shown(m.buyObject));
    EXPECT_FALSE(m.Shown(m.lock));
    m.selection->NextCar();  // car 3, not owned
    EXPECT_EQ(m.Stored(kActiveCar), 2);
    EXPECT_EQ(m.Stored(OwnedCarNumberKey(4)), 0) << "a car shown stores its (absent) ownership back";
    m.selection->PrevCar();
    m.selection->PrevCar();
    EXPECT_EQ(m.Stored(kActiveCar), 2) << "car 1 is not owned";
    m.selection->PrevCar();
    EXPECT_EQ(m.Stored(kActiveCar), 0);
}

TEST(Showroom, BuyingWithFiveThousandCreditsACarOfThreeThousand) {
    MenuScene m(kThreeCars);
    m.OpenShowroom();
    m.selection->NextCar();
    // An assertion, since everything after it depends on the click being accepted.
    ASSERT_TRUE(m.buy->IsInteractable());
    m.buy->Click();

    EXPECT_EQ(m.coins->text, "2000 cr");
    EXPECT_EQ(m.Stored(kCreditsTotal), 2000);
    // The first car, owned from the start, counts too, so one purchase makes 2.
    EXPECT_EQ(m.Stored(kCarsInPossession), 2);
    EXPECT_EQ(m.Stored(OwnedCarNumberKey(2)), 1);
    // Buying also selects the car. The value is its index, 1, while the ownership key above uses
    // its number, 2.
    EXPECT_EQ(m.Stored(kActiveCar), 1);
    EXPECT_FALSE(m.Shown(m.buyObject));
    EXPECT_EQ(m.price->text, "Price: 3000 cr") << "the price line stays until the next browse";
    // The wallet component, the store and the coins label must all agree on 5000 - 3000 = 2000.
    EXPECT_EQ(m.wallet->creditsInPossession, 2000);

    m.selection->NextCar();  // 2500 with 2000 left
    EXPECT_TRUE(m.Shown(m.buyObject));
    EXPECT_FALSE(m.buy->IsInteractable());
    EXPECT_TRUE(m.Shown(m.lock));
    m.buy->Click();  // what any path ends in: nothing happens
    EXPECT_EQ(m.Stored(kCreditsTotal), 2000);
    EXPECT_EQ(m.Stored(kCarsInPossession), 2);
    // Returning to the bought car refreshes its status: it now counts as owned, is not offered
    // again and remains the active one.
    m.selection->PrevCar();
    EXPECT_TRUE(m.cars[1]->GetComponent<CarPossessionStatus>()->carAlreadyInPossession);
    EXPECT_FALSE(m.Shown(m.buyObject));
    EXPECT_EQ(m.Stored(kActiveCar), 1);
}

// Two kinds of damage are told apart. An index outside the list falls back to 0, and a valid index
// of a car not owned is still shown, but offered for sale.
TEST(Showroom, ADamagedStoreNeverShowsAnIndexOutsideTheListNorBuysOnCredit) {
    struct Case {
        const char* name;
        int activeCar;
        int expectedShown;
        bool buyShown;
        bool buyTakesInput;
    } cases[] = {
        {"negative index", -1, 0, false, false},
        {"past the end", 7, 0, false, false},
        {"a car not owned, too dear", 2, 2, true, false},
        {"a car not owned, affordable", 1, 1, true, true},
    };
    for (const Case& c : cases) {
        MenuScene m(std::vector<ShowroomCar>{{0}, {1000}, {9000}});
        m.f.store.SetInt(kActiveCar, c.activeCar);
        m.OpenShowroom();
        EXPECT_EQ(m.CarShown(), c.expectedShown) << c.name;
        EXPECT_EQ(m.selection->carDisplay, c.expectedShown) << c.name;
        // For -1 and 7 the corrected 0 must also be written back; 1 and 2 lie inside the list and
        // stay as stored.
        EXPECT_EQ(m.Stored(kActiveCar), c.activeCar < 0 || c.activeCar > 2 ? 0 : c.activeCar) << c.name;
        EXPECT_EQ(m.Shown(m.buyObject), c.buyShown) << c.name;
        EXPECT_EQ(m.buy->IsInteractable(), c.buyTakesInput) << c.name;
        // Clicked in every case, whether the button is hidden, refuses input or accepts it. Only
        // the last case can spend anything: 5000 - 1000 leaves 4000.
        m.buy->Click();
        // The default matches the starting credits, so a key never written counts as 5000.
        EXPECT_GE(m.f.store.GetInt(kCreditsTotal, 5000), 0) << c.name;
    }
}

// With no cars, index 0 is not valid either, so neither opening nor browsing may read the list;
// carDisplay simply stays at 0.
TEST(Showroom, AnEmptyListShowsNothingAndBuysNothing) {
    MenuScene m(std::vector<ShowroomCar>{});
    m.OpenShowroom();
    EXPECT_FALSE(m.Shown(m.prev));
    EXPECT_FALSE(m.Shown(m.next));
    EXPECT_FALSE(m.Shown(m.buyObject));
    m.selection->NextCar();
    m.selection->PrevCar();
    EXPECT_EQ(m.selection->carDisplay, 0);
}

}  // namespace
}  // namespace racer
