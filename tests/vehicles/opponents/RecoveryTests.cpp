// The opponent's recovery: barrier reverse, circuit and brake-zone speed rules, persisting
// contacts, the periodic save, the slow-speed and stuck respawns, and blinking. Contacts are sent
// straight to the hooks where the physics adds nothing; a few tests let the physics report them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/vehicles/opponents/OpponentTestScene.h"
#include "vehicles/MaxSpeedLimiter.h"

namespace racer::test {
namespace {

void RunRealSeconds(EngineFixture& f, float seconds) { f.engine.RunFor(seconds); }

// Eight nodes on a circle of 60 m around the origin, 46 m apart: a car at the origin reaches none.
std::vector<Vec3> Ring() {
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i) {
        const float a = glm::radians(45.0f * static_cast<float>(i));
        points.push_back(Vec3(60.0f * std::sin(a), 0.42f, 60.0f * std::cos(a)));
    }
    return points;
}

// ---- barrier and reverse drive ----

TEST(OpponentBarrier, PausesReversesOnFullLockThenDrivesOnAndIgnoresBarriersMeanwhile) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 200)});
    SceneObject& barrier = scene->CreateObject("Barrier");
    barrier.SetTag("CircuitBarrier");
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    CarPropEngine& d = *car.driver;
    d.controlsEnabled = true;
    d.maxMotorTorque = 0.0f;  // standing: the steering limit keeps its editor value
    f.Activate(std::move(scene));
    RunGameSeconds(f, 0.2f);

    d.OnTriggerBegin(ContactWith(barrier));
    EXPECT_TRUE(d.hasCollided);
    EXPECT_FLOAT_EQ(d.reverseDriving, 2.2f);
    EXPECT_TRUE(f.log.Contains("¿Volvemos?"));  // the routine's first pass runs at once

    // About 0.5 s of game time driving on, then reversing.
    RunGameSeconds(f, 0.4f);
    EXPECT_FALSE(d.isDrivingBackwards);
    RunGameSeconds(f, 0.2f);
    ASSERT_TRUE(d.isDrivingBackwards);
    EXPECT_FLOAT_EQ(d.maxSteerAngle, 65.0f);
    EXPECT_FLOAT_EQ(d.turnSpeed, 7.0f);
    EXPECT_FLOAT_EQ(d.targetSteerAngle, 65.0f);  // full lock to the right
    EXPECT_EQ(CountLines(f.log, "Sí, volvemos"), 1);

    // A barrier touched again meanwhile changes nothing.
    const float left = d.reverseDriving;
    d.OnTriggerBegin(ContactWith(barrier));
    EXPECT_FLOAT_EQ(d.reverseDriving, left);
    EXPECT_EQ(CountLines(f.log, "Contra la barrera"), 1);

    // 2.2 s of fixed steps of reverse driving in all, one log line each.
    RunGameSeconds(f, 2.2f);
    EXPECT_FALSE(d.isDrivingBackwards);
    EXPECT_FLOAT_EQ(d.maxSteerAngle, 45.0f);
    EXPECT_FLOAT_EQ(d.turnSpeed, 5.0f);
    EXPECT_FALSE(d.hasCollided);
    const int reverseSteps = CountLines(f.log, "Vamos allá, marcha atrás");
    EXPECT_GE(reverseSteps, 110);
    EXPECT_LE(reverseSteps, 111);

    d.OnTriggerBegin(ContactWith(barrier));
    EXPECT_EQ(CountLines(f.log, "Contra la barrera"), 2);
}

TEST(OpponentBarrier, DrivingIntoAWallReportsTheBarrierAndBacksOff) {
    // The physics reports the barrier as a solid contact of the car's body.
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    AddBox(*scene, "Wall", "CircuitBarrier", Vec3(0, 1, 30), Vec3(40, 2, 1));
    SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 60)});
    TestOpponent car = AddOpponent(*scene, &path);
    car.driver->controlsEnabled = true;
    car.driver->maxMotorTorque = 300.0f;
    f.Activate(std::move(scene));

    float nearest = 1e9f;
    bool reversed = false;
    for (int i = 0; i < 600 && !reversed; ++i) {
        f.engine.RunFrame();
        nearest = std::min(nearest, 30.0f - car.object->Position().z);
        reversed = car.driver->isDrivingBackwards;
    }
    ASSERT_TRUE(f.log.Contains("Contra la barrera"));
    ASSERT_TRUE(reversed);
    RunGameSeconds(f, 1.5f);
    EXPECT_LT(car.object->Position().z, 30.0f - nearest - 0.5f);  // backed away from the wall
}

