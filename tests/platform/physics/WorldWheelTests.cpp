// The wheel model on a four-wheeled rig driving on a flat static road.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/platform/physics/PhysicsTestScenes.h"

namespace racer::test {
namespace {

constexpr float kPi = 3.14159265f;

// Members initialise in declaration order, and the world is constructed from the logger, so log
// has to stay declared above world. Each test gets a fresh fixture and so starts with an empty
// world.
struct WheelTest : ::testing::Test {
    Logger log;
    PhysicsWorld world{log};
    WheelTest() { log.SetEchoToStderr(false); }

    // Adds the road to the fixture's world as well as the car, so a test calls this once. The one
    // second of stepping lets the suspension come to rest before the test applies any torque. The
    // curve's numbers are extremum slip and value, asymptote slip and value, then a factor that
    // scales both values.
    CarRig SettledCar(FrictionCurve forward = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f}) {
        MakeRoad(world);
        CarRig car = MakeCar(world, {0.0f, 0.42f, 0.0f}, forward);
        StepFor(world, 1.0f);
        return car;
    }
    // Drives with `torque` per wheel until the car reaches `speed` m/s (or 20 s pass).
    void DriveUpTo(CarRig& car, float speed, float torque = 600.0f) {
        car.Motor(torque);
        // The step count caps the drive, and running out of steps is not reported, so a caller
        // reads the actual speed afterwards instead of assuming the one it asked for.
        for (int i = 0; i < 1000 && car.ForwardSpeed() < speed; ++i) world.Step(kStep);
        car.Motor(0.0f);
    }
};

TEST_F(WheelTest, CarSettlesOnItsSuspensionAndHoldsStill) {
    CarRig car = SettledCar();
    for (WorldWheel* w : car.wheels) {
        ASSERT_TRUE(w->IsGrounded());
        EXPECT_NEAR(w->Contact().normal.y, 1.0f, 1e-4f);
        // The four loads carry the car.
        EXPECT_NEAR(w->Contact().force, kCarMass * kG / 4.0f, kCarMass * kG * 0.05f);
        // Strictly between zero and full travel: the spring carries the load without resting at
        // either end of its range.
        EXPECT_GT(w->Compression(), 0.0f);
        EXPECT_LT(w->Compression(), w->settings.suspensionDistance);
    }
    // Sampled after settling, so the drop onto the springs does not count as creep.
    const glm::vec3 start = car.body->Position();
    StepFor(world, 5.0f);
    // At rest the tyres hold: no jitter, no creep.
    EXPECT_LT(glm::distance(glm::vec2(car.body->Position().x, car.body->Position().z), glm::vec2(start.x, start.z)), 1e-3f);
    EXPECT_LT(glm::length(car.body->Velocity()), 1e-3f);
}

TEST_F(WheelTest, BrakedCarOnASlopeDoesNotCreep) {
    MakeRoad(world, 8.0f);  // 8 degrees, nose up along +Z
    // The spawn offset is turned by the same 8 degrees as the body, so the 0.42 is measured along
    // the car's own up axis: (0, 0.42, 0) becomes about (0, 0.416, 0.058).
    CarRig car = MakeCar(world, glm::angleAxis(glm::radians(8.0f), glm::vec3(1, 0, 0)) * glm::vec3(0, 0.42f, 0), {},
                         glm::angleAxis(glm::radians(8.0f), glm::vec3(1, 0, 0)));
    // The brake goes on before the settling second, so the wheels are held from the first step and
    // the car gathers no speed to lose later.
    car.Brake(3000.0f);
    StepFor(world, 1.0f);
    const glm::vec3 start = car.body->Position();
    StepFor(world, 5.0f);
    // A full 3D distance, so sinking into the springs counts against the 5 mm as well as sliding
    // down the slope.
    EXPECT_LT(glm::distance(car.body->Position(), start), 5e-3f);
}

TEST_F(WheelTest, MotorTorqueAcceleratesStraightAhead) {
    CarRig car = SettledCar();
    car.Motor(400.0f);
    StepFor(world, 3.0f);
    EXPECT_GT(car.body->Position().z, 5.0f);
    EXPECT_GT(car.ForwardSpeed(), 5.0f);
    EXPECT_NEAR(car.body->Position().x, 0.0f, 0.05f);  // not moving left/right
    for (WorldWheel* w : car.wheels) EXPECT_GT(w->Rpm(), 0.0f);
}

TEST_F(WheelTest, RpmMatchesRoadSpeedWhenRolling) {
    CarRig car = SettledCar();
    DriveUpTo(car, 15.0f);
    // A driven wheel turns slightly faster than the road passes. One second without torque lets
    // that slip fade before spin and speed are compared.
    StepFor(world, 1.0f);  // coast
    const float v = car.ForwardSpeed();
    // Speed over circumference gives turns per second, and 60 makes it per minute. With a radius
    // of 0.3 m, for example, 15 m/s would be 15 / 1.885 * 60, about 477 rpm.
    const float expected = v / (2.0f * kPi * kWheelRadius) * 60.0f;
    for (WorldWheel* w : car.wheels) {
        EXPECT_NEAR(w->Rpm(), expected, expected * 0.01f);
        EXPECT_LT(std::fabs(w->Contact().forwardSlip), 0.02f);
        EXPECT_LT(std::fabs(w->Contact().sidewaysSlip), 0.02f);
    }
}

// Stopping distance against the friction bound v² / (2 mu g): never shorter than the peak
// allows; a brake near the grip limit is close to it, a locking brake slides at the asymptote.
TEST_F(WheelTest, BrakingDistanceRespectsTheFrictionCurve) {
    const FrictionCurve curve{0.4f, 1.0f, 0.8f, 0.6f, 1.0f};
    struct Case { const char* name; float torque; float maxFactor; };
    // Peak friction times a quarter of the weight is the most one tyre can push, and the radius
    // turns that force into a torque. The factor 0.9 keeps the brake just below what would lock
    // the wheel.
    const float nearPeak = curve.Peak() * kCarMass * kG / 4.0f * kWheelRadius * 0.9f;
    // A sliding tyre has only the asymptote's grip, so its distance grows by peak over asymptote.
    // With a peak of 1.0 that is 1 / 0.6 * 1.1, about 1.83 times the bound, including a 10%
    // margin.
    const float lockedFactor = curve.Peak() / curve.asymptoteValue * 1.1f;
    for (Case c : {Case{"near peak", nearPeak, 1.6f}, Case{"locked", 1.0e6f, lockedFactor}}) {
        // Each case brakes in its own world. DriveUpTo steps the fixture's world, so its loop is
        // repeated here for the local one.
        PhysicsWorld w(log);
        MakeRoad(w);
        CarRig car = MakeCar(w, {0.0f, 0.42f, 0.0f}, curve);
        StepFor(w, 1.0f);
        car.Motor(600.0f);
        for (int i = 0; i < 1000 && car.ForwardSpeed() < 20.0f; ++i) w.Step(kStep);
        car.Motor(0.0f);
        const float v = car.ForwardSpeed();
        const float z0 = car.body->Position().z;
        car.Brake(c.torque);
        int steps = 0;
        // The step limit ends the loop if the car fails to stop; the distance check below then
        // judges how far it got.
        while (car.ForwardSpeed() > 0.01f && steps < 2000) {
            w.Step(kStep);
            ++steps;
        }
        const float distance = car.body->Position().z - z0;
        // From 20 m/s with a peak of 1.0 and g near 9.81 this is 400 / 19.62, about 20.4 m. The
        // near-peak case may then take up to about 32.6 m and the locked one about 37.4 m.
        const float bound = v * v / (2.0f * curve.Peak() * kG);
        EXPECT_GE(distance, bound * 0.98f) << c.name;  // 2%: the step's own discretisation
        EXPECT_LT(distance, bound * c.maxFactor) << c.name;
        // Just the locking torque promises a spin of exactly zero, so the near-peak case is left
        // out of this check.
        if (c.torque > 1e5f) {
            for (WorldWheel* wh : car.wheels) EXPECT_EQ(wh->Rpm(), 0.0f) << c.name;
        }
        StepFor(w, 1.0f);
        EXPECT_LT(std::fabs(car.ForwardSpeed()), 0.01f) << c.name;  // a brake never drives it back
    }
}

TEST_F(WheelTest, PositiveSteerTurnsRight) {
    CarRig car = SettledCar();
    car.Steer(15.0f);
    car.Motor(200.0f);
    StepFor(world, 4.0f);
    EXPECT_GT(car.body->Position().x, 1.0f);  // heading +Z, it bends towards +X
    const glm::vec3 heading = car.body->Rotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(heading.x, 0.1f);
    EXPECT_FLOAT_EQ(car.wheels[0]->SteerAngle(), 15.0f);
    // The wheel's pose carries the steer: its forward points right of the body's.
    const glm::vec3 wheelForward = car.wheels[0]->WorldRotation() * glm::vec3(0, 0, 1);
    // The sign of the cross product's Y tells the side: heading +Z crossed with a wheel pointing
    // to +X gives +Y, so a positive value means the wheel points to the right.
    EXPECT_GT(glm::dot(glm::cross(heading, wheelForward), glm::vec3(0, 1, 0)), 0.0f);
}

TEST_F(WheelTest, AnyTorqueStaysFinite) {
    constexpr float big = std::numeric_limits<float>::max();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float motor, brake; };
    // The cases cover the largest finite torque in both directions, motor against brake, infinity,
    // a negative brake and NaN. Position, spin and slip must stay finite for each of them.
    for (Case c : {Case{big, 0}, Case{-big, 0}, Case{0, big}, Case{big, big}, Case{inf, 0}, Case{0, -big},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        PhysicsWorld w(log);
        MakeRoad(w);
        CarRig car = MakeCar(w);
        StepFor(w, 0.5f);
        car.Motor(c.motor);
        car.Brake(c.brake);
        StepFor(w, 2.0f);
        const glm::vec3 p = car.body->Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.motor << " " << c.brake;
        for (WorldWheel* wh : car.wheels) {
            EXPECT_TRUE(std::isfinite(wh->Rpm()));
            EXPECT_LE(std::fabs(wh->AngularVelocity()), WorldWheel::kMaxSpin);
            EXPECT_TRUE(std::isfinite(wh->Contact().forwardSlip));
        }
        // True for two cases, brake alone and brake against an equally huge motor torque, so the
        // brake has to win that contest.
        if (c.brake == big) {
            for (WorldWheel* wh : car.wheels) EXPECT_EQ(wh->Rpm(), 0.0f);  // locked
            EXPECT_LT(std::fabs(car.ForwardSpeed()), 0.05f);
        }
    }
}

// A curve without grip (peak 0) gives no force and a finite slip for the game to read.
TEST_F(WheelTest, ACurveWithoutGripReportsAFiniteSlip) {
    CarRig car = SettledCar({0.4f, 0.0f, 0.8f, 0.0f, 1.0f});
    // Sets the body moving at 10 m/s while the wheels have been standing still, so there is a
    // large slip to report although the curve yields no force.
    car.body->SetVelocity({0, 0, 10});
    StepFor(world, 0.2f);
    for (WorldWheel* w : car.wheels) {
        ASSERT_TRUE(w->IsGrounded());
        EXPECT_TRUE(std::isfinite(w->Contact().forwardSlip));
        EXPECT_TRUE(std::isfinite(w->Contact().sidewaysSlip));
    }
}

TEST_F(WheelTest, AirborneWheelReportsNoContactAndKeepsSpinning) {
    BodySettings b;
    b.mass = 500;
    // Without gravity or a road the body stays at height 50, which lets the mount height be
    // compared exactly further down.
    b.useGravity = false;
    b.position = {0, 50, 0};
    WorldBody* body = world.CreateBody(b);
    WheelSettings ws;
    WorldWheel* w = world.CreateWheel(*body, ws);
    w->motorTorque = 50.0f;
    StepFor(world, 0.5f);
    EXPECT_FALSE(w->IsGrounded());
    EXPECT_EQ(w->Contact().normal, glm::vec3(0.0f));
    EXPECT_GT(w->Rpm(), 0.0f);
    // Hanging at full extension below the mount.
    EXPECT_NEAR(w->WorldPosition().y, 50.0f - ws.suspensionDistance, 1e-4f);
    w->motorTorque = 0.0f;
    w->brakeTorque = 1e4f;
    // A single step must bring the spin to exactly zero, so the brake may not overshoot into
    // reverse.
    world.Step(kStep);
    EXPECT_EQ(w->Rpm(), 0.0f);
}

// Same inputs, same results, bit for bit.
TEST_F(WheelTest, TwoRunsAreBitIdentical) {
    // Builds everything anew on each call, so the two runs share nothing but the logger. The
    // inputs depend on the step index alone.
    auto run = [this](std::vector<float>& out) {
        PhysicsWorld w(log);
        MakeRoad(w);
        CarRig a = MakeCar(w, {0, 0.42f, 0});
        CarRig b = MakeCar(w, {3, 0.42f, 6});
        for (int i = 0; i < 300; ++i) {
            a.Motor(i < 150 ? 500.0f : 0.0f);
            a.Steer(std::sin(i * 0.05f) * 20.0f);
            b.Motor(300.0f);
            // From step 201 on, car b brakes while its motor torque is still applied, so the
            // comparison also covers both torques acting together.
            b.Brake(i > 200 ? 2000.0f : 0.0f);
            w.Step(kStep);
        }
        for (CarRig* c : {&a, &b}) {
            const glm::vec3 p = c->body->Position();
            const glm::quat q = c->body->Rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, c->wheels[0]->Rpm()});
        }
    };
    std::vector<float> first, second;
    run(first);
    run(second);
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ here, while two
    // NaNs with the same bits would match.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(FrictionCurve, RisesToTheExtremumFallsToTheAsymptoteThenStaysFlat) {
    const FrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 2.0f};
    struct Case { float slip, value; };
    // The last factor of 2 doubles both values, so the curve peaks at 2.0 and flattens at 1.0.
    // Slip 0.6 lies halfway between 0.4 and 0.8 and gives 1.5. The sign of the slip is dropped, so
    // -0.4 gives the same as 0.4.
    for (Case k : {Case{0.0f, 0.0f}, Case{0.2f, 1.0f}, Case{0.4f, 2.0f}, Case{-0.4f, 2.0f}, Case{0.6f, 1.5f},
                   Case{0.8f, 1.0f}, Case{5.0f, 1.0f}}) {
        EXPECT_NEAR(c.Evaluate(k.slip), k.value, 1e-5f) << k.slip;
    }
}

}  // namespace
}  // namespace racer::test
