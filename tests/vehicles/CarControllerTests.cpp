// The player's car: steering limit, drive and brakes, speed cap, traction control, gears and
// revs, tyre effects, the circuit and opponent contacts, and the user control that feeds it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/ContactReport.h"
#include "platform/effects/WheelEffectsPool.h"
#include "tests/vehicles/CarTestScene.h"

namespace racer::test {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

struct CarTest : ::testing::Test {
    EngineFixture f;
    std::unique_ptr<Scene> owned = f.NewScene();
    Scene& scene = *owned;
    TestCar car;

    void SetUp() override {
        AddGround(scene);
        car = AddCar(scene);
    }
    /// Starts the scene and lets the car settle on its springs (controls still off).
    void Start(float settleSeconds = 1.0f) {
        f.Activate(std::move(owned));
        RunSeconds(f, settleSeconds);
    }
    /// Calls Move with the body held at `velocity` before each call, so `speed` and the steering
    /// limit (each computed from the previous step) reach their steady values without physics.
    void MoveAt(const Vec3& velocity, float steer, float accel, float foot, float hand, int times = 3) {
        for (int i = 0; i < times; ++i) {
            car.body->SetVelocity(velocity);
            car.controller->Move(steer, accel, foot, hand);
        }
    }
    Vec3 Ahead(float metresPerSecond) const { return car.object->Forward() * metresPerSecond; }
    void Touch(const char* tag) {
        SceneObject& other = scene.CreateObject(std::string("Other") + tag);
        other.SetTag(tag);
        ContactReport c;
        c.otherObject = &other;
        car.object->SendTriggerBegin(c);
    }
    void Leave(const char* tag) {
        SceneObject& other = scene.CreateObject(std::string("Other") + tag);
        other.SetTag(tag);
        ContactReport c;
        c.otherObject = &other;
        car.object->SendTriggerEnd(c);
    }
};

TEST_F(CarTest, SetUpKeepsEditorValuesAndArmsTheHandbrake) {
    car.controller->m_TractionControl = 0.25f;
    car.body->drag = 0.07f;
    Start(0.1f);
    const CarController& c = *car.controller;
    EXPECT_EQ(c.m_Body, car.body);
    EXPECT_FLOAT_EQ(c.OriginalDrag(), 0.07f);
    EXPECT_FLOAT_EQ(c.InitialSteerAngle(), 25.0f);
    EXPECT_EQ(c.m_MaxHandbrakeTorque, kFloatMax);
    EXPECT_FLOAT_EQ(c.CurrentTorque(), 2500.0f - 0.25f * 2500.0f);
    EXPECT_EQ(car.body->CenterOfMass(), Vec3(0.0f, 0.1f, 0.0f));
    EXPECT_FALSE(c.controlsEnabled);
}

// The limit comes from the previous step's speed: 25 or below keeps the editor value, above it
// (top / speed + 20) / 1.75, and Move narrows it by a degree per 25 units of speed.
TEST_F(CarTest, SteeringLimitShrinksWithSpeedInTheCarsUnits) {
    Start();
    struct Case {
        SpeedType unit;
        float speed;       // in the unit
        float steerInput;
        float expectedAngle;
    } cases[] = {
        {SpeedType::MPH, 0.0f, 1.0f, 25.0f},
        {SpeedType::MPH, 25.0f, 1.0f, 25.0f - 1.0f},
        {SpeedType::MPH, 100.0f, 1.0f, (200.0f / 100.0f + 20.0f) / 1.75f - 4.0f},  // about 8.57
        {SpeedType::MPH, 100.0f, -0.5f, -0.5f * ((200.0f / 100.0f + 20.0f) / 1.75f - 4.0f)},
        {SpeedType::KPH, 150.0f, 1.0f, (200.0f / 150.0f + 20.0f) / 1.75f - 6.0f},
        {SpeedType::KPH, 20.0f, 3.0f, 25.0f - 0.8f},  // steering input clamped to 1
    };
    for (const Case& c : cases) {
        car.controller->m_SpeedType = c.unit;
        const float factor = c.unit == SpeedType::MPH ? CarController::kMphPerMetrePerSecond
                                                      : CarController::kKphPerMetrePerSecond;
        MoveAt(Ahead(c.speed / factor), c.steerInput, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(car.controller->CurrentSteerAngle(), c.expectedAngle, 1e-3f) << "speed " << c.speed;
        EXPECT_FLOAT_EQ(car.wheels[0]->steerAngle, car.controller->CurrentSteerAngle());
        EXPECT_FLOAT_EQ(car.wheels[1]->steerAngle, car.controller->CurrentSteerAngle());
        EXPECT_EQ(car.wheels[2]->steerAngle, 0.0f);
        EXPECT_EQ(car.wheels[3]->steerAngle, 0.0f);
    }
}

TEST_F(CarTest, CapSpeedHoldsTheTopSpeedInBothUnitsAndKeepsTheDirection) {
    Start();
    const Vec3 direction = glm::normalize(Vec3(0.3f, 0.0f, 1.0f));
    struct Case {
        SpeedType unit;
        float factor;
    } cases[] = {{SpeedType::MPH, 2.2369363f}, {SpeedType::KPH, 3.6f}};
    for (const Case& c : cases) {
        car.controller->m_SpeedType = c.unit;
        car.controller->m_Topspeed = 200.0f;
        car.body->SetVelocity(direction * 100.0f);
        car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
        const Vec3 v = car.body->Velocity();
        EXPECT_NEAR(glm::length(v), 200.0f / c.factor, 1e-3f);
        EXPECT_NEAR(glm::dot(glm::normalize(v), direction), 1.0f, 1e-5f);
        EXPECT_NEAR(car.controller->speed, 100.0f * c.factor, 1e-2f);  // the speed before the cap

        car.body->SetVelocity(direction * 10.0f);  // under the cap: untouched
        car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(glm::length(car.body->Velocity()), 10.0f, 1e-4f);
        EXPECT_NEAR(car.controller->speed, 10.0f * c.factor, 1e-3f);
    }
    // A unit that is neither leaves speed in metres per second and caps nothing.
    car.controller->m_SpeedType = static_cast<SpeedType>(7);
    car.body->SetVelocity(direction * 150.0f);
    car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(car.controller->speed, 150.0f, 1e-3f);
    EXPECT_NEAR(glm::length(car.body->Velocity()), 150.0f, 1e-3f);
}

TEST_F(CarTest, FullThrottleInKphNeverRunsPastTheCapForLong) {
    car.controller->m_SpeedType = SpeedType::KPH;
    car.controller->m_Topspeed = 60.0f;
    car.controller->m_FullTorqueOverAllWheels = 6000.0f;
    Start();
    car.controller->controlsEnabled = true;
    SetPlayerInput(f.engine, 0.0f, 1.0f);
    float fastest = 0.0f;
    for (int i = 0; i < 400; ++i) {  // 8 s
        RunSeconds(f, kStepSeconds);
        fastest = std::max(fastest, glm::length(car.body->Velocity()));
    }
    // One physics step of acceleration may pass the cap before the next Move pulls it back.
    EXPECT_LT(fastest, 60.0f / 3.6f + 0.5f);
    EXPECT_GT(fastest, 60.0f / 3.6f - 0.5f);  // and it did get there
}

TEST_F(CarTest, DriveTypesPutTheTorqueOnTheirWheels) {
    Start();
    struct Case {
        CarDriveType type;
        float expected[4];
    } cases[] = {
        {CarDriveType::FourWheelDrive, {625.0f, 625.0f, 625.0f, 625.0f}},
        {CarDriveType::FrontWheelDrive, {1250.0f, 1250.0f, 0.0f, 0.0f}},
        {CarDriveType::RearWheelDrive, {0.0f, 0.0f, 1250.0f, 1250.0f}},
    };
    for (const Case& c : cases) {
        for (PhysicsWheel* w : car.wheels) w->motorTorque = 0.0f;
        car.controller->m_CarDriveType = c.type;
        car.controller->Move(0.0f, 1.0f, 0.0f, 0.0f);  // at rest, traction control 0: full torque
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(car.wheels[i]->motorTorque, c.expected[i]) << "wheel " << i;
            EXPECT_EQ(car.wheels[i]->brakeTorque, 0.0f) << "wheel " << i;
        }
        EXPECT_FLOAT_EQ(car.controller->AccelInput, 1.0f);
        EXPECT_FLOAT_EQ(car.controller->BrakeInput, 0.0f);
    }
}

TEST_F(CarTest, FootBrakeActsOnTheFrontWheelsAndReversesOnlyWhenMovingBackwards) {
    Start();
    CarController& c = *car.controller;
    // Driving forwards: the front wheels brake, the rear brakes are released by the handbrake step.
    MoveAt(Ahead(10.0f), 0.0f, -1.0f, -1.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(car.wheels[0]->brakeTorque, 3000.0f);
    EXPECT_FLOAT_EQ(car.wheels[1]->brakeTorque, 3000.0f);
    EXPECT_EQ(car.wheels[2]->brakeTorque, 0.0f);
    EXPECT_EQ(car.wheels[3]->brakeTorque, 0.0f);
    EXPECT_EQ(car.wheels[0]->motorTorque, 0.0f);
    EXPECT_FLOAT_EQ(c.BrakeInput, 1.0f);
    EXPECT_FLOAT_EQ(c.AccelInput, 0.0f);

    // At rest a brake input brakes too (a zero velocity counts as straight ahead).
    MoveAt(Vec3(0.0f), 0.0f, -0.5f, -0.5f, 0.0f, 1);
    EXPECT_FLOAT_EQ(car.wheels[0]->brakeTorque, 1500.0f);
    EXPECT_EQ(car.wheels[0]->motorTorque, 0.0f);

    // Moving more than 50 degrees off the heading: every wheel drives backwards, no brake.
    const Vec3 sideways = glm::normalize(car.object->Forward() * std::cos(glm::radians(55.0f)) +
                                         car.object->Right() * std::sin(glm::radians(55.0f)));
    struct Case { Vec3 velocity; } moving[] = {{-Ahead(3.0f)}, {sideways * 3.0f}};
    for (const Case& m : moving) {
        MoveAt(m.velocity, 0.0f, -1.0f, -1.0f, 0.0f, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(car.wheels[i]->motorTorque, -500.0f) << "wheel " << i;
            EXPECT_EQ(car.wheels[i]->brakeTorque, 0.0f) << "wheel " << i;
        }
    }
}

// Backing up turns all four wheels backwards; once the car drives forwards again, a two-wheel
// drive car's undriven pair must let go, or it holds the car back for the rest of the race.
TEST_F(CarTest, AfterBackingUpTheUndrivenWheelsLetGo) {
    Start();
    struct Case {
        CarDriveType type;
        int driven;  // first of the two driven wheels
    } cases[] = {{CarDriveType::FrontWheelDrive, 0}, {CarDriveType::RearWheelDrive, 2}};
    for (const Case& c : cases) {
        car.controller->m_CarDriveType = c.type;
        MoveAt(-Ahead(3.0f), 0.0f, -1.0f, -1.0f, 0.0f, 1);
        for (PhysicsWheel* w : car.wheels) ASSERT_FLOAT_EQ(w->motorTorque, -500.0f);
        MoveAt(Ahead(3.0f), 0.0f, 1.0f, 0.0f, 0.0f, 1);
        for (int i = 0; i < 4; ++i) {
            const bool driven = i == c.driven || i == c.driven + 1;
            if (driven) EXPECT_GT(car.wheels[i]->motorTorque, 0.0f) << "wheel " << i;
            else EXPECT_EQ(car.wheels[i]->motorTorque, 0.0f) << "wheel " << i;
        }
    }
}

TEST_F(CarTest, AnyHandbrakeLocksTheRearWheelsWithTheLargestFloat) {
    Start();
    struct Case { float input; float rear; } cases[] = {
        {0.0f, 0.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f * kFloatMax}, {1.0f, kFloatMax}, {7.0f, kFloatMax},
    };
    for (const Case& c : cases) {
        car.controller->Move(0.0f, 0.0f, 0.0f, c.input);
        EXPECT_EQ(car.wheels[2]->brakeTorque, c.rear) << "handbrake " << c.input;
        EXPECT_EQ(car.wheels[3]->brakeTorque, c.rear) << "handbrake " << c.input;
        EXPECT_EQ(car.wheels[0]->brakeTorque, 0.0f) << "handbrake " << c.input;
    }
}

TEST_F(CarTest, HandbrakeAtSpeedStopsTheRearWheelsAndSlowsTheCar) {
    Start();
    car.controller->controlsEnabled = true;
    SetPlayerInput(f.engine, 0.0f, 1.0f);
    RunSeconds(f, 4.0f);
    ASSERT_GT(car.ForwardSpeed(), 8.0f);
    const float released = car.ForwardSpeed();
    SetPlayerInput(f.engine, 0.0f, 0.0f, 1.0f);
    RunSeconds(f, 0.2f);
    EXPECT_NEAR(car.wheels[2]->Rpm(), 0.0f, 1.0f);
    EXPECT_NEAR(car.wheels[3]->Rpm(), 0.0f, 1.0f);
    EXPECT_GT(std::fabs(car.wheels[0]->Rpm()), 10.0f);  // the fronts keep rolling
    RunSeconds(f, 1.8f);
    const Vec3 p = car.object->Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Sliding rear tyres take well over 1.5 m/s² off the car; rolling ones would lose about 1.
    EXPECT_LT(car.ForwardSpeed(), released - 3.0f);
}

TEST_F(CarTest, TractionControlWindsTheTorqueDownWhileSlippingAndBackUpToFull) {
    car.controller->m_TractionControl = 1.0f;  // the torque starts at 0
    car.controller->m_FullTorqueOverAllWheels = 1000.0f;
    Start();
    CarController& c = *car.controller;
    ASSERT_EQ(c.CurrentTorque(), 0.0f);
    // At rest no wheel slips: +10 per driven wheel per Move, capped at the full torque.
    struct Case { CarDriveType type; float perMove; } cases[] = {
        {CarDriveType::FourWheelDrive, 40.0f}, {CarDriveType::FrontWheelDrive, 20.0f}, {CarDriveType::RearWheelDrive, 20.0f},
    };
    for (const Case& k : cases) {
        c.m_CarDriveType = k.type;
        const float before = c.CurrentTorque();
        MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
        EXPECT_FLOAT_EQ(c.CurrentTorque(), before + k.perMove);
    }
    c.m_CarDriveType = CarDriveType::FourWheelDrive;
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 100);
    EXPECT_FLOAT_EQ(c.CurrentTorque(), 1000.0f);

    // Every wheel counts as slipping (slip at rest >= limit -1): down by 10 per wheel while not
    // below zero and up again once below, so it winds down to about 0 and stays there.
    c.m_SlipLimit = -1.0f;
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 10);
    EXPECT_FLOAT_EQ(c.CurrentTorque(), 1000.0f - 10.0f * 40.0f);
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 40);
    EXPECT_GE(c.CurrentTorque(), -10.0f);
    EXPECT_LT(c.CurrentTorque(), 10.0f);
    // The reduced torque is what the wheels get.
    MoveAt(Vec3(0.0f), 0.0f, 1.0f, 0.0f, 0.0f, 1);
    EXPECT_LT(std::fabs(car.wheels[0]->motorTorque), 10.0f);
}

