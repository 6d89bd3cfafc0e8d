// The physics components in a tiny scene run by the engine's frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {
namespace {

// Writes every contact hook it gets as "<hook> <other tag>".
struct ContactRecorder final : Component {
    std::vector<std::string> seen;
    void OnTriggerBegin(const ContactReport& c) override { seen.push_back("trigger begin " + std::string(c.OtherTag())); }
    void OnTriggerPersist(const ContactReport& c) override { persists += c.OtherTag() == "Circuit"; }
    void OnTriggerEnd(const ContactReport& c) override { seen.push_back("trigger end " + std::string(c.OtherTag())); }
    void OnCollisionBegin(const ContactReport& c) override { seen.push_back("collision begin " + std::string(c.OtherTag())); }
    void OnCollisionEnd(const ContactReport& c) override { seen.push_back("collision end " + std::string(c.OtherTag())); }
    int persists = 0;
};

struct BindingTest : ::testing::Test {
    EngineFixture f;
    std::unique_ptr<Scene> scene = f.NewScene();

    SceneObject& Ground() {
        SceneObject& g = scene->CreateObject("Ground");
        g.SetTag("Terrain");
        g.SetLocalPosition({0, -0.5f, 0});
        g.AddComponent<BoxCollider>().size = {100, 1, 400};
        return g;
    }
    SceneObject& Volume(const char* tag, Vec3 at, Vec3 size) {
        SceneObject& v = scene->CreateObject(tag);
        v.SetTag(tag);
        v.SetLocalPosition(at);
        auto& box = v.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return v;
    }
    // A car object tagged "Player": body on the root, the chassis box on a child, four wheels.
    SceneObject& Car(Vec3 at) {
        SceneObject& car = scene->CreateObject("Car");
        car.SetTag("Player");
        car.SetLocalPosition(at);
        auto& rb = car.AddComponent<RigidBody>();
        rb.mass = 1200.0f;
        SceneObject& chassis = car.CreateChild("Chassis");
        chassis.SetLocalPosition({0, 0.5f, 0});
        chassis.AddComponent<BoxCollider>().size = {1.8f, 0.6f, 4.0f};
        const Vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = car.CreateChild("Wheel" + std::to_string(i));
            w.SetLocalPosition(mounts[i]);
            w.AddComponent<PhysicsWheel>().radius = 0.35f;
        }
        car.AddComponent<ContactRecorder>();
        return car;
    }
    std::vector<PhysicsWheel*> WheelsOf(SceneObject& car) {
        std::vector<PhysicsWheel*> out;
        car.GetComponentsInChildren(out);
        return out;
    }
};

TEST_F(BindingTest, CarDrivesThroughTriggerVolumesAndBothSidesHearIt) {
    Ground();
    SceneObject& circuit = Volume("Circuit", {0, 1, 0}, {20, 4, 300});
    SceneObject& start = Volume("StartTrigger", {0, 1, 20}, {20, 4, 2});
    auto& startRecorder = start.AddComponent<ContactRecorder>();
    SceneObject& car = Car({0, 0.42f, 0});
    Scene& s = f.Activate(std::move(scene));
    (void)circuit;
    auto* recorder = car.GetComponent<ContactRecorder>();
    f.engine.RunFor(1.0f);
    for (PhysicsWheel* w : WheelsOf(car)) {
        EXPECT_TRUE(w->IsGrounded());
        w->motorTorque = 500.0f;
    }
    f.engine.RunFor(6.0f);
    EXPECT_GT(car.Position().z, 25.0f);  // the object follows its body
    EXPECT_GT(WheelsOf(car)[0]->Rpm(), 0.0f);
    const std::vector<std::string> expected = {"trigger begin Circuit", "trigger begin StartTrigger",
                                               "trigger end StartTrigger"};
    EXPECT_EQ(recorder->seen, expected);
    EXPECT_GT(recorder->persists, 10);
    // The volume's own components hear the car's chassis (its object's tag is the child's).
    EXPECT_EQ(startRecorder.seen.size(), 2u);
    (void)s;
}

// Hides its object at the first contact it hears.
struct HideOnContact final : Component {
    void OnTriggerBegin(const ContactReport&) override { Object().SetActive(false); }
};