// ---- circuit volumes and brake zones ----

TEST(OpponentCircuit, LeavingDividesTheCurrentLimitReenteringTriplesTheStartLimit) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    SceneObject& circuit = scene->CreateObject("Road");
    circuit.SetTag("Circuit");
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    car.body->drag = 0.05f;
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    CarPropEngine& d = *car.driver;

    d.maxSpeed = 120.0f;
    d.OnTriggerEnd(ContactWith(circuit));
    EXPECT_TRUE(d.circuitOut);
    EXPECT_FLOAT_EQ(d.maxSpeed, 40.0f);
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.3f);
    d.OnTriggerEnd(ContactWith(circuit));  // leaving a second volume divides again
    EXPECT_NEAR(d.maxSpeed, 40.0f / 3.0f, 1e-4f);

    d.OnTriggerBegin(ContactWith(circuit));
    EXPECT_FALSE(d.circuitOut);
    EXPECT_FLOAT_EQ(d.maxSpeed, 300.0f);  // 3 × originalMaxSpeed, not the 120 held before
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.05f);
    d.maxSpeed = 90.0f;
    d.OnTriggerBegin(ContactWith(circuit));  // entering while on the circuit: nothing
    EXPECT_FLOAT_EQ(d.maxSpeed, 90.0f);
}

TEST(OpponentCircuit, ThePhysicsReportsEachExitAndEntryOnce) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 100)});
    AddBox(*scene, "Road", "Circuit", Vec3(0, 1, 0), Vec3(10, 3, 10), 0.0f, true);
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    RunGameSeconds(f, 1.5f);  // blinking over: the body is inside the volume
    CarPropEngine& d = *car.driver;
    ASSERT_FALSE(d.circuitOut);

    car.object->SetPosition(Vec3(30.0f, 0.42f, 0.0f));
    RunSteps(f, 3);
    EXPECT_TRUE(d.circuitOut);
    EXPECT_NEAR(d.maxSpeed, 100.0f / 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.3f);

    car.object->SetPosition(Vec3(0.0f, 0.42f, 0.0f));
    RunSteps(f, 3);
    EXPECT_FALSE(d.circuitOut);
    EXPECT_FLOAT_EQ(d.maxSpeed, 300.0f);
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.05f);
}

TEST(OpponentCircuit, BrakeZonesLimitOnlyOnTheCircuit) {
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    SceneObject& zone = scene->CreateObject("Hairpin");
    zone.SetTag("BrakeZone");
    zone.AddComponent<MaxSpeedLimiter>().maxSpeedLimit = 55.0f;
    SceneObject& bare = scene->CreateObject("Unlimited");
    bare.SetTag("BrakeZone");
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    CarPropEngine& d = *car.driver;

    d.OnTriggerBegin(ContactWith(zone));
    EXPECT_FLOAT_EQ(d.maxSpeed, 55.0f);
    d.OnTriggerEnd(ContactWith(zone));
    EXPECT_FLOAT_EQ(d.maxSpeed, 100.0f);

    d.circuitOut = true;
    d.maxSpeed = 40.0f;
    d.OnTriggerBegin(ContactWith(zone));
    EXPECT_FLOAT_EQ(d.maxSpeed, 40.0f);
    d.OnTriggerEnd(ContactWith(zone));
    EXPECT_FLOAT_EQ(d.maxSpeed, 40.0f);

    // A zone without its limit is scene data gone wrong: one line, limit unchanged.
    d.circuitOut = false;
    d.OnTriggerBegin(ContactWith(bare));
    EXPECT_FLOAT_EQ(d.maxSpeed, 40.0f);
    EXPECT_TRUE(f.log.Contains("BrakeZone has no MaxSpeedLimiter"));
}

// ---- persisting contacts ----

struct PersistCase {
    const char* name;
    const char* tag;
    bool circuitOut;
    bool awaiting;
    bool starts;
};

class OpponentPersistingContact : public ::testing::TestWithParam<PersistCase> {};