TEST_F(CarTest, GearsChangeOneAtATimeAndRevsFollowTheGearBand) {
    car.controller->m_SpeedType = SpeedType::MPH;
    car.controller->m_Topspeed = 100.0f;
    Start();
    CarController& c = *car.controller;
    const Vec3 halfSpeed = Ahead(50.0f / CarController::kMphPerMetrePerSecond);  // ratio 0.5
    const int expectedUp[] = {1, 2, 2, 2};
    for (int gear : expectedUp) {
        MoveAt(halfSpeed, 0.0f, 0.5f, 0.0f, 0.0f, 1);
        EXPECT_EQ(c.GearNum(), gear);
    }
    MoveAt(halfSpeed, 0.0f, 0.5f, 0.0f, 0.0f, 300);
    // Gear 2 of 5 spans ratios 0.4..0.6, so 0.5 sits half way; low end 1 - (1 - 0.4)², high end 1.
    EXPECT_NEAR(c.GearFactor(), 0.5f, 1e-3f);
    EXPECT_NEAR(c.Revs, CarController::ULerp(0.64f, 1.0f, 0.5f), 1e-3f);
    EXPECT_NEAR(c.CurrentSpeed(), 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c.MaxSpeed(), 100.0f);

    const int expectedDown[] = {1, 0, 0};
    for (int gear : expectedDown) {
        MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
        EXPECT_EQ(c.GearNum(), gear);
    }
    // With a zero cap and the car at rest there is no ratio at all: nothing turns into NaN.
    c.m_Topspeed = 0.0f;
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 5);
    EXPECT_TRUE(std::isfinite(c.Revs));
    EXPECT_EQ(c.GearNum(), 0);
}

