// The run's state hash sees the least change of any moving body's pose or velocities, and
// nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/StateHash.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/EngineFixture.h"

namespace racer {
namespace {

// Checks which edits to a scene's bodies alter the hash that HashBodyStates returns. The
// constructor places two dynamic bodies without gravity and a kinematic one, activates the scene
// and runs one frame; each test then takes a base hash, edits a body and hashes again. No frame
// runs between those hashes, so a difference comes from the edit and not from a physics step.
struct TwoBodies {
    test::EngineFixture f;
    Scene* scene = nullptr;
    RigidBody* car = nullptr;
    RigidBody* other = nullptr;
    RigidBody* kinematic = nullptr;
    std::vector<RigidBody*> scratch;
    TwoBodies() {
        auto s = f.NewScene();
        SceneObject& a = s->CreateObject("Car");
        a.SetLocalPosition({1.0f, 0.5f, 3.0f});
        car = &a.AddComponent<RigidBody>();
        car->useGravity = false;
        SceneObject& b = s->CreateObject("Other");
        b.SetLocalPosition({-4.0f, 0.5f, 8.0f});
        other = &b.AddComponent<RigidBody>();
        other->useGravity = false;
        kinematic = &s->CreateObject("Lift").AddComponent<RigidBody>();
        kinematic->isKinematic = true;
        scene = &f.Activate(std::move(s));
        f.engine.RunFrame();
    }
    std::uint64_t Hash() { return HashBodyStates(*scene, scratch); }
};

// Steps to the next float towards 1e30: 1.0f gives about 1.00000012f, and 0.0f gives the smallest
// positive subnormal, about 1.4e-45f.
float Ulp(float v) { return std::nextafter(v, 1e30f); }

TEST(StateHash, SameStateSameHashAndAOneUlpChangeOfAnyMovingBodyChangesIt) {
    TwoBodies t;
    const std::uint64_t base = t.Hash();
    EXPECT_EQ(t.Hash(), base);

    SceneObject& car = t.car->Object();
    const Vec3 p = car.Position();
    car.SetPosition({Ulp(p.x), p.y, p.z});
    EXPECT_NE(t.Hash(), base) << "position";
    car.SetPosition(p);
    EXPECT_EQ(t.Hash(), base);

    const Quat r = car.Rotation();
    car.SetRotation(QuatFromYaw(0.001f));
    EXPECT_NE(t.Hash(), base) << "rotation";
    car.SetRotation(r);

    // Compared with base, so the position and rotation must already be back to their exact old
    // values.
    t.other->SetVelocity({0.0f, 0.0f, Ulp(0.0f)});
    const std::uint64_t moving = t.Hash();
    EXPECT_NE(moving, base) << "velocity";
    // The velocity stays set, so this compares with moving; against base, the velocity alone would
    // make it pass.
    t.other->SetAngularVelocity({Ulp(0.0f), 0.0f, 0.0f});
    EXPECT_NE(t.Hash(), moving) << "angular velocity";
}

TEST(StateHash, KinematicAndHiddenBodiesAreLeftOut) {
    TwoBodies t;
    const std::uint64_t base = t.Hash();
    t.kinematic->Object().SetPosition({0.0f, 5.0f, 0.0f});
    EXPECT_EQ(t.Hash(), base);
    // This body counted towards base, so leaving it out has to change the hash.
    t.other->Object().SetActive(false);
    EXPECT_NE(t.Hash(), base);
}

}  // namespace
}  // namespace racer