TEST_P(OpponentPersistingContact, StartsARespawnWhenBlocked) {
    const PersistCase& c = GetParam();
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, {Vec3(0, 0, 100)});
    SceneObject& other = scene->CreateObject("Other");
    other.SetTag(c.tag);
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    CarPropEngine& d = *car.driver;
    d.circuitOut = c.circuitOut;
    d.awaitingRespawn = c.awaiting;

    d.OnTriggerPersist(ContactWith(other));
    EXPECT_EQ(f.log.Contains("begin respawning..."), c.starts);
    EXPECT_EQ(d.awaitingRespawn, c.starts || c.awaiting);
}

INSTANTIATE_TEST_SUITE_P(
    Opponent, OpponentPersistingContact,
    ::testing::Values(PersistCase{"Enemy", "Enemy", false, false, true},
                      PersistCase{"Player", "Player", false, false, true},
                      PersistCase{"TerrainOffCircuit", "Terrain", true, false, true},
                      PersistCase{"TerrainOnCircuit", "Terrain", false, false, false},
                      PersistCase{"CircuitVolume", "Circuit", true, false, false},
                      PersistCase{"AlreadyAwaiting", "Enemy", false, true, false}),
    [](const ::testing::TestParamInfo<PersistCase>& info) { return std::string(info.param.name); });

// ---- periodic save ----

TEST(OpponentSave, EveryFourRealSecondsOnTheCircuitAboveFortyWithTheIdentityRotation) {
    // Hovering, the wheels spin up to maxSpeed while the car stays put.
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, Ring());
    TestOpponent car = AddOpponent(*scene, &path, {.yawDegrees = 70.0f, .hovering = true});
    CarPropEngine& d = *car.driver;
    d.controlsEnabled = true;
    d.maxSpeed = 35.0f;  // held at about 35: too slow to save
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    d.currentNode = 5;

    RunRealSeconds(f, 5.0f);
    EXPECT_EQ(d.currentRotation, Quat(0.0f, 0.0f, 0.0f, 0.0f)) << "saved at speed " << d.currentSpeed;

    d.maxSpeed = 100.0f;
    d.circuitOut = true;  // fast enough now, but off the circuit
    RunRealSeconds(f, 2.0f);
    ASSERT_GT(d.currentSpeed, 40.0f);
    EXPECT_EQ(d.currentRotation, Quat(0.0f, 0.0f, 0.0f, 0.0f));

    // The timer ran out long ago: the save comes at the first step the conditions hold.
    car.object->SetPosition(Vec3(7.0f, 0.42f, -3.0f));
    d.circuitOut = false;
    RunSteps(f, 1);
    EXPECT_EQ(d.currentRotation, Quat(1.0f, 0.0f, 0.0f, 0.0f));  // identity, not the 70 degree heading
    EXPECT_EQ(d.currentPosition, Vec3(7.0f, 0.42f, -3.0f));
    EXPECT_EQ(d.saveCurrentNode, 5);
    EXPECT_NEAR(d.savePositionTimer, 4.0f, 0.021f);
}

// ---- respawn at the saved point ----

struct RespawnCase {
    const char* name;
    float speed;
    bool respawns;
};

class OpponentRespawn : public ::testing::TestWithParam<RespawnCase> {};