TEST_F(CarTest, RevsAndGearsUseMilesPerHourWhateverTheUnit) {
    car.controller->m_SpeedType = SpeedType::KPH;
    car.controller->m_Topspeed = 100.0f;  // km/h, but the gear ratio reads miles per hour
    Start();
    // 50 km/h is 31 mph: ratio 0.31 against a cap of "100", so gear 1, not gear 2.
    MoveAt(Ahead(50.0f / 3.6f), 0.0f, 0.5f, 0.0f, 0.0f, 5);
    EXPECT_EQ(car.controller->GearNum(), 1);
}

TEST_F(CarTest, SteerHelperTurnsTheVelocityWithTheHeading) {
    Start();  // settled: all four wheels on the ground
    CarController& c = *car.controller;
    c.m_SteerHelper = 0.5f;
    struct Case { float turn; float expectedVelocityTurn; } cases[] = {
        {6.0f, 3.0f},    // half of the heading change
        {-4.0f, -2.0f},
        {12.0f, 0.0f},   // 10 degrees or more: skipped
    };
    float heading = 0.0f;
    for (const Case& k : cases) {
        // One Move at the current heading so the controller remembers it.
        car.object->SetRotation(QuatFromYaw(heading));
        MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
        heading += k.turn;
        car.object->SetRotation(QuatFromYaw(heading));
        const Vec3 before = Vec3(0.0f, 0.0f, 10.0f);
        car.body->SetVelocity(before);
        c.Move(0.0f, 0.0f, 0.0f, 0.0f);
        const Vec3 after = car.body->Velocity();
        const float turned = glm::degrees(std::atan2(after.x, after.z));
        EXPECT_NEAR(turned, k.expectedVelocityTurn, 1e-3f) << "turn " << k.turn;
    }
}

