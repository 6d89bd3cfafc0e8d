/*
 * These tests drive the player's CheckPosition component through a race scene and check its
 * start-up, its counting of checkpoint and start-line crossings, and its place among the
 * opponents. A crossing moves the player's target node on and then blocks further ones until the
 * next periodic check. That check, PositionControl, compares lap, node and distance to the target
 * with each opponent's, and keeps a mark on those the player has overtaken so that each changes
 * the position only once. Begin has to come first, and a frame is run before a test overwrites the
 * state that start-up sets.
 */
#include <gtest/gtest.h>

#include <string>

#include "state/SavedStateKeys.h"
#include "tests/race/RaceSceneFixture.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

TEST(CheckPositionStart, CountsTheActiveOpponentsBuildsThePathAndStartsLast) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 5, .pathNodes = 6});
    // Stored before Begin because it decides which road's opponents stay active: the value 3
    // selects index 2.
    r.f.store.SetInt(kLevelChosen, 3);
    r.Begin();
    r.Run(1);

    EXPECT_EQ(r.check->aiCars.size(), 5u);  // the other roads' opponents are switched off
    EXPECT_EQ(r.check->aiCars[0], r.opponents[2][0]);
    EXPECT_EQ(r.check->totalCarsInRace, 6);
    // Five opponents and the player make six cars, and the player starts in the last place.
    EXPECT_EQ(r.check->position, 6);
    EXPECT_EQ(r.position->text, "<color=#FFD900>Pos:</color> 6/6");
    EXPECT_EQ(r.check->nodes, r.pathNodes);
    EXPECT_EQ(r.check->currentNodeGO, r.pathNodes[0]);
}

TEST(CheckPositionStart, ExtraSpeedIsAddedOnceToEveryOpponent) {
    for (float extra : {0.0f, 12.5f}) {
        RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 2});
        // Set on the car template before Begin, so that the player's car already has the value
        // when it starts.
        r.carTemplates[0]->GetComponent<CheckPosition>()->extraSpeedForAICars = extra;
        const float before = r.Driver(0, 0)->maxSpeed;
        r.Begin();
        // Thirty frames, so that an addition repeated each frame would show up in the speeds.
        r.Run(30);
        EXPECT_FLOAT_EQ(r.Driver(0, 0)->maxSpeed, before + extra);
        // Compares with the first opponent's earlier speed, which works only while both opponents
        // start with the same maxSpeed.
        EXPECT_FLOAT_EQ(r.Driver(0, 1)->maxSpeed, before + extra);
    }
}

// nodePassed is the gate: a crossing sets it, and crossings are ignored until a position check
// clears it. Checkpoints and the start line share this one gate.
TEST(CheckPositionCrossings, OneCrossingPerCheckIntervalAndTheFirstCheckAfterOneSecond) {
    RaceSceneFixture r(RaceOptions{.pathNodes = 4});
    r.Begin();
    r.Run(1);

    // Before the first check (1 s of scaled time) only the first crossing counts.
    r.Leave(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 1);
    r.Run(10);
    r.Leave(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 1) << "a second checkpoint before the next check is ignored";
    r.Leave(r.startTrigger);
    EXPECT_FALSE(r.check->hasIncreasedLap) << "so is the start line";

    ASSERT_TRUE(r.RunUntil([&] { return !r.check->nodePassed; }));
    const float firstCheck = r.f.engine.Time().GameTime();
    EXPECT_NEAR(firstCheck, 1.0f, 0.05f);  // within two frames of scaled time

    // The check has just cleared the flag, so this crossing counts and closes the gate again for
    // the next interval.
    r.Leave(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 2);
    r.Run(3);  // about 0.09 s of scaled time: still inside the 0.2 s interval
    r.Leave(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 2);
    ASSERT_TRUE(r.RunUntil([&] { return !r.check->nodePassed; }));
    EXPECT_NEAR(r.f.engine.Time().GameTime() - firstCheck, 0.2f, 0.05f);
}

