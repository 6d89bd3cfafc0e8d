/*
 * Follows a race from its set-up to its records. Begin() reads the circuit, the car and that
 * circuit's best times from the store, shows one road and places a copy of the car template on its
 * start. Start-line crossings then drive the lap count and the clocks, and the one that closes the
 * last lap calls the end of the race, which freezes the clocks and stores the results. The
 * parameterised tests skip the driving: they set the lap or race time by hand and call
 * ResetLapTimer() or EndRace() directly. Stored values have to be written before Begin().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/SavedStateKeys.h"
#include "state/TimeStrings.h"
#include "tests/race/RaceSceneFixture.h"
#include "vehicles/CarNumber.h"

namespace racer {
namespace {

using test::RaceOptions;
using test::RaceSceneFixture;

// Counts lines and not occurrences, so a line that contains the text twice counts once. The tests
// use it to show that a bad value is reported exactly once.
int LinesContaining(const Logger& log, std::string_view text) {
    int n = 0;
    for (const std::string& line : log.Lines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

TEST(RaceSetUp, EmptyStoreRacesCircuitOneWithTheFirstCarAndNoRecords) {
    RaceSceneFixture r;
    r.Begin();

    // Circuits are numbered from 1 and cars from 0, so 1 and 0 both stand for the first one.
    EXPECT_EQ(r.race->currentLevel, 1);
    EXPECT_EQ(r.race->activeCar, 0);
    EXPECT_TRUE(r.roads[0]->OwnActive());
    EXPECT_FALSE(r.roads[1]->OwnActive());
    EXPECT_FALSE(r.roads[2]->OwnActive());
    ASSERT_NE(r.car, nullptr);
    EXPECT_EQ(r.car->Name(), "CarA");
    EXPECT_TRUE(r.car->ActiveInHierarchy());
    EXPECT_NE(r.car, r.carTemplates[0]);  // a copy, not the template
    EXPECT_NEAR(glm::distance(r.car->Position(), r.starts[0]->Position()), 0.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(r.car->Rotation(), r.starts[0]->Rotation())), 1.0f, 1e-5f);
    EXPECT_EQ(r.race->carController, r.carController);
    EXPECT_EQ(r.race->checkPosition, r.check);
    EXPECT_EQ(r.race->bestLapTime, 0.0f);
    EXPECT_EQ(r.race->bestRaceTime, 0.0f);
    EXPECT_EQ(r.race->bestLapMinutes + ":" + r.race->bestLapSeconds + ":" + r.race->bestLapMiliseconds, "00:00:00");
    EXPECT_EQ(r.race->bestMinutes + ":" + r.race->bestSeconds + ":" + r.race->bestMiliseconds, "00:00:00");
    // The race strings stay empty until the clocks run.
    EXPECT_TRUE(r.race->raceMinutes.empty());

    r.Run(1);
    EXPECT_EQ(r.bestRaceTime->text, "00:00:00");
    EXPECT_EQ(r.bestLapTime->text, "00:00:00");
    EXPECT_EQ(r.raceTime->text, "--:--:--");  // editor text until the clocks start
}

TEST(RaceSetUp, ChosenCircuitAndCarSwitchTheRoadPlaceTheCarAndLoadThatCircuitsRecords) {
    RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 2});
    r.f.store.SetInt(kLevelChosen, 2);
    r.f.store.SetInt(kActiveCar, 1);
    // 61.5 s reads as 01:01:50 and 185.25 s as 03:05:25: minutes, seconds and hundredths.
    r.f.store.SetFloat(BestLapTimeKey(2), 61.5f);
    r.f.store.SetFloat(BestRaceTimeKey(2), 185.25f);
    r.f.store.SetFloat(BestLapTimeKey(1), 10.0f);  // another circuit's record: not read
    r.Begin();

    EXPECT_FALSE(r.roads[0]->OwnActive());
    EXPECT_TRUE(r.roads[1]->OwnActive());
    EXPECT_FALSE(r.roads[2]->OwnActive());
    EXPECT_EQ(r.car->Name(), "CarB");
    EXPECT_NEAR(glm::distance(r.car->Position(), r.starts[1]->Position()), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.race->bestLapTime, 61.5f);
    EXPECT_FLOAT_EQ(r.race->bestRaceTime, 185.25f);
    EXPECT_EQ(r.race->bestLapMinutes + ":" + r.race->bestLapSeconds + ":" + r.race->bestLapMiliseconds, "01:01:50");
    // Only the opponents of the active road race.
    ASSERT_EQ(r.race->carAIControl.size(), 2u);
    // The fixture counts roads from 0, so Driver(1, 0) is the first opponent on the road of
    // circuit 2.
    EXPECT_EQ(r.race->carAIControl[0], r.Driver(1, 0));

    r.Run(1);
    EXPECT_EQ(r.bestLapTime->text, "01:01:50");
    EXPECT_EQ(r.bestRaceTime->text, "03:05:25");
}

// One row: the two stored values, of which at least one is out of range, and the text its log line
// must contain.
struct DamagedStore {
    int levelChosen;
    int activeCar;
    const char* logged;  // the one line that names the bad value
};

class RaceSetUpDamagedStore : public ::testing::TestWithParam<DamagedStore> {};

TEST_P(RaceSetUpDamagedStore, FallsBackToCircuitOneOrCarZeroWithOneLogLine) {
    const DamagedStore c = GetParam();
    RaceSceneFixture r;
    r.f.store.SetInt(kLevelChosen, c.levelChosen);
    r.f.store.SetInt(kActiveCar, c.activeCar);
    r.Begin();

    // The valid ranges are circuits 1 to 3 and cars 0 and 1, the two templates of the fixture.
    const bool goodLevel = c.levelChosen >= 1 && c.levelChosen <= 3;
    const bool goodCar = c.activeCar == 0 || c.activeCar == 1;
    const int expectedLevel = goodLevel ? c.levelChosen : 1;
    ASSERT_NE(r.car, nullptr) << "a damaged store must not leave the race without a car";
    EXPECT_EQ(r.race->currentLevel, expectedLevel);
    // The two values are checked independently: a bad circuit does not cost the player a valid
    // car, and a bad car does not change a valid circuit.
    EXPECT_EQ(r.car->Name(), goodCar ? (c.activeCar == 0 ? "CarA" : "CarB") : "CarA");
    for (int n = 0; n < 3; ++n) EXPECT_EQ(r.roads[n]->OwnActive(), n + 1 == expectedLevel) << "road " << n + 1;
    EXPECT_EQ(LinesContaining(r.f.log, c.logged), 1);
    // One line per bad value and none for a good one, so the row with 9 and 5 expects two lines.
    EXPECT_EQ(LinesContaining(r.f.log, "RaceController"), (goodLevel ? 0 : 1) + (goodCar ? 0 : 1));
}

// The rows step just outside each range on both sides. In the row 4, 1 the circuit falls back to 1
// while CarB is still raced.
INSTANTIATE_TEST_SUITE_P(Cases, RaceSetUpDamagedStore,
                         ::testing::Values(DamagedStore{0, 0, "\"LevelChosen\" 0"},
                                           DamagedStore{4, 1, "\"LevelChosen\" 4"},
                                           DamagedStore{-7, 0, "\"LevelChosen\" -7"},
                                           DamagedStore{2, 2, "\"ActiveCar\" 2"},
                                           DamagedStore{3, -1, "\"ActiveCar\" -1"},
                                           DamagedStore{9, 5, "\"ActiveCar\" 5"}));

TEST(RaceSetUp, ASceneWithoutLapsRacesThreeInsteadOfEndingAtTheStart) {
    // With zero laps the lap count would have reached its limit before a lap was driven. The
    // set-up therefore replaces it with 3 and logs the value it found.
    RaceSceneFixture r(RaceOptions{.laps = 0});
    r.Begin();
    EXPECT_EQ(r.race->laps, 3);
    EXPECT_TRUE(r.f.log.Contains("laps 0"));
}

TEST(RaceSetUp, NoTemplatesLeavesNoCarAndLogsInsteadOfCrashing) {
    // 0 is normally a valid index and the other two are not. With an empty list there is no car
    // zero to fall back to either, so all three must end without a car.
    for (const int stored : {0, -1, 7}) {
        SCOPED_TRACE(stored);
        RaceSceneFixture r;
        r.f.store.SetInt(kActiveCar, stored);
        // Emptied before Begin(), because the set-up copies the template there.
        r.race->playerCars.clear();
        r.Begin();
        EXPECT_EQ(r.race->PlayerCar, nullptr);
        EXPECT_TRUE(r.f.log.Contains("no player car template"));
        r.Run(30);  // the rest of the scene runs without a car
    }
}

// With laps = 3 the player crosses the start line four times: the first starts the clocks, the
// fourth closes lap 3 and ends the race.
TEST(RaceLaps, FourCrossingsWithThreeLapsRunTheClocksOnRealTimeAndEndTheRace) {
    RaceSceneFixture r(RaceOptions{.laps = 3, .opponentsPerRoad = 1});
    r.Begin();
    r.RunCountdown();
    r.Run(30);  // the time between "GO!" and the first crossing is not race time
    EXPECT_FALSE(r.race->startClock);
    EXPECT_EQ(r.race->raceTime, 0.0f);

    r.Cross(r.startTrigger);
    EXPECT_EQ(r.race->currentLap, 1);
    EXPECT_TRUE(r.race->startClock);
    EXPECT_EQ(r.lapDisplay->text, "Lap: 1/3");
    // Taken right after the crossing that starts the clocks, so that the difference at the end
    // covers the same span as raceTime.
    const float realAtStart = r.f.engine.Time().RealTime();

    // Closes laps 1 and 2, each after 60 frames or about one real second. The third lap is driven
    // separately below because its crossing ends the race.
    for (int lap = 1; lap <= 2; ++lap) {
        r.Run(60);
        r.Cross(r.startTrigger);
        EXPECT_EQ(r.race->currentLap, lap + 1);
        EXPECT_FALSE(r.race->raceCompleted);
        EXPECT_GT(r.race->bestLapTime, 0.0f) << "lap " << lap << " is recorded";
    }
    EXPECT_EQ(r.lapDisplay->text, "Lap: 3/3");
    r.Run(60);
    r.Cross(r.startTrigger);
    const float realElapsed = r.f.engine.Time().RealTime() - realAtStart;

    EXPECT_TRUE(r.race->raceCompleted);
    EXPECT_TRUE(r.check->isRaceOver);
    // The last crossing ends the race without raising the count, so the display stays at 3/3 and
    // does not go to 4/3.
    EXPECT_EQ(r.race->currentLap, 3);
    EXPECT_EQ(r.lapDisplay->text, "Lap: 3/3");
    // Real seconds, not game seconds at 1.75: within the frames around the two crossings.
    EXPECT_NEAR(r.race->raceTime, realElapsed, 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(r.f.engine.Time().TimeScale(), 0.02f);
    EXPECT_TRUE(r.f.engine.Settings().audioPaused);
    EXPECT_FALSE(r.carController->controlsEnabled);
    EXPECT_FALSE(r.Driver(0, 0)->controlsEnabled);
    EXPECT_TRUE(r.hud->raceEnded);
    // Second of two pays 3000 / 2 = 1500 onto the starting 5000, which makes 6500.
    EXPECT_EQ(r.f.store.GetInt(kCreditsTotal), 5000 + 3000 / 2);  // last of two cars
    EXPECT_FLOAT_EQ(r.f.store.GetFloat(BestRaceTimeKey(1)), r.race->raceTime);

    // The clocks stand still afterwards; the HUD keeps the frozen times, and the lap clock has
    // been reset without its strings being recomputed.
    const float frozen = r.race->raceTime;
    const std::string shownRace = r.raceTime->text;
    const std::string shownLap = r.lapTime->text;
    r.Run(120);
    EXPECT_EQ(r.race->raceTime, frozen);
    EXPECT_EQ(r.race->lapTime, 0.0f);
    EXPECT_EQ(r.raceTime->text, shownRace);
    EXPECT_EQ(r.lapTime->text, shownLap);
    // Guards the comparison above: two labels that had both been reset to zero would be equal as
    // well.
    EXPECT_NE(shownLap, "00:00:00");
}

TEST(RaceLaps, TheClocksStandStillWhilePaused) {
    RaceSceneFixture r;
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.Run(30);
    r.game->Pause();
    r.Run(2);  // the pause takes hold from the next frame's time scale
    // Taken once the pause has taken hold; read right after Pause(), the value could still grow by
    // a frame.
    const float atPause = r.race->raceTime;
    r.Run(120);
    EXPECT_EQ(r.race->raceTime, atPause);
    r.game->Pause();
    r.Run(10);
    EXPECT_GT(r.race->raceTime, atPause);
}

// A crossing after the end (the car coasting in slow motion) must not count another lap: it would
// close a zero-second lap into the best-lap record and run the end of the race twice.
TEST(RaceLaps, ACrossingAfterTheEndChangesNothing) {
    RaceSceneFixture r(RaceOptions{.laps = 1});
    // A stored 0 counts as no record, so the finish below gets the "New Record!" line that the
    // last check compares.
    r.f.store.SetFloat(BestRaceTimeKey(1), 0.0f);
    r.Begin();
    r.RunCountdown();
    r.Cross(r.startTrigger);
    r.Run(90);
    r.Cross(r.startTrigger);
    ASSERT_TRUE(r.race->raceCompleted);
    const float bestLap = r.race->bestLapTime;
    ASSERT_GT(bestLap, 0.0f);
    const std::string recordLine = r.newRecord->text;
    ASSERT_EQ(recordLine.rfind("New Record!: ", 0), 0u);

    // The race has already ended here. A counted crossing would close a lap of zero length, which
    // would beat any stored best lap.
    r.Cross(r.startTrigger);
    EXPECT_EQ(r.race->currentLap, 1);
    EXPECT_EQ(r.race->bestLapTime, bestLap);
    EXPECT_FLOAT_EQ(r.f.store.GetFloat(BestLapTimeKey(1)), bestLap);
    EXPECT_EQ(r.newRecord->text, recordLine);
}

// One row: the stored best lap, the lap count and lap time at the crossing, and the best lap
// expected afterwards. A stored best of 0 means that there is no record.
struct LapCase {
    float storedBest;
    int currentLap;  // after the crossing's increase
    float lapTime;
    float expectedBest;
    bool stored;     // the record key written
};

class ResetLapTimerRules : public ::testing::TestWithParam<LapCase> {};

TEST_P(ResetLapTimerRules, BestLapOnlyForAFasterOrFirstCompletedLap) {
    const LapCase c = GetParam();
    RaceSceneFixture r;
    r.f.store.SetInt(kLevelChosen, 3);
    // Zero leaves the key unwritten, so that HasKey() below can tell a record written by
    // ResetLapTimer() from one put there by the test.
    if (c.storedBest != 0.0f) r.f.store.SetFloat(BestLapTimeKey(3), c.storedBest);
    r.Begin();
    // The count as it stands after the crossing has raised it: 2 means that lap 1 has just been
    // closed, while 1 means that no lap has been driven yet.
    r.race->currentLap = c.currentLap;
    r.race->lapTime = c.lapTime;
    r.race->ResetLapTimer();

    EXPECT_EQ(r.race->lapTime, 0.0f);
    EXPECT_EQ(r.race->bestLapTime, c.expectedBest);
    EXPECT_EQ(r.f.store.HasKey(BestLapTimeKey(3)), c.stored || c.storedBest != 0.0f);
    // For the row without any record this relies on GetFloat() giving 0 for a missing key.
    EXPECT_EQ(r.f.store.GetFloat(BestLapTimeKey(3)), c.expectedBest);
    EXPECT_EQ(r.race->bestLapMinutes + ":" + r.race->bestLapSeconds + ":" + r.race->bestLapMiliseconds,
              FormatTime(c.expectedBest).Joined());
}

// 69.99 against 70 is accepted and 70 against 70 is not, which fixes the comparison as strictly
// faster. A lap count of 1 rules out a record even when the time would be better.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetLapTimerRules,
    ::testing::Values(LapCase{0.0f, 2, 75.0f, 75.0f, true},     // first completed lap, no record yet
                      LapCase{0.0f, 1, 12.0f, 0.0f, false},     // the first crossing drove no lap
                      LapCase{70.0f, 3, 69.99f, 69.99f, true},  // faster
                      LapCase{70.0f, 2, 70.0f, 70.0f, false},   // equal does not replace
                      LapCase{70.0f, 4, 70.5f, 70.0f, false},   // slower
                      LapCase{70.0f, 1, 5.0f, 70.0f, false}));  // faster but the first crossing

struct RecordCase {
    float storedBest;  // 0 = absent
    float raceTime;
    bool newRecord;
};

class RaceRecordRules : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RaceRecordRules, EndOfRaceStoresAFasterRaceOrTheFirstOne) {
    const RecordCase c = GetParam();
    RaceSceneFixture r;
    if (c.storedBest != 0.0f) r.f.store.SetFloat(BestRaceTimeKey(1), c.storedBest);
    r.Begin();
    r.Run(1);
    r.race->raceTime = c.raceTime;
    // The clocks have not run in this test, so the strings that the end panel joins would be
    // empty. They are filled from the same time as raceTime to keep the two in step.
    r.race->raceMinutes = FormatTime(c.raceTime).minutes;
    r.race->raceSeconds = FormatTime(c.raceTime).seconds;
    r.race->raceMiliseconds = FormatTime(c.raceTime).hundredths;
    r.race->raceCompleted = true;
    r.race->EndRace();

    const std::string joined = FormatTime(c.raceTime).Joined();
    EXPECT_EQ(r.raceComplete->text, "well done!");
    if (c.newRecord) {
        EXPECT_FLOAT_EQ(r.f.store.GetFloat(BestRaceTimeKey(1)), c.raceTime);
        EXPECT_EQ(r.newRecord->text, "New Record!: " + joined);
        EXPECT_EQ(r.raceTime->text, joined);
        EXPECT_EQ(r.bestRaceTime->text, joined);
        EXPECT_EQ(r.race->bestMinutes + ":" + r.race->bestSeconds + ":" + r.race->bestMiliseconds, joined);
    } else {
        // The stored time stays as it was, and the panel shows the old best time next to the time
        // just driven.
        EXPECT_FLOAT_EQ(r.f.store.GetFloat(BestRaceTimeKey(1)), c.storedBest);
        EXPECT_EQ(r.newRecord->text, "Race Time: " + joined);
        EXPECT_EQ(r.bestRaceTime->text, FormatTime(c.storedBest).Joined());
    }
}

// A stored time of exactly 1.0 still counts as none, so the limit itself is included. Without that
// rule the rows with 0.5 and 1.0 would keep their times, as 95 s is slower.
INSTANTIATE_TEST_SUITE_P(Cases, RaceRecordRules,
                         ::testing::Values(RecordCase{0.0f, 95.0f, true},     // none stored
                                           RecordCase{0.5f, 95.0f, true},     // 1 s or less counts as none
                                           RecordCase{1.0f, 95.0f, true},
                                           RecordCase{120.0f, 95.0f, true},   // faster
                                           RecordCase{95.0f, 95.0f, false},   // equal does not replace
                                           RecordCase{90.0f, 95.0f, false})); // slower

TEST(RaceEnd, WonOnlyInFirstPlaceAndTheRecordDoesNotDependOnThePlace) {
    for (int place : {1, 2}) {
        RaceSceneFixture r(RaceOptions{.opponentsPerRoad = 1});
        r.Begin();
        r.Run(1);
        r.check->position = place;
        r.race->raceTime = 100.0f;
        r.race->EndRace();
        EXPECT_EQ(r.race->raceWon, place == 1);
        // The empty store makes 100 s a record in second place too, although raceWon is false
        // there.
        EXPECT_FLOAT_EQ(r.f.store.GetFloat(BestRaceTimeKey(1)), 100.0f) << "place " << place;
    }
}

}  // namespace
}  // namespace racer

namespace racer {
namespace {

// Only a damaged store names a car not owned; the race then gives the car every player owns.
TEST(RaceSetUp, AnActiveCarThatIsNotOwnedRacesCarZero) {
    // One row: a name for failure messages, the stored ownership value and the car that has to
    // appear on the track.
    struct Case {
        const char* name;
        int ownedKey;  // "OwnedCarNumber2": -1 absent
        const char* raced;
    } cases[] = {{"no key", -1, "CarA"}, {"key 0", 0, "CarA"}, {"owned", 1, "CarB"}};
    for (const Case& c : cases) {
        RaceSceneFixture r;
        // Car numbers start at 1 while the stored active car is an index from 0: index 1 is CarB
        // with number 2, so its ownership is stored under OwnedCarNumberKey(2).
        for (size_t i = 0; i < r.carTemplates.size(); ++i)
            r.carTemplates[i]->AddComponent<CarNumber>().carNumber = static_cast<int>(i) + 1;
        r.f.store.SetInt(kActiveCar, 1);
        // Skipped for -1, since a missing key and a stored 0 are separate cases that both have to
        // count as not owned.
        if (c.ownedKey >= 0) r.f.store.SetInt(OwnedCarNumberKey(2), c.ownedKey);
        r.Begin();
        ASSERT_NE(r.car, nullptr) << c.name;
        EXPECT_EQ(r.car->Name(), c.raced) << c.name;
        // The index is corrected along with the car, so later code that reads activeCar agrees
        // with the car on the track.
        EXPECT_EQ(r.race->activeCar, std::string(c.raced) == "CarA" ? 0 : 1) << c.name;
        EXPECT_EQ(LinesContaining(r.f.log, "which is not owned"), std::string(c.raced) == "CarA" ? 1 : 0) << c.name;
    }
}

}  // namespace
}  // namespace racer