TEST_F(CarTest, SteerHelperLeavesAnAirborneCarAlone) {
    Start();
    car.controller->m_SteerHelper = 1.0f;
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
    // Lift the car well above the ground and let the wheels find nothing under them.
    car.object->SetPosition(Vec3(0.0f, 20.0f, 0.0f));
    RunSeconds(f, kStepSeconds);
    car.object->SetRotation(QuatFromYaw(5.0f));
    car.body->SetVelocity(Vec3(0.0f, 0.0f, 10.0f));
    car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
    const Vec3 v = car.body->Velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
}

TEST_F(CarTest, SlippingWheelsSmokeButOnlyOneSkidSoundPlays) {
    Start();
    CarController& c = *car.controller;
    WheelEffectsPool* pool = scene.FindSystem<WheelEffectsPool>();
    ASSERT_NE(pool, nullptr);
    const auto emitted = pool->SmokeEmitted();
    c.m_SlipLimit = -1.0f;  // every wheel's slip counts as skidding
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
    EXPECT_EQ(pool->SmokeEmitted(), emitted + 4);
    int playing = 0;
    for (WheelEffects* e : car.effects) playing += e->PlayingAudio() ? 1 : 0;
    EXPECT_EQ(playing, 1);
    EXPECT_TRUE(car.effects[0]->PlayingAudio());
    for (WheelEffects* e : car.effects) EXPECT_TRUE(e->SkidTrailRunning());
    // The emitter goes to the contact point, on the ground under the wheel.
    EXPECT_NEAR(car.effects[2]->EmitterPosition().y, 0.0f, 0.02f);

    c.m_SlipLimit = 100.0f;
    MoveAt(Vec3(0.0f), 0.0f, 0.0f, 0.0f, 0.0f, 1);
    for (WheelEffects* e : car.effects) {
        EXPECT_FALSE(e->PlayingAudio());
        EXPECT_FALSE(e->SkidTrailRunning());
    }
}