// Within one step's contacts: once a hook hides the car, the rest of that step's contacts of the
// car are dropped (on both sides), as when it is hidden between steps.
TEST_F(BindingTest, AHookThatHidesTheCarDropsItsOtherContactsOfThatStep) {
    Ground();
    auto& a = Volume("VolA", {0, 1, 0}, {20, 4, 20}).AddComponent<ContactRecorder>();
    auto& b = Volume("VolB", {0, 1, 0}, {20, 4, 20}).AddComponent<ContactRecorder>();
    SceneObject& car = Car({0, 0.42f, 0});
    car.AddComponent<HideOnContact>();  // after the recorder: the first contact is still recorded
    auto* recorder = car.GetComponent<ContactRecorder>();
    f.Activate(std::move(scene));
    f.engine.RunFor(0.5f);
    EXPECT_FALSE(car.OwnActive());
    EXPECT_EQ(recorder->seen.size(), 1u);
    EXPECT_EQ(a.seen.size() + b.seen.size(), 1u) << "no begin for a pair that was dropped";
}

// Shown by a fixed-step hook while standing in a volume: its components have started by the
// time the physics of that step reports the first contact.
struct ShowsInItsStep final : Component {
    SceneObject* target = nullptr;
    void OnFixedStep() override {
        if (target && !target->OwnActive()) target->SetActive(true);
    }
};

TEST_F(BindingTest, ACarShownInAFixedStepHearsItsFirstContact) {
    Ground();
    Volume("Circuit", {0, 1, 0}, {20, 4, 20});
    SceneObject& car = Car({0, 0.42f, 0});
    car.SetActive(false);
    scene->CreateObject("Switch").AddComponent<ShowsInItsStep>().target = &car;
    auto* recorder = car.GetComponent<ContactRecorder>();
    f.Activate(std::move(scene));
    f.engine.RunFor(0.5f);
    ASSERT_TRUE(car.OwnActive());
    ASSERT_FALSE(recorder->seen.empty());
    EXPECT_EQ(recorder->seen.front(), "trigger begin Circuit");
}

TEST_F(BindingTest, TeleportingTheObjectMovesTheBody) {
    Ground();
    SceneObject& box = scene->CreateObject("Crate");
    box.SetLocalPosition({0, 5, 0});
    box.AddComponent<RigidBody>();
    box.AddComponent<BoxCollider>();
    f.Activate(std::move(scene));
    f.engine.RunFor(2.0f);
    EXPECT_NEAR(box.Position().y, 0.5f, 0.05f);  // fell and rests on the ground
    box.SetPosition({10, 3, 7});
    f.engine.RunFor(0.1f);
    EXPECT_NEAR(box.Position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(box.Position().z, 7.0f, 1e-3f);
    EXPECT_LT(box.Position().y, 3.0f);  // and it falls from there
    EXPECT_GT(box.Position().y, 2.5f);
}

TEST_F(BindingTest, DisabledCollidersAreSilentAndRaysSeeTagsThroughTheSystem) {
    Ground();
    Volume("Circuit", {0, 1, 0}, {20, 4, 300});
    SceneObject& barrier = scene->CreateObject("Barrier");
    barrier.SetTag("CircuitBarrier");
    barrier.SetLayer(4);
    barrier.SetLocalPosition({0, 0.5f, 10});
    barrier.AddComponent<BoxCollider>().size = {10, 1, 1};
    SceneObject& car = Car({0, 0.42f, 0});
    Scene& s = f.Activate(std::move(scene));
    f.engine.RunFor(0.5f);
    auto* recorder = car.GetComponent<ContactRecorder>();
    ASSERT_EQ(recorder->seen, std::vector<std::string>{"trigger begin Circuit"});

    // Blinking as the opponents do: every collider off (wheels too), then the wheels back on.
    std::vector<Collider*> all;
    car.GetComponentsInChildren(all);
    for (Collider* c : all) c->SetEnabled(false);
    for (PhysicsWheel* w : WheelsOf(car)) w->SetEnabled(true);
    recorder->seen.clear();
    f.engine.RunFor(0.5f);
    EXPECT_TRUE(recorder->seen.empty());  // no end for the volume it is still in
    EXPECT_TRUE(WheelsOf(car)[0]->IsGrounded());
    for (Collider* c : all) c->SetEnabled(true);
    f.engine.RunFor(0.1f);
    EXPECT_EQ(recorder->seen, std::vector<std::string>{"trigger begin Circuit"});

    auto& physics = s.System<PhysicsSystem>();
    SceneRaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0.5f, 3}, {0, 0, 1}, 20.0f, ~0u, hit));
    EXPECT_EQ(hit.Tag(), "CircuitBarrier");
    EXPECT_EQ(hit.object, &barrier);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    EXPECT_FALSE(physics.Raycast({0, 0.5f, 3}, {0, 0, 1}, 20.0f, ~(1u << 4), hit));
}

