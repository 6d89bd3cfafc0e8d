/*
 * Checks how the race bonus reaches the wallet and the store. The wallet reads its values from the
 * store during Begin(), so the tests write stored values before that call. The tests then set a
 * finishing place and call RaceEarnings() or EndRace(), or drive over the start line until the
 * race ends by itself. The total goes to kCreditsTotal, while the wallet object keeps the amount
 * it read at the start.
 */
#include <gtest/gtest.h>

#include <limits>

#include "state/SavedStateKeys.h"
#include "tests/race/RaceSceneFixture.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

TEST(PlayerWealth, EmptyStoreGivesTheStartingWallet) {
    RaceSceneFixture r;
    r.Begin();  // read in the first-initialisation pass, before any start step
    EXPECT_EQ(r.wallet->creditsInPossession, 5000);
    EXPECT_EQ(r.wallet->carsInPossession, 1);
    EXPECT_EQ(r.wallet->currentActiveCar, 1);
}

TEST(PlayerWealth, ReadsTheStoredWallet) {
    RaceSceneFixture r;
    r.f.store.SetInt(kCreditsTotal, 123);
    r.f.store.SetInt(kCarsInPossession, 4);
    r.f.store.SetInt(kCurrentCar, 3);
    r.Begin();
    EXPECT_EQ(r.wallet->creditsInPossession, 123);
    EXPECT_EQ(r.wallet->carsInPossession, 4);
    EXPECT_EQ(r.wallet->currentActiveCar, 3);
}

TEST(RaceEarnings, BonusByFinishingPositionIsThePurseDividedByThePlace) {
    // 3000 divided by the place in whole numbers, fraction dropped: seventh gets 3000 / 7 = 428.
    const int expected[] = {3000, 1500, 1000, 750, 600, 500, 428, 375};
    for (int place = 1; place <= 8; ++place) {
        RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 7});
        r.Begin();
        r.Run(1);
        // Set after the last frame, so no further frame can work out the place again before
        // RaceEarnings() reads it.
        r.check->position = place;
        r.earnings->RaceEarnings();
        EXPECT_EQ(r.earnings->bonusCreditsEarned, expected[place - 1]) << "place " << place;
        EXPECT_EQ(r.earnings->levelCompletedCoinsTotal, 5000 + expected[place - 1]);
        EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 5000 + expected[place - 1]);
    }
}

TEST(RaceEarnings, AWalletNearTheLargestIntStopsThereInsteadOfWrapping) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 5});
    // Ten below the limit, while first place pays 3000: a plain int sum would overflow.
    r.f.store.SetInt(kCreditsTotal, std::numeric_limits<int>::max() - 10);
    r.Begin();
    r.Run(1);
    r.check->position = 1;
    r.earnings->RaceEarnings();
    EXPECT_EQ(r.earnings->levelCompletedCoinsTotal, std::numeric_limits<int>::max());
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), std::numeric_limits<int>::max());
}

TEST(RaceEarnings, SecondOfSixOnAnEmptyStorePaysOntoTheWalletAndLeavesTheWalletAlone) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 5});
    r.Begin();
    r.Run(1);
    r.check->position = 2;
    r.race->EndRace();
    EXPECT_EQ(r.currentCredits->text, "5000 cr");
    EXPECT_EQ(r.raceBonus->text, "1500 cr");
    EXPECT_EQ(r.newCredits->text, "6500 cr");
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 6500);
    EXPECT_EQ(r.wallet->creditsInPossession, 5000) << "the next scene's wallet sees the bonus";
}

TEST(RaceEarnings, TheBonusIsStoredAtTheEndWhateverButtonIsUsedAfterwards) {
    RaceSceneFixture r;
    r.f.store.SetInt(kCreditsTotal, 100);
    r.Begin();
    r.RunCountdown();
    // One lap needs two crossings: the first starts the clocks, the second closes the lap and ends
    // the race.
    r.race->laps = 1;
    r.Cross(r.startTrigger);
    r.Run(30);
    r.Cross(r.startTrigger);
    ASSERT_TRUE(r.race->raceCompleted);
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 3100);  // alone in the race: first
    r.game->RestartRace();
    r.Run(1);
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 3100);
}

TEST(RaceEarnings, ARaceLeftBeforeItsEndPaysNothing) {
    RaceSceneFixture r;
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.game->ReturnToMainMenu();
    r.Run(1);
    // The key is absent altogether, so reading the starting wallet of 5000 does not write it back
    // either.
    EXPECT_FALSE(r.f.store.HasKey(kCreditsTotal));
}

}  // namespace
}  // namespace racer