TEST_F(CarTest, WheelMeshesFollowThePhysicsWheels) {
    Start();
    car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        Vec3 p;
        Quat r;
        car.wheels[i]->GetWorldPose(p, r);
        EXPECT_NEAR(glm::length(car.meshes[i]->Position() - p), 0.0f, 1e-4f);
    }
}

TEST_F(CarTest, WheelMeshesStayPutWhileNothingDrawsAndFollowAgainAfter) {
    Start();
    f.engine.SetDraws(false);
    const Vec3 before = car.meshes[0]->LocalPosition();
    car.wheels[0]->Object().SetLocalPosition(car.wheels[0]->Object().LocalPosition() + Vec3(0.0f, 0.0f, 0.5f));
    car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(car.meshes[0]->LocalPosition(), before);
    f.engine.SetDraws(true);
    car.controller->Move(0.0f, 0.0f, 0.0f, 0.0f);
    Vec3 p;
    Quat r;
    car.wheels[0]->GetWorldPose(p, r);
    EXPECT_NEAR(glm::length(car.meshes[0]->Position() - p), 0.0f, 1e-4f);
}

TEST_F(CarTest, NonFiniteInputsCountAsNone) {
    Start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    car.controller->Move(nan, nan, nan, nan);
    EXPECT_EQ(car.controller->CurrentSteerAngle(), 0.0f);
    for (PhysicsWheel* w : car.wheels) {
        EXPECT_EQ(w->motorTorque, 0.0f);
        EXPECT_EQ(w->brakeTorque, 0.0f);
    }
}