// Unlike the back-to-back Leave calls above, each Cross here counts. With three nodes the index
// runs 0, 1, 2, 0, 1, 2.
TEST(CheckPositionCrossings, CheckpointsWrapAtTheLastNodeAndTheStartLineSetsNodeOne) {
    RaceSceneFixture r(RaceOptions{.pathNodes = 3});
    r.Begin();
    r.Run(1);
    r.Cross(r.checkPoint);
    r.Cross(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 2);
    EXPECT_EQ(r.check->currentNodeGO, r.pathNodes[2]);
    r.Cross(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 0);
    r.Cross(r.checkPoint);
    r.Cross(r.checkPoint);
    EXPECT_EQ(r.check->currentNode, 2);
    // Leaving the start line counts whatever the node and the direction of travel.
    r.Cross(r.startTrigger);
    // A step on from node 2 would have wrapped to 0, so 1 shows that the start line sets the node
    // directly.
    EXPECT_EQ(r.check->currentNode, 1);
    EXPECT_EQ(r.race->currentLap, 1);
    // Other volumes are not crossings.
    SceneObject& zone = r.scene->CreateObject("Zone");
    zone.SetTag("BrakeZone");
    r.Cross(&zone);
    EXPECT_EQ(r.check->currentNode, 1);
    EXPECT_EQ(r.race->currentLap, 1);
}

// The start line sets node 1, but a path of one node has only index 0. The index is kept and the
// target becomes null, which every position check then has to tolerate.
TEST(CheckPositionCrossings, APathTooShortForTheStartLineLeavesNoTargetInsteadOfABadIndex) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 1, .pathNodes = 1});
    r.Begin();
    r.Run(1);
    r.Cross(r.startTrigger);
    EXPECT_EQ(r.check->currentNode, 1);
    EXPECT_EQ(r.check->currentNodeGO, nullptr);
    // At about 0.03 s of scaled time a frame this covers some 1.8 s, enough for several checks
    // without a target.
    r.Run(60);  // position checks skip the distance tests
    EXPECT_EQ(r.check->position, 2);
}

// One position check between the player and one opponent, along a straight line towards the
// player's target node at z = 100.
struct PositionCase {
    // Also becomes the test's name, so names must still differ once their punctuation and spaces
    // are replaced.
    const char* name;
    float playerZ, playerX;
    float opponentZ, opponentX;
    int playerLap, opponentLap;
    int playerNode, opponentNode;
    // The opponent's wasSurpassed before and after the check. With two cars it fixes the player's
    // position as well: 1 if marked, 2 if not.
    bool markedBefore;
    bool markedAfter;
};

class PositionControlTests : public ::testing::TestWithParam<PositionCase> {};

// Sets both cars' state by hand and calls PositionControl directly, so no frame can move a car or
// run another check in between.
TEST_P(PositionControlTests, MarksAndClearsByLapNodeAndDistance) {
    const PositionCase c = GetParam();
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 1, .pathNodes = 6});
    r.Begin();
    r.Run(1);
    AIPositionController* tracker = r.Tracker(0, 0);
    CarPropEngine* driver = r.Driver(0, 0);

    r.car->SetPosition(Vec3(c.playerX, 0.0f, c.playerZ));
    r.opponents[0][0]->SetPosition(Vec3(c.opponentX, 0.0f, c.opponentZ));
    r.race->currentLap = c.playerLap;
    tracker->currentAILap = c.opponentLap;
    r.check->currentNode = c.playerNode;
    r.check->currentNodeGO = r.pathNodes[2];  // z = 100 whatever the index says
    driver->currentNode = c.opponentNode;
    tracker->wasSurpassed = c.markedBefore;
    // Has to agree with the mark, because the check moves the position by one from its present
    // value when a mark changes.
    r.check->position = c.markedBefore ? 1 : 2;

    r.check->PositionControl();

    EXPECT_EQ(tracker->wasSurpassed, c.markedAfter) << c.name;
    EXPECT_EQ(r.check->position, c.markedAfter ? 1 : 2) << c.name;
    EXPECT_EQ(r.position->text, c.markedAfter ? "<color=#FFD900>Pos:</color> 1/2" : "<color=#FFD900>Pos:</color> 2/2")
        << c.name;
    // A finished check clears its busy flag and sets the timer to 0.2 s for the next one.
    EXPECT_FALSE(r.check->isCheckingPosition);
    EXPECT_FLOAT_EQ(r.check->checkPositionTimer, 0.2f);
}