// At its first collision each box copies a template body and shows it, hides the next box and
// switches off the collider of the one after: contact hooks may change anything, in the middle
// of a step's events, and the rest of that step's events still arrive safely.
struct RearrangesOnCollision final : Component {
    const SceneObject* blueprint = nullptr;
    SceneObject* hide = nullptr;
    Collider* disable = nullptr;
    SceneObject* copy = nullptr;
    void OnCollisionBegin(const ContactReport&) override {
        if (copy || !blueprint) return;
        copy = &Scene().CopyTemplate(*blueprint, Object().Position() + Vec3(0, 1, 6), Quat(1, 0, 0, 0));
        copy->SetActive(true);
        if (hide) hide->SetActive(false);
        if (disable) disable->SetEnabled(false);
    }
};

TEST_F(BindingTest, ContactHooksMayCopyShowHideAndSwitchOffInTheMiddleOfAStep) {
    Ground();
    SceneObject& blueprint = scene->CreateObject("Blueprint");
    blueprint.AddComponent<RigidBody>().mass = 10.0f;
    blueprint.AddComponent<BoxCollider>().size = {1, 1, 1};
    blueprint.AddComponent<ContactRecorder>();
    blueprint.SetActive(false);  // its body never woke: the copy makes the first one
    constexpr int kBoxes = 12;
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        SceneObject& box = scene->CreateObject("Box" + std::to_string(i));
        box.SetLocalPosition({3.0f * static_cast<float>(i) - 18.0f, 1.0f, 0});  // all land in one step
        box.AddComponent<RigidBody>().mass = 10.0f;
        box.AddComponent<BoxCollider>().size = {1, 1, 1};
        box.AddComponent<RearrangesOnCollision>().blueprint = &blueprint;
        boxes.push_back(&box);
    }
    for (int i = 0; i + 2 < kBoxes; i += 3) {
        auto* hook = boxes[static_cast<std::size_t>(i)]->GetComponent<RearrangesOnCollision>();
        hook->hide = boxes[static_cast<std::size_t>(i + 1)];
        hook->disable = boxes[static_cast<std::size_t>(i + 2)]->GetComponent<BoxCollider>();
    }
    f.Activate(std::move(scene));
    f.engine.RunFor(3.0f);

    int copies = 0;
    for (SceneObject* box : boxes) {
        SceneObject* copy = box->GetComponent<RearrangesOnCollision>()->copy;
        if (!copy) continue;
        ++copies;
        EXPECT_TRUE(copy->OwnActive());
        // The copy is a body of its own: it fell and landed on the ground.
        EXPECT_LT(copy->Position().y, 1.5f) << copy->Name();
        EXPECT_EQ(copy->GetComponent<ContactRecorder>()->seen.front(), "collision begin Terrain");
    }
    EXPECT_GE(copies, kBoxes / 3);
}

TEST_F(BindingTest, WheelWithoutABodyIsOneLogLine) {
    SceneObject& lone = scene->CreateObject("Lone");
    lone.AddComponent<PhysicsWheel>();
    f.Activate(std::move(scene));
    f.engine.RunFrames(3);
    EXPECT_TRUE(f.log.Contains("physics: wheel collider on \"Lone\" has no rigid body; it does nothing"));
    EXPECT_EQ(lone.GetComponent<PhysicsWheel>()->Rpm(), 0.0f);
}

}  // namespace
}  // namespace racer::test