// ---- contacts ----

TEST_F(CarTest, LeavingAndReenteringTheCircuitSwitchesTheDrag) {
    car.body->drag = 0.05f;
    Start(0.1f);
    CarController& c = *car.controller;
    Touch("Circuit");  // inside already: nothing changes, nothing is logged
    EXPECT_FALSE(c.CircuitOut());
    EXPECT_FALSE(f.log.Contains("de vuelta al circuito"));

    Leave("Circuit");  // leaving one volume counts even if another still overlaps
    EXPECT_TRUE(c.CircuitOut());
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.35f);
    EXPECT_TRUE(f.log.Contains("fuera del circuito"));

    Leave("Terrain");  // other tags change nothing
    Touch("Terrain");
    EXPECT_TRUE(c.CircuitOut());

    Touch("Circuit");
    EXPECT_FALSE(c.CircuitOut());
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.05f);
    EXPECT_TRUE(f.log.Contains("de vuelta al circuito"));
}

TEST_F(CarTest, DrivingOutOfOverlappingCircuitVolumesAndIntoTheNext) {
    // Two overlapping volumes, a gap, then a third: the car starts inside the first.
    AddTriggerBox(scene, "CircuitA", "Circuit", Vec3(0.0f, 1.0f, 5.0f), Vec3(20.0f, 4.0f, 30.0f));    // z -10..20
    AddTriggerBox(scene, "CircuitB", "Circuit", Vec3(0.0f, 1.0f, 25.0f), Vec3(20.0f, 4.0f, 20.0f));   // z 15..35
    AddTriggerBox(scene, "CircuitC", "Circuit", Vec3(0.0f, 1.0f, 75.0f), Vec3(20.0f, 4.0f, 30.0f));   // z 60..90
    car.controller->m_FullTorqueOverAllWheels = 5000.0f;
    Start(0.5f);
    f.log.ClearCapture();
    car.controller->controlsEnabled = true;
    SetPlayerInput(f.engine, 0.0f, 1.0f);

    auto driveTo = [&](float z) {
        while (car.object->Position().z < z && f.engine.Time().GameTime() < 30.0f) RunSeconds(f, kStepSeconds);
        ASSERT_GE(car.object->Position().z, z);
    };
    driveTo(28.0f);  // left A, still in B
    EXPECT_TRUE(car.controller->CircuitOut());
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.35f);
    driveTo(45.0f);  // left B too
    EXPECT_TRUE(car.controller->CircuitOut());
    driveTo(70.0f);
    EXPECT_FALSE(car.controller->CircuitOut());
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.05f);
    int out = 0, back = 0;
    for (const std::string& line : f.log.Lines()) {
        out += line.find("fuera del circuito") != std::string::npos;
        back += line.find("de vuelta al circuito") != std::string::npos;
    }
    EXPECT_EQ(out, 2);  // once per volume left
    EXPECT_EQ(back, 1);
}

