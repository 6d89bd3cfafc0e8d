// The waypoint cars: AICar's speed estimate, path, braking flag, back-up after a slow bump and
// put-back after crawling; Car driven straight from the axes. Both on the same physics wheels
// as every other car (built by the car builder on a flat box).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsWheel.h"
#include "platform/physics/RigidBody.h"
#include "tests/vehicles/CarTestScene.h"
#include "vehicles/AICar.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer {
namespace {

using test::AddGround;
using test::EngineFixture;

// Runs the two waypoint-car drivers, AICar and Car, on a car that BuildCar assembles for the
// chosen role. WaypointScene builds ground, waypoints and car, keeps pointers to them and hands
// the scene to the engine; the tests then change public fields, run frames and read the state
// back. Where a branch depends on speed or a collision, the test sets the body's velocity or calls
// the collision handler itself. Times are given in frames, 60 to a second, or counted in fixed
// steps of 0.02 s.
CarSpec SmallCar() {
    CarSpec carSpec;
    // The front pair comes first. The checks on steering depend on this order: wheel 0 turns and
    // wheel 2 stays straight.
    const Vec3 mounts[4] = {{-0.8f, 0.4f, 1.3f}, {0.8f, 0.4f, 1.3f}, {-0.8f, 0.4f, -1.3f}, {0.8f, 0.4f, -1.3f}};
    for (int i = 0; i < 4; ++i) carSpec.wheels[i].position = mounts[i];
    return carSpec;
}

// The raw pointers refer to objects owned by the scene, which the engine takes over on activation.
// They are usable for as long as the fixture f lives.
struct WaypointScene {
    EngineFixture f;
    Scene* scene = nullptr;
    SceneObject* car = nullptr;
    SceneObject* group = nullptr;
    AICar* ai = nullptr;
    Car* direct = nullptr;
    BuiltCar built;

    /// A car on flat ground at the origin facing +Z; waypoints (x, z) below one group.
    WaypointScene(CarRole role, std::initializer_list<Vec2> waypoints) {
        auto s = f.NewScene();
        AddGround(*s);
        group = &s->CreateObject("Waypoints");
        int n = 0;
        // The second number of each pair is the world z, not a height. Names count up in list
        // order, so the first waypoint is W0.
        for (const Vec2& w : waypoints) s->CreateObject("W" + std::to_string(n++), group).SetLocalPosition(Vec3(w.x, 0.3f, w.y));
        car = &s->CreateObject("Car");
        car->SetLocalPosition(Vec3(0.0f, 0.1f, 0.0f));
        CarBuildOptions options;
        options.role = role;
        options.path = group;
        std::string error;
        // An ASSERT returns from its function and cannot be used in a constructor, so a failed
        // build is reported and construction goes on.
        EXPECT_TRUE(BuildCar(*car, SmallCar(), options, built, error)) << error;
        // The role decides which driver the car gets; the pointer to a driver that was not added
        // stays null.
        ai = car->GetComponent<AICar>();
        direct = car->GetComponent<Car>();
        // Must be read before the move below, which leaves s empty.
        scene = s.get();
        f.Activate(std::move(s));
    }
    void Run(int frames) { f.engine.RunFrames(frames); }
    float Speed() const { return glm::length(built.body->Velocity()); }
};

TEST(AICar, SpeedEstimateRoundsHalvesToEven) {
    struct Case {
        float raw, rounded;
    } cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {4.5f, 4.0f}, {2.51f, 3.0f}, {-2.5f, -2.0f}, {0.4f, 0.0f}};
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. std::round would give 3 for
    // the first, so it cannot replace this.
    for (const Case& c : cases) EXPECT_EQ(AICar::RoundedSpeed(c.raw), c.rounded) << c.raw;
    EXPECT_EQ(AICar::SpeedEstimate(0.5f, 100.0f), 18.0f);  // 0.5 × 6 × 100 × 60 / 1000
}