TEST_P(OpponentRespawn, AtTheSavedPointOnlyIfStillSlowAfterFourRealSeconds) {
    const RespawnCase& c = GetParam();
    EngineFixture f;
    f.engine.MutableTime().SetTimeScale(1.75f);  // race pace: game time runs ahead of real time
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, Ring());
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    RunRealSeconds(f, 10.5f);  // the start's blinking and arming are over
    CarPropEngine& d = *car.driver;
    ASSERT_FALSE(d.awaitingRespawn);

    car.object->SetPositionAndRotation(Vec3(20.0f, 0.42f, 30.0f), QuatFromYaw(30.0f));
    d.currentNode = 4;
    d.SavePosition();
    car.object->SetPositionAndRotation(Vec3(-5.0f, 0.42f, 7.0f), QuatFromYaw(90.0f));
    d.currentNode = 6;
    d.currentSpeed = c.speed;  // controls are off: nothing else writes it
    d.awaitingRespawn = true;
    d.StartRoutine(d.BeginRespawn());
    EXPECT_TRUE(f.log.Contains("begin respawning..."));

    RunRealSeconds(f, 3.9f);
    EXPECT_EQ(car.object->Position(), Vec3(-5.0f, 0.42f, 7.0f));
    RunRealSeconds(f, 0.2f);
    EXPECT_FLOAT_EQ(d.respawnTimer, 4.0f);
    EXPECT_TRUE(d.awaitingRespawn);
    if (c.respawns) {
        EXPECT_EQ(car.object->Position(), Vec3(20.0f, 0.42f, 30.0f));
        EXPECT_NEAR(car.object->Forward().z, 1.0f, 1e-5f);  // faces world +Z
        EXPECT_EQ(d.currentNode, 4);
        EXPECT_FLOAT_EQ(d.currentSpeed, 30.0f);
        EXPECT_TRUE(f.log.Contains("respawned! at (20.0, 0.4, 30.0)"));
        // The blinking that follows re-arms the respawn (1.2 s game + 3 s real).
        RunRealSeconds(f, 4.3f);
        EXPECT_FALSE(d.awaitingRespawn);
    } else {
        EXPECT_EQ(car.object->Position(), Vec3(-5.0f, 0.42f, 7.0f));
        EXPECT_EQ(d.currentNode, 6);
        EXPECT_FALSE(f.log.Contains("respawned! at"));
        // Given up: the respawn stays disarmed.
        RunRealSeconds(f, 5.0f);
        EXPECT_TRUE(d.awaitingRespawn);
    }
}

INSTANTIATE_TEST_SUITE_P(Opponent, OpponentRespawn,
                         ::testing::Values(RespawnCase{"Standing", 0.0f, true}, RespawnCase{"JustBelowTen", 9.9f, true},
                                           RespawnCase{"AtTen", 10.0f, false}, RespawnCase{"Rolling", 25.0f, false}),
                         [](const ::testing::TestParamInfo<RespawnCase>& info) { return std::string(info.param.name); });

TEST(OpponentRespawn, BeforeAnySaveGoesBackToTheStartFacingTheStartHeading) {
    // A car that cannot move: once armed, the slow-speed check starts the respawn by itself.
    EngineFixture f;
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, Ring());
    TestOpponent car = AddOpponent(*scene, &path, {.yawDegrees = 90.0f, .hovering = true});
    car.driver->controlsEnabled = true;
    car.driver->maxMotorTorque = 0.0f;
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    car.object->SetPositionAndRotation(Vec3(40.0f, 0.42f, 40.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));

    // Armed when the start's blinking ends (about 4.2 s), respawned 4 s later.
    RunRealSeconds(f, 9.5f);
    EXPECT_EQ(CountLines(f.log, "begin respawning..."), 1);
    EXPECT_TRUE(f.log.Contains("respawned! at (0.0, 0.4, 0.0)"));
    EXPECT_EQ(car.object->Position(), Vec3(0.0f, 0.42f, 0.0f));
    EXPECT_NEAR(car.object->Forward().x, 1.0f, 1e-5f);
}

// ---- stuck check and next-node respawn ----

struct StuckCase {
    const char* name;
    int current, previous;
    bool fires;
    int standOn, faceTo;
};

class OpponentStuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(OpponentStuck, MovesTheCarOnAfterAWholePeriodWithoutProgress) {
    const StuckCase& c = GetParam();
    EngineFixture f;
    f.engine.MutableTime().SetTimeScale(1.75f);  // race pace: the periods count real time
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, Ring());
    // Hovering with spinning wheels: fast, so never slow enough for the other respawn, and stuck.
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    car.driver->controlsEnabled = true;
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);
    CarPropEngine& d = *car.driver;
    d.currentNode = c.current;
    d.previousNode = c.previous;

    RunRealSeconds(f, 15.9f);  // the first period takes previousNode up to currentNode only
    EXPECT_FALSE(f.log.Contains("respawned! at"));
    RunRealSeconds(f, c.fires ? 0.2f : 30.0f);
    if (!c.fires) {
        EXPECT_FALSE(f.log.Contains("respawned! at"));
        EXPECT_EQ(d.currentNode, c.current);
        return;
    }
    const std::string standOn = "Node" + std::to_string(c.standOn);
    EXPECT_TRUE(f.log.Contains("respawned! at " + standOn));
    EXPECT_EQ(d.previousNode, c.standOn);
    EXPECT_EQ(d.currentNode, c.faceTo);
    const Vec3 from = path.Find(standOn)->Position();
    const Vec3 to = path.Find("Node" + std::to_string(c.faceTo))->Position();
    EXPECT_LT(glm::distance(car.object->Position(), from), 1e-4f);
    EXPECT_GT(glm::dot(car.object->Forward(), glm::normalize(to - from)), 0.9999f);
    EXPECT_NEAR(car.object->Up().y, 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Opponent, OpponentStuck,
    ::testing::Values(StuckCase{"NodeZeroAfterTheWrap", 0, 7, false, 0, 0},
                      StuckCase{"NodeOne", 1, 0, false, 0, 0}, StuckCase{"NodeTwo", 2, 1, false, 0, 0},
                      StuckCase{"NodeThree", 3, 2, true, 4, 5},
                      // Near the end of the path the indices wrap to its start.
                      StuckCase{"SecondToLast", 6, 5, true, 7, 0}, StuckCase{"Last", 7, 6, true, 0, 1}),
    [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

// ---- a blown-up simulation ----

TEST(OpponentBlownUp, AnOpponentWhosePositionStopsBeingANumberRespawnsAtItsSavedPoint) {
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, Ring());
    TestOpponent car = AddOpponent(*scene, &path);
    f.Activate(std::move(scene));
    CarPropEngine& d = *car.driver;
    d.controlsEnabled = true;
    RunGameSeconds(f, 2.0f);
    d.currentPosition = Vec3(3.0f, 0.42f, 4.0f);
    d.saveCurrentNode = 5;

    car.body->SetVelocity(Vec3(std::numeric_limits<float>::quiet_NaN()));
    RunGameSeconds(f, 0.1f);
    EXPECT_EQ(CountLines(f.log, "CarPropEngine on \"Opponent\": position or speed no longer a sane number; respawned at (3.0, 0.4, 4.0)"), 1);
    const Vec3 p = car.object->Position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_LT(glm::distance(Vec3(p.x, 0.0f, p.z), Vec3(3.0f, 0.0f, 4.0f)), 1.0f);
    EXPECT_EQ(d.currentNode, 5);
    RunGameSeconds(f, 2.0f);  // and it drives on
    EXPECT_TRUE(std::isfinite(car.object->Position().x));
    EXPECT_EQ(CountLines(f.log, "CarPropEngine on \"Opponent\": position or speed no longer a sane number; respawned at (3.0, 0.4, 4.0)"), 1);
}

// ---- blinking ----

TEST(OpponentBlinking, OnlyTheWheelsTouchTheWorldWhileTheCarFlickers) {
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 100)});
    // The car starts inside a brake zone: the zone is seen only once its colliders are back.
    SceneObject& zone = AddBox(*scene, "Zone", "BrakeZone", Vec3(0, 1, 0), Vec3(6, 3, 8), 0.0f, true);
    zone.AddComponent<MaxSpeedLimiter>().maxSpeedLimit = 33.0f;
    TestOpponent car = AddOpponent(*scene, &path);
    f.Activate(std::move(scene));
    f.engine.RunFrames(1);

    EXPECT_FALSE(car.chassis->IsEnabled());
    for (PhysicsWheel* w : car.wheels) EXPECT_TRUE(w->IsEnabled());
    EXPECT_FALSE(car.body->useGravity);

    // Six times hidden and shown again, each for a tenth of game time (routines resume at frame
    // boundaries, so each wait may run up to one 1/60 s frame long); the colliders come back
    // together with the sixth showing.
    std::vector<float> toggles;
    bool meshShown = true;
    float collidersBack = -1.0f;
    const float started = f.engine.Time().GameTime();
    while (f.engine.Time().GameTime() - started < 2.0f) {
        f.engine.RunFrame();
        const float t = f.engine.Time().GameTime() - started;
        if (car.mesh->IsEnabled() != meshShown) {
            meshShown = car.mesh->IsEnabled();
            toggles.push_back(t);
        }
        if (collidersBack < 0.0f && car.chassis->IsEnabled()) {
            collidersBack = t;
            EXPECT_FLOAT_EQ(car.driver->maxSpeed, 100.0f);  // the zone was not seen meanwhile
            EXPECT_TRUE(car.body->useGravity);
        }
    }
    ASSERT_EQ(toggles.size(), 12u);
    EXPECT_TRUE(meshShown);
    constexpr float kFrameSlack = 1.0f / 60.0f + 1e-4f;
    EXPECT_NEAR(toggles[0], 0.1f, kFrameSlack);
    for (std::size_t i = 1; i < toggles.size(); ++i) EXPECT_NEAR(toggles[i] - toggles[i - 1], 0.1f, kFrameSlack);
    EXPECT_FLOAT_EQ(collidersBack, toggles.back());

    RunGameSeconds(f, 0.1f);
    EXPECT_FLOAT_EQ(car.driver->maxSpeed, 33.0f);
}