// Kept as the game has it: each touch runs its own second-long slowdown, so two touches within a
// second divide the top speed twice and restore it twice, and each end puts the drag back to the
// on-circuit value even when the car is off the circuit.
TEST_F(CarTest, TouchingAnOpponentSlowsTheCarForOneSecondPerTouch) {
    car.body->drag = 0.05f;
    Start(0.1f);
    CarController& c = *car.controller;
    const double t0 = f.engine.Time().GameTime();
    Touch("Enemy");
    EXPECT_NEAR(c.m_Topspeed, 200.0f / 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.35f);
    while (f.engine.Time().GameTime() < t0 + 0.5) f.engine.RunFrame();
    Touch("Enemy");
    EXPECT_NEAR(c.m_Topspeed, 200.0f / 1.5f / 1.5f, 1e-3f);
    Leave("Circuit");
    while (f.engine.Time().GameTime() < t0 + 1.1) f.engine.RunFrame();
    EXPECT_NEAR(c.m_Topspeed, 200.0f / 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(car.body->Drag(), 0.05f);  // restored though the car is off the circuit
    EXPECT_TRUE(c.CircuitOut());
    while (f.engine.Time().GameTime() < t0 + 1.6) f.engine.RunFrame();
    EXPECT_NEAR(c.m_Topspeed, 200.0f, 1e-3f);
}

// Opponents carry only a solid body, so bumping into one must slow the car as a touch does;
// other solid contacts (barriers) do not.
TEST_F(CarTest, BumpingAnOpponentsBodySlowsTheCarAndABarrierDoesNot) {
    Start(0.1f);
    auto bump = [&](const char* tag) {
        SceneObject& other = scene.CreateObject(std::string("Solid") + tag);
        other.SetTag(tag);
        ContactReport c;
        c.otherObject = &other;
        car.object->SendCollisionBegin(c);
    };
    bump("CircuitBarrier");
    EXPECT_NEAR(car.controller->m_Topspeed, 200.0f, 1e-3f);
    bump("Enemy");
    EXPECT_NEAR(car.controller->m_Topspeed, 200.0f / 1.5f, 1e-3f);
    RunSeconds(f, 1.1f);
    EXPECT_NEAR(car.controller->m_Topspeed, 200.0f, 1e-3f);
}

TEST_F(CarTest, TheSlowdownWaitsInGameTime) {
    Start(0.1f);
    Touch("Enemy");
    f.engine.MutableTime().SetTimeScale(0.0f);  // paused: the second never ends
    for (int i = 0; i < 120; ++i) f.engine.RunFrame();
    EXPECT_NEAR(car.controller->m_Topspeed, 200.0f / 1.5f, 1e-3f);
    f.engine.MutableTime().SetTimeScale(1.0f);
    RunSeconds(f, 1.1f);
    EXPECT_NEAR(car.controller->m_Topspeed, 200.0f, 1e-3f);
}

// ---- user control ----

TEST_F(CarTest, UserControlDrivesOnlyWhileEnabledAndShowsBrakeLightsOnNegativeVertical) {
    car.light1->SetActive(true);
    Start(0.1f);
    EXPECT_FALSE(car.light1->OwnActive());  // hidden when created
    EXPECT_FALSE(car.light2->OwnActive());
    EXPECT_EQ(car.user->m_Car, car.controller);

    // Controls off: the wheels keep the torques they last had, the lights their state.
    for (PhysicsWheel* w : car.wheels) w->motorTorque = 123.0f;
    car.light1->SetActive(true);
    SetPlayerInput(f.engine, 1.0f, -1.0f, 1.0f);
    RunSeconds(f, 0.1f);
    for (PhysicsWheel* w : car.wheels) EXPECT_FLOAT_EQ(w->motorTorque, 123.0f);
    EXPECT_TRUE(car.light1->OwnActive());
    EXPECT_FALSE(car.light2->OwnActive());
    EXPECT_EQ(car.controller->CurrentSteerAngle(), 0.0f);

    car.controller->controlsEnabled = true;
    struct Case { float h, v, hb; float accel, brake; bool lights; } cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, false},
        {0.0f, -0.5f, 0.0f, 0.0f, 0.5f, true},
        {1.0f, 0.3f, 1.0f, 0.3f, 0.0f, false},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SetPlayerInput(f.engine, c.h, c.v, c.hb);
        RunSeconds(f, kStepSeconds);
        EXPECT_FLOAT_EQ(car.controller->AccelInput, c.accel) << "v " << c.v;
        EXPECT_FLOAT_EQ(car.controller->BrakeInput, c.brake) << "v " << c.v;
        EXPECT_EQ(car.light1->OwnActive(), c.lights) << "v " << c.v;
        EXPECT_EQ(car.light2->OwnActive(), c.lights) << "v " << c.v;
        EXPECT_EQ(car.wheels[2]->brakeTorque, c.hb > 0.0f ? kFloatMax : 0.0f) << "v " << c.v;
    }
    SetPlayerInput(f.engine, 1.0f, 0.0f);
    RunSeconds(f, kStepSeconds);
    EXPECT_GT(car.controller->CurrentSteerAngle(), 0.0f);  // positive steers right
}

TEST_F(CarTest, MissingBodyOrWheelsAreLoggedAndMoveStaysSafe) {
    EngineFixture g;
    auto other = g.NewScene();
    SceneObject& bare = other->CreateObject("Bare");
    CarController& c = bare.AddComponent<CarController>();
    g.Activate(std::move(other));
    g.engine.RunFrames(2);
    EXPECT_TRUE(g.log.Contains("CarController on \"Bare\": no RigidBody on the car object"));
    EXPECT_TRUE(g.log.Contains("CarController on \"Bare\": m_Wheels[0] is not set"));
    c.Move(1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(c.CurrentSpeed(), 0.0f);
}

}  // namespace
}  // namespace racer::test
