// How the shipped cars feel to drive, from their own car files, at race pace (time scale 1.75)
// on the simulated clock: a short tap of an arrow at speed, a glancing barrier hit, full braking,
// a handbrake turn, and tyre smoke only while a tyre really slides. Steering goes through the
// arrow control set as a thumb would press it; throttle and brakes through the driving axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/InputAxes.h"
#include "platform/effects/WheelEffects.h"
#include "platform/effects/WheelEffectsPool.h"
#include "platform/input/TouchControlSets.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Widgets.h"
#include "tests/support/EngineFixture.h"
#include "vehicles/CarController.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer::test {
namespace {

constexpr float kRacePace = 1.75f;           // the time scale of a running race
constexpr float kFrameSeconds = 1.0f / 60.0f;  // real seconds per frame of the fixture's clock

const std::vector<CarSpec>& ShippedCars() {
    static const std::vector<CarSpec> cars = [] {
        Logger log;
        log.SetEchoToStderr(false);
        std::optional<std::vector<CarSpec>> list = LoadCarList(RACER_DATA_DIR, log);
        return list ? *list : std::vector<CarSpec>{};
    }();
    return cars;
}

float Yaw(const SceneObject& o) {
    const Vec3 f = o.Forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

float WrapDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

// One shipped car on a wide flat ground, its controls on, the arrow set on screen.
struct FeelScene {
    EngineFixture f;
    SceneObject* car = nullptr;
    CarController* controller = nullptr;
    RigidBody* body = nullptr;
    BuiltCar built;
    Button* left = nullptr;
    Button* right = nullptr;
    ArrowControlSet* arrows = nullptr;
    float slipLimit = 0.0f;
    long smokySteps = 0;   // fixed steps in which any wheel's slip reached the slip limit
    long steps = 0;
    bool frontLocked = false;  // a front wheel's slip reached the limit in the last step

    FeelScene(const CarSpec& carSpec, float yawDegrees, std::optional<float> barrierX = std::nullopt) {
        auto s = f.NewScene();
        SceneObject& ground = s->CreateObject("Ground");
        ground.SetLocalPosition(Vec3(0.0f, -0.5f, 0.0f));
        ground.AddComponent<BoxCollider>().size = Vec3(3000.0f, 1.0f, 3000.0f);
        if (barrierX) {
            SceneObject& wall = s->CreateObject("Barrier");
            wall.SetTag("CircuitBarrier");
            wall.SetLocalPosition(Vec3(*barrierX + 0.5f, 0.6f, 0.0f));
            wall.AddComponent<BoxCollider>().size = Vec3(1.0f, 1.2f, 3000.0f);
        }
        SceneObject& controls = s->CreateObject("ArrowControl");
        left = &controls.CreateChild("Left").AddComponent<Button>();
        right = &controls.CreateChild("Right").AddComponent<Button>();
        arrows = &controls.AddComponent<ArrowControlSet>();
        arrows->left = left;
        arrows->right = right;

        car = &s->CreateObject("Car");
        car->SetLocalPosition(Vec3(0.0f, 0.05f, -1400.0f));
        car->SetLocalRotation(QuatFromYaw(yawDegrees));
        std::string error;
        EXPECT_TRUE(BuildCar(*car, carSpec, CarBuildOptions{}, built, error)) << error;
        controller = car->GetComponent<CarController>();
        body = built.body;
        slipLimit = controller->m_SlipLimit;
        f.Activate(std::move(s));
        f.engine.MutableTime().SetTimeScale(kRacePace);
        Pedals(0.0f);
        RunGameSeconds(1.0f);  // settle on the springs
        controller->controlsEnabled = true;
    }

    float Speed() const { return glm::length(body->Velocity()); }
    float Kph() const { return Speed() * 3.6f; }
    void Pedals(float vertical, float handbrake = 0.0f) {
        f.engine.Input().SetAxis("Vertical", InputSource::Script, vertical);
        f.engine.Input().SetAxis("Jump", InputSource::Script, handbrake);
    }
    void Frame() {
        const long before = f.engine.Time().FixedStepCount();
        f.engine.RunFrame();
        for (long i = before; i < f.engine.Time().FixedStepCount(); ++i) CountSmoke();
    }
    // Whether the car's tyres would smoke this step, as its controller decides it.
    void CountSmoke() {
        ++steps;
        bool smoke = false;
        frontLocked = false;
        for (int i = 0; i < 4; ++i) {
            WheelContact c;
            if (!built.wheels[i]->GetGroundHit(c)) continue;
            const bool slips = std::fabs(c.forwardSlip) >= slipLimit || std::fabs(c.sidewaysSlip) >= slipLimit;
            smoke = smoke || slips;
            if (i < 2 && slips) frontLocked = true;
        }
        if (smoke) ++smokySteps;
    }
    void RunGameSeconds(float seconds) {
        const float end = f.engine.Time().GameTime() + seconds;
        while (f.engine.Time().GameTime() < end) Frame();
    }
    // Throttle held in proportion to the shortfall, as a driver holding a speed would.
    float HoldPedal(float kph) const { return std::clamp(0.2f + (kph - Kph()) * 0.2f, 0.0f, 1.0f); }
    /// Drives straight up to `kph` and holds it for a second.
    bool ReachSpeed(float kph) {
        for (int frame = 0; frame < 60 * 40; ++frame) {
            Pedals(1.0f);
            Frame();
            if (Kph() > kph) {
                for (int i = 0; i < 60; ++i) {
                    Pedals(HoldPedal(kph));
                    Frame();
                }
                smokySteps = steps = 0;
                return true;
            }
        }
        return false;
    }
    /// Angle between a rear wheel's rolling direction and its ground velocity, degrees.
    float RearSlipAngle() const {
        float worst = 0.0f;
        for (int i = 2; i < 4; ++i) {
            Vec3 p;
            Quat r;
            built.wheels[i]->GetWorldPose(p, r);
            const Vec3 com = car->Position() + car->Rotation() * body->CenterOfMass();
            const Vec3 v = body->Velocity() + glm::cross(body->AngularVelocity(), p - com);
            const float along = glm::dot(v, car->Forward()), across = glm::dot(v, car->Right());
            if (std::fabs(along) + std::fabs(across) < 0.5f) continue;
            worst = std::max(worst, glm::degrees(std::atan2(std::fabs(across), std::fabs(along))));
        }
        return worst;
    }
    /// Angle between the heading and the body's velocity, degrees.
    float BodySlipAngle() const {
        const Vec3 v = body->Velocity();
        const float along = glm::dot(v, car->Forward()), across = glm::dot(v, car->Right());
        return glm::degrees(std::atan2(std::fabs(across), along));
    }
};

class DrivingFeel : public ::testing::TestWithParam<int> {
protected:
    const CarSpec& Car() const { return ShippedCars()[static_cast<std::size_t>(GetParam())]; }
};

// A 0.12 s thumb tap on an arrow at 85 km/h nudges the car: less than 10 degrees of heading,
// no spin, and no smoke.
TEST_P(DrivingFeel, AShortTapAtSpeedNudgesTheCarWithoutSpinningIt) {
    FeelScene s(Car(), 0.0f);
    ASSERT_TRUE(s.ReachSpeed(85.0f));
    const float before = Yaw(*s.car);
    float worstSlip = 0.0f, largestTurn = 0.0f;
    const int tapFrames = static_cast<int>(std::lround(0.12f / kFrameSeconds));
    for (int frame = 0; frame < 60 * 3; ++frame) {
        s.right->pressed = frame < tapFrames;
        s.Pedals(s.HoldPedal(85.0f));
        s.Frame();
        worstSlip = std::max(worstSlip, s.BodySlipAngle());
        largestTurn = std::max(largestTurn, std::fabs(WrapDegrees(Yaw(*s.car) - before)));
    }
    const float turned = WrapDegrees(Yaw(*s.car) - before);
    std::printf("[feel] %-8s tap: turned %.1f deg (most %.1f), body slip %.1f deg, smoke %ld/%ld\n",
                Car().displayName.c_str(), turned, largestTurn, worstSlip, s.smokySteps, s.steps);
    EXPECT_GT(turned, 0.5f) << "a tap to the right turns the car to the right";
    EXPECT_LT(largestTurn, 10.0f);
    EXPECT_LT(worstSlip, 6.0f) << "the car slid: a tap must not spin it";
    EXPECT_EQ(s.smokySteps, 0);
}

// Hitting the barrier at 30 degrees and 80 km/h, the car runs on along it with at least half its
// speed instead of bouncing back across the road.
TEST_P(DrivingFeel, AGlancingBarrierHitSlidesAlongTheBarrier) {
    const float wallX = 80.0f;
    FeelScene s(Car(), 30.0f, wallX);
    ASSERT_TRUE(s.ReachSpeed(80.0f));
    ASSERT_LT(s.car->Position().x, wallX - 5.0f) << "reached speed too late for the barrier";
    const float v0 = s.Speed();
    int frames = 0;
    while (s.car->Position().x < wallX - 2.2f && frames++ < 60 * 20) {
        s.Pedals(s.HoldPedal(80.0f));
        s.Frame();
    }
    ASSERT_LT(frames, 60 * 20) << "never reached the barrier";
    // The driver comes off the throttle at the hit and steers nothing.
    float farthest = 0.0f;
    s.Pedals(0.0f);
    const float hitZ = s.car->Position().z;
    s.RunGameSeconds(1.5f);
    farthest = std::max(farthest, wallX - s.car->Position().x);
    const Vec3 v = s.body->Velocity();
    const float along = v.z, away = -v.x;
    std::printf("[feel] %-8s barrier: %.0f%% of the speed along it, %.1f m/s away, %.1f m off, %.1f m on\n",
                Car().displayName.c_str(), 100.0f * along / v0, away, farthest, s.car->Position().z - hitZ);
    EXPECT_GE(along, 0.5f * v0);
    EXPECT_LT(away, 3.0f) << "bounced back across the road";
    EXPECT_LT(farthest, 6.0f);
}

// Full braking from 110 km/h stops the car in about 4 s of game time, the front wheels gripping
// rather than locked in a smoking slide the whole way.
TEST_P(DrivingFeel, FullBrakingStopsInAboutFourSecondsWithoutLockingAllTheWay) {
    FeelScene s(Car(), 0.0f);
    ASSERT_TRUE(s.ReachSpeed(110.0f));
    const float start = s.f.engine.Time().GameTime();
    long lockedSteps = 0, brakingSteps = 0;
    while (s.Speed() > 0.3f && s.f.engine.Time().GameTime() - start < 15.0f) {
        s.Pedals(-1.0f);
        const long before = s.steps;
        s.Frame();
        brakingSteps += s.steps - before;
        if (s.frontLocked) lockedSteps += s.steps - before;
    }
    const float seconds = s.f.engine.Time().GameTime() - start;
    std::printf("[feel] %-8s braking: stopped in %.2f s, fronts locked in %ld of %ld steps\n",
                Car().displayName.c_str(), seconds, lockedSteps, brakingSteps);
    EXPECT_GT(seconds, 3.0f);
    EXPECT_LT(seconds, 5.0f);
    EXPECT_LT(lockedSteps, brakingSteps / 4) << "the front wheels slid most of the way";
}

// Pulling the handbrake at 60 km/h in a turn swings the tail out: the rear tyres slide at more
// than 15 degrees, and they smoke while they do.
TEST_P(DrivingFeel, TheHandbrakeInATurnSwingsTheRearOut) {
    FeelScene s(Car(), 0.0f);
    ASSERT_TRUE(s.ReachSpeed(60.0f));
    for (int frame = 0; frame < 40; ++frame) {  // into the turn
        s.right->pressed = true;
        s.Pedals(s.HoldPedal(60.0f));
        s.Frame();
    }
    const long smokeBefore = s.smokySteps;
    float worst = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        s.right->pressed = true;
        s.Pedals(0.0f, 1.0f);
        s.Frame();
        worst = std::max(worst, s.RearSlipAngle());
    }
    std::printf("[feel] %-8s handbrake: rear slip angle %.1f deg, smoke in %ld steps\n", Car().displayName.c_str(),
                worst, s.smokySteps - smokeBefore);
    EXPECT_GT(worst, 15.0f);
    EXPECT_GT(s.smokySteps - smokeBefore, 0);
}

// Ordinary driving does not smoke: a full-throttle run from 30 km/h, a steady cruise and a
// steady bend.
TEST_P(DrivingFeel, TyresSmokeOnlyWhenTheyReallySlide) {
    FeelScene s(Car(), 0.0f);
    ASSERT_TRUE(s.ReachSpeed(30.0f));
    for (int frame = 0; frame < 60 * 4; ++frame) {
        s.Pedals(1.0f);
        s.Frame();
    }
    const long accelerating = s.smokySteps;
    for (int frame = 0; frame < 60 * 2; ++frame) {
        s.Pedals(s.HoldPedal(90.0f));
        s.Frame();
    }
    const long cruising = s.smokySteps - accelerating;
    // A bend at 70 km/h on a third of the lock.
    const long beforeBend = s.smokySteps;
    for (int frame = 0; frame < 60 * 3; ++frame) {
        s.f.engine.Input().SetAxis("Horizontal", InputSource::Script, std::min(0.33f, frame / 30.0f));
        s.Pedals(s.HoldPedal(70.0f));
        s.Frame();
    }
    const long bending = s.smokySteps - beforeBend;
    std::printf("[feel] %-8s smoke: accelerating %ld, cruising %ld, bending %ld steps of %ld\n",
                Car().displayName.c_str(), accelerating, cruising, bending, s.steps);
    EXPECT_EQ(accelerating, 0);
    EXPECT_EQ(cruising, 0);
    EXPECT_EQ(bending, 0);
}

std::string CarName(const ::testing::TestParamInfo<int>& info) {
    return ShippedCars().size() > static_cast<std::size_t>(info.param)
               ? ShippedCars()[static_cast<std::size_t>(info.param)].displayName
               : "Car" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(ShippedCars, DrivingFeel, ::testing::Range(0, 6), CarName);

TEST(DrivingFeelCars, TheShippedCarListHasTheSixCars) { EXPECT_EQ(ShippedCars().size(), 6u); }

}  // namespace
}  // namespace racer::test