TEST(AICar, DrivesItsWaypointsAndStartsAgainAtTheFirstAfterTheLast) {
    WaypointScene w(CarRole::Waypoint, {{0.0f, 30.0f}, {0.0f, 60.0f}});
    w.ai->maxTorque = 400.0f;
    w.ai->distFromPath = 8.0f;
    w.Run(1);
    ASSERT_EQ(w.ai->path.size(), 2u);
    EXPECT_EQ(w.ai->path[0]->Name(), "W0");
    bool sawSecond = false;
    // The index starts at 0, so returning to 0 counts only after 1 has been seen. The cap of 1200
    // frames, 20 s, ends the loop if the car never gets round.
    for (int i = 0; i < 60 * 20 && !(sawSecond && w.ai->currentPathObj == 0); ++i) {
        w.Run(1);
        sawSecond = sawSecond || w.ai->currentPathObj == 1;
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_EQ(w.ai->currentPathObj, 0) << "past the last waypoint the first is next";
    EXPECT_GT(w.car->Position().z, 45.0f);
    EXPECT_GT(w.ai->currentSpeed, 0.0f);
    EXPECT_EQ(w.ai->path.size(), 2u) << "both groups are the same here; the path was chosen again";
}

TEST(AICar, ASlowBumpBacksUpForAQuarterOfTheTimerAFastOneOnlyStiffensTheSpin) {
    WaypointScene w(CarRole::Waypoint, {{0.0f, 500.0f}});
    w.ai->maxTorque = 0.0f;  // standing still
    w.Run(2);
    // The wall has no collider; it only lends its tag to the hand-made report, so no real contact
    // interferes.
    SceneObject& wall = w.scene->CreateObject("Wall");
    wall.SetTag("COM");
    ContactReport bump;
    bump.otherObject = &wall;

    // 3 m/s is above the slow limit: the car keeps running, and only its angular drag rises until
    // the contact ends.
    w.built.body->SetVelocity(Vec3(0.0f, 0.0f, 3.0f));
    w.ai->OnCollisionBegin(bump);
    EXPECT_TRUE(w.ai->isRunning) << "3 m/s is not slow";
    EXPECT_FLOAT_EQ(w.built.body->AngularDrag(), 20.0f);
    w.ai->OnCollisionEnd(bump);
    EXPECT_FLOAT_EQ(w.built.body->AngularDrag(), 0.05f);
    EXPECT_FLOAT_EQ(w.built.body->Drag(), 0.0f);

    struct Case {
        const char* tag;
        float expectedSeconds;  // of game time backing up
    } cases[] = {{"COM", 1.5f / 4.0f}, {"WALL", 5.0f / 4.0f}, {"Player", 5.0f / 4.0f}};
    for (const Case& c : cases) {
        // A standing car counts as slow, so each of the three tags must now start the back-up.
        w.built.body->SetVelocity(Vec3(0.0f));
        wall.SetTag(c.tag);
        w.ai->OnCollisionBegin(bump);
        ASSERT_FALSE(w.ai->isRunning) << c.tag;
        // Only the WALL tag adds linear drag during the contact.
        EXPECT_FLOAT_EQ(w.built.body->Drag(), std::string_view(c.tag) == "WALL" ? 2.5f : 0.0f) << c.tag;
        w.ai->OnCollisionEnd(bump);
        // The timer loses 4 × 0.02 = 0.08 s per fixed step. From 1.5 that takes 19 steps, or 0.38
        // s against the expected 0.375, which is why one step of tolerance is allowed.
        int steps = 0;
        const long before = w.f.engine.Time().FixedStepCount();
        while (!w.ai->isRunning && steps < 10000) {
            w.Run(1);
            steps = static_cast<int>(w.f.engine.Time().FixedStepCount() - before);
        }
        // Four timer steps of 0.02 s per fixed step; it ends within the step that crosses 0.
        EXPECT_NEAR(steps * 0.02f, c.expectedSeconds, 0.02f + 1e-4f) << c.tag;
        // Reloaded in the pass that crossed 0; the wheels after it in that pass count on.
        EXPECT_NEAR(w.ai->timer, w.ai->resetTimer - 0.03f, 0.031f) << c.tag;
    }
}

TEST(AICar, CrawlingFiveSecondsInAllPutsItBackOnThePreviousWaypointUpright) {
    WaypointScene w(CarRole::Waypoint, {{20.0f, 40.0f}, {0.0f, 500.0f}});
    w.ai->maxTorque = 0.0f;
    w.Run(1);
    // Makes waypoint 0 at (20, 40) the previous one, and so the place to be put back to.
    w.ai->currentPathObj = 1;
    w.Run(60 * 3);  // 3 s slow
    EXPECT_NEAR(w.ai->reseCarWayointtCounter, 3.0f, 0.05f);
    // Quick for a moment: the slow time is kept, not cleared.
    for (int i = 0; i < 30; ++i) {
        // Set again before every frame, since the simulation may slow the body between frames.
        w.built.body->SetVelocity(Vec3(0.0f, 0.0f, 6.0f));
        w.Run(1);
    }
    EXPECT_NEAR(w.ai->reseCarWayointtCounter, 3.0f, 0.1f);
    const Vec3 before = w.car->Position();
    // Gives the car both heading and roll, so the end of the test can tell that only the roll was
    // removed.
    w.car->SetRotation(QuatFromEuler(Vec3(0.0f, 40.0f, 25.0f)));
    bool putBack = false;
    // About 2 s of crawling are still needed to reach five; 4 s leaves room. The loop stops on the
    // frame the car arrives, before the slow time can build up again.
    for (int i = 0; i < 60 * 4 && !putBack; ++i) {
        w.built.body->SetVelocity(Vec3(0.0f));
        w.Run(1);
        putBack = glm::distance(w.car->Position(), Vec3(20.0f, 0.3f, 40.0f)) < 0.5f;
    }
    EXPECT_TRUE(putBack) << "from " << before.z;
    EXPECT_EQ(w.ai->reseCarWayointtCounter, 0.0f);
    const Vec3 angles = w.car->EulerAngles();
    // Maps the angle to a range around zero, so 359.99 reads as -0.01 and not as a large roll.
    EXPECT_NEAR(std::fmod(angles.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-2f) << "no roll left";
    EXPECT_NEAR(angles.y, 40.0f, 2.0f) << "heading kept (it steers a little meanwhile)";
}

TEST(WaypointCar, DirectCarBrakesWithJumpWhileStillDrivingBelowTopSpeed) {
    WaypointScene w(CarRole::Direct, {});
    ASSERT_NE(w.direct, nullptr);
    // Vertical is never set in this test: this car applies its motor torque without it.
    w.f.engine.Input().SetAxis("Horizontal", InputSource::Script, -0.5f);
    w.f.engine.Input().SetAxis("Jump", InputSource::Script, 1.0f);
    w.Run(2);
    // Brake and motor torque are both at full value on all four wheels: braking does not cut the
    // drive.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(w.built.wheels[i]->brakeTorque, w.direct->breakForce) << i;
        EXPECT_FLOAT_EQ(w.built.wheels[i]->motorTorque, w.direct->maxTorque) << i;
    }
    // Half left on the axis gives -0.5 × 35 = -17.5 degrees, on the front wheels only.
    EXPECT_FLOAT_EQ(w.built.wheels[0]->steerAngle, -17.5f);
    EXPECT_FLOAT_EQ(w.built.wheels[2]->steerAngle, 0.0f);

    w.f.engine.Input().SetAxis("Jump", InputSource::Script, 0.0f);
    w.f.engine.Input().SetAxis("Horizontal", InputSource::Script, 0.0f);
    w.direct->maxTorque = 900.0f;
    w.direct->topSpeed = 20.0f;
    w.Run(60 * 6);
    EXPECT_GT(w.car->Position().z, 5.0f) << "it drives";
    // Torque stops only once the speed has reached 20, so a small overshoot is allowed for.
    EXPECT_LE(w.direct->currentSpeed, 24.0f) << "no torque at or above topSpeed";
    EXPECT_FLOAT_EQ(w.built.wheels[0]->brakeTorque, 0.0f);
    // The visible wheels follow the physics wheels.
    Vec3 p;
    Quat q;
    w.built.wheels[1]->GetWorldPose(p, q);
    EXPECT_NEAR(glm::distance(w.built.wheelMeshes[1]->Position(), p), 0.0f, 0.05f);
}

}  // namespace
}  // namespace racer