TEST(OpponentBlinking, OverlappingSpellsKeepTheCollidersOffUntilTheLastOneEnds) {
    // A stuck respawn can start a spell while the last respawn's one still flickers.
    EngineFixture f;
    auto scene = f.NewScene();
    AddGround(*scene);
    SceneObject& path = AddPath(*scene, {Vec3(0, 0.42f, 100)});
    TestOpponent car = AddOpponent(*scene, &path);
    f.Activate(std::move(scene));
    CarPropEngine& d = *car.driver;
    RunGameSeconds(f, 0.6f);  // the start's spell is half way
    ASSERT_FALSE(car.chassis->IsEnabled());
    d.StartRoutine(d.BeginBlinking());

    // The first spell ends at about 1.2 s, the second at about 1.8 s (each wait may end up to a
    // frame late).
    RunGameSeconds(f, 0.8f);  // 1.4 s
    EXPECT_FALSE(car.chassis->IsEnabled());
    EXPECT_FALSE(car.body->useGravity);
    for (PhysicsWheel* w : car.wheels) EXPECT_TRUE(w->IsEnabled());
    RunGameSeconds(f, 0.3f);  // 1.7 s
    EXPECT_FALSE(car.chassis->IsEnabled());
    RunGameSeconds(f, 0.4f);  // 2.1 s
    EXPECT_TRUE(car.chassis->IsEnabled());
    EXPECT_TRUE(car.body->useGravity);
    EXPECT_TRUE(car.mesh->IsEnabled());

    // A later spell on its own runs as the first did, on the kept lists.
    d.StartRoutine(d.BeginBlinking());
    EXPECT_FALSE(car.chassis->IsEnabled());
    RunGameSeconds(f, 1.1f);
    EXPECT_FALSE(car.chassis->IsEnabled());
    RunGameSeconds(f, 0.4f);
    EXPECT_TRUE(car.chassis->IsEnabled());
    EXPECT_TRUE(car.mesh->IsEnabled());
}

TEST(OpponentBlinking, FlickerRunsOnGameTimeProtectionAndArmingOnRealTime) {
    EngineFixture f;
    f.engine.MutableTime().SetTimeScale(2.0f);
    auto scene = f.NewScene();
    SceneObject& path = AddPath(*scene, Ring());
    TestOpponent car = AddOpponent(*scene, &path, {.hovering = true});
    f.Activate(std::move(scene));
    CarPropEngine& d = *car.driver;

    // The flicker's twelve tenths of game time take 0.6 s real here (a little more, as each wait
    // ends on a frame); on real time they would take 1.2 s.
    RunRealSeconds(f, 0.9f);
    EXPECT_TRUE(car.chassis->IsEnabled());
    // Protected for 3 s of real time after that (game time would end it at about 2.3 s).
    RunRealSeconds(f, 2.6f);  // 3.5 s
    EXPECT_TRUE(d.awaitingRespawn);
    RunRealSeconds(f, 0.5f);  // 4.0 s
    EXPECT_FALSE(d.awaitingRespawn);

    // The 10 s arming after the start counts real time too.
    d.awaitingRespawn = true;
    RunRealSeconds(f, 5.8f);  // 9.8 s real, 19.6 s game
    EXPECT_TRUE(d.awaitingRespawn);
    RunRealSeconds(f, 0.4f);
    EXPECT_FALSE(d.awaitingRespawn);
}

}  // namespace
}  // namespace racer::test