// A mark needs the opponent to be no further on in lap or node, farther from the target and not
// too far behind: at z = 45 it is 55 away against the player's 50. Clearing one needs the opponent
// to be at least level in lap and node, and nearer. Side by side both are about 50.09 away, and a
// tie leaves the mark as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionControlTests,
    ::testing::Values(
        // Overtaking: the opponent just behind the player, the player nearer the target.
        PositionCase{"overtaken", 50, 0, 45, 0, 1, 1, 2, 2, false, true},
        PositionCase{"overtaken from a lower node of the opponent", 50, 0, 45, 0, 2, 1, 3, 2, false, true},
        PositionCase{"opponent a lap ahead is never overtaken", 50, 0, 45, 0, 1, 2, 2, 2, false, false},
        PositionCase{"opponent heading for a later node", 50, 0, 45, 0, 1, 1, 2, 3, false, false},
        PositionCase{"opponent ahead of the player", 50, 0, 55, 0, 1, 1, 2, 2, false, false},
        PositionCase{"opponent too far behind", 50, 0, -10, 0, 1, 1, 2, 2, false, false},
        PositionCase{"side by side, equal distances", 50, 3, 50, -3, 1, 1, 2, 2, false, false},
        // Re-passing: a marked opponent nearer the target again.
        PositionCase{"re-passed", 50, 0, 60, 0, 1, 1, 2, 2, true, false},
        PositionCase{"re-passed from a higher lap", 50, 0, 60, 0, 1, 2, 2, 2, true, false},
        PositionCase{"marked and behind stays marked", 50, 0, 40, 0, 1, 1, 2, 2, true, true},
        PositionCase{"marked, ahead but a lap down", 50, 0, 60, 0, 2, 1, 2, 2, true, true},
        PositionCase{"marked, ahead but an earlier node", 50, 0, 60, 0, 1, 1, 3, 2, true, true},
        PositionCase{"marked, side by side", 50, 3, 50, -3, 1, 1, 2, 2, true, true}),
    [](const ::testing::TestParamInfo<PositionCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "re-passed"
        // becomes "re_passed".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PositionControlOrder, EveryOpponentIsTestedAndThePositionStaysWithinTheCars) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 3, .pathNodes = 6});
    r.Begin();
    r.Run(1);
    r.check->currentNodeGO = r.pathNodes[2];
    r.check->currentNode = 2;
    // Laps and nodes are made equal for all cars, so distance to the target alone decides.
    r.race->currentLap = 1;
    r.car->SetPosition(Vec3(0.0f, 0.0f, 50.0f));
    // Two just behind the player (overtaken), one ahead.
    const float z[] = {45.0f, 48.0f, 70.0f};
    for (int i = 0; i < 3; ++i) {
        r.opponents[0][static_cast<std::size_t>(i)]->SetPosition(Vec3(0.0f, 0.0f, z[i]));
        r.Tracker(0, i)->currentAILap = 1;
        r.Driver(0, i)->currentNode = 2;
    }
    r.check->PositionControl();
    // Two new marks take the position from 4 to 2; the car at z = 70 is nearer the target and
    // stays unmarked.
    EXPECT_EQ(r.check->position, 2);
    // The marks stop the same two cars from being counted again.
    r.check->PositionControl();  // nothing moved: nothing changes
    EXPECT_EQ(r.check->position, 2);

    // Both marked opponents pass the player again.
    r.opponents[0][0]->SetPosition(Vec3(0.0f, 0.0f, 80.0f));
    r.opponents[0][1]->SetPosition(Vec3(0.0f, 0.0f, 85.0f));
    r.check->PositionControl();
    // Clearing two marks gives 2 + 2 = 4, the last place. The third car is also ahead but was
    // never marked, so it adds nothing and the position cannot pass the number of cars.
    EXPECT_EQ(r.check->position, 4);
    EXPECT_FALSE(r.Tracker(0, 0)->wasSurpassed);
    EXPECT_FALSE(r.Tracker(0, 1)->wasSurpassed);
}

}  // namespace
}  // namespace racer
