// Bodies, drag, forces, contacts, triggers and ray casts of the physics world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/physics/PhysicsTestScenes.h"

namespace racer::test {
namespace {

// Test fixture with one physics world per test and a log that is captured instead of echoed, so a
// test can count the lines the world writes. Tests build a scene with Ball and StaticBox, advance
// it with Step, then read the events of that last step directly or through Count. The log is
// declared before the world because the world is constructed with it; members are destroyed in
// reverse, so the log also outlives the world.
struct WorldTest : ::testing::Test {
    Logger log;
    PhysicsWorld world{log};
    WorldTest() { log.SetEchoToStderr(false); log.BeginCapture(); }

    // A 2 kg sphere centred on its body's origin. The mass is what the force tests divide by, and
    // angular drag is zero so that spin is lost only where a test sets drag itself. The collider
    // is not returned; tests reach it as Colliders()[0].
    WorldBody* Ball(glm::vec3 at, float radius = 0.5f, bool gravity = true, void* user = nullptr) {
        BodySettings b;
        b.position = at;
        b.mass = 2.0f;
        b.useGravity = gravity;
        b.angularDrag = 0.0f;
        WorldBody* body = world.CreateBody(b);
        ColliderSettings c;
        c.shape = ColliderShape::Sphere;
        c.radius = radius;
        c.body = body;
        c.user = user;
        world.CreateCollider(c);
        return body;
    }
    // A box without a body, so it stays where it is put. The size is full edge lengths: a height
    // of 1 centred at y = -0.5 puts the top face at y = 0.
    WorldCollider* StaticBox(glm::vec3 at, glm::vec3 size, bool trigger = false, int layer = 0, void* user = nullptr) {
        ColliderSettings c;
        c.shape = ColliderShape::Box;
        c.size = size;
        c.position = at;
        c.isTrigger = trigger;
        c.layer = layer;
        c.user = user;
        return world.CreateCollider(c);
    }
    // Counts matching events of the latest step only, so a test that wants totals over time has to
    // call it after every step. Matches are appended to the vector if one is given.
    int Count(ContactPhase phase, bool trigger, std::vector<WorldContact>* log = nullptr) {
        int n = 0;
        for (const WorldContact& e : world.Events())
            if (e.phase == phase && e.trigger == trigger) {
                ++n;
                if (log) log->push_back(e);
            }
        return n;
    }
};

TEST_F(WorldTest, BodyFallsAndRestsOnStaticBox) {
    StaticBox({0, -0.5f, 0}, {10, 1, 10});
    WorldBody* ball = Ball({0, 5, 0});
    // 25 steps of free fall from y = 5 lead to about y = 3.7 at -4.9 m/s, so the limits below
    // leave room for the way the step integrates.
    StepFor(world, 0.5f);
    EXPECT_LT(ball->Position().y, 4.0f);          // it falls
    EXPECT_LT(ball->Velocity().y, -3.0f);
    StepFor(world, 3.0f);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.05f);  // resting on the top face at y = 0
    EXPECT_NEAR(glm::length(ball->Velocity()), 0.0f, 0.05f);
}

TEST_F(WorldTest, DragScalesVelocityByTheEngineFactorEachStep) {
    struct Case { float drag, angularDrag; };
    // The per-step factor is 1 - drag * 0.02, held at zero: drag 0.5 gives 0.99 and 3 gives 0.94,
    // while 60 would give -0.2 and must stop the body, not turn it back. Angular drag 80 reaches
    // the same limit.
    for (Case c : {Case{0.0f, 0.0f}, Case{0.5f, 0.05f}, Case{3.0f, 20.0f}, Case{60.0f, 80.0f}}) {
        WorldBody* b = Ball({0, 10, 0}, 0.5f, false);
        b->SetDrag(c.drag);
        b->SetAngularDrag(c.angularDrag);
        b->SetVelocity({10, 0, 0});
        b->SetAngularVelocity({0, 1, 0});
        world.Step(kStep);
        const float f = std::max(0.0f, 1.0f - c.drag * kStep);
        const float fa = std::max(0.0f, 1.0f - c.angularDrag * kStep);
        EXPECT_NEAR(b->Velocity().x, 10.0f * f, 1e-4f) << "drag " << c.drag;
        EXPECT_NEAR(b->AngularVelocity().y, fa, 1e-5f) << "angular drag " << c.angularDrag;
        world.Step(kStep);  // the factor applies again, step after step
        EXPECT_NEAR(b->Velocity().x, 10.0f * f * f, 1e-4f) << "drag " << c.drag;
        // The next case puts its ball at the same spot, so this one has to go or the two would
        // overlap and push each other.
        world.DestroyBody(b);
    }
}

TEST_F(WorldTest, ForceModesChangeVelocityAsTheirUnitsSay) {
    struct Case { ForceMode mode; float expectedDv; };
    // mass 2 kg, a 10-unit push along +X, one 0.02 s step
    for (Case c : {Case{ForceMode::Force, 10.0f / 2.0f * kStep}, Case{ForceMode::Acceleration, 10.0f * kStep},
                   Case{ForceMode::Impulse, 10.0f / 2.0f}, Case{ForceMode::VelocityChange, 10.0f}}) {
        // The expected changes are 0.1, 0.2, 5 and 10 m/s: the first two modes act over the step's
        // 0.02 s, the last two at once, and only Force and Impulse divide by the 2 kg.
        WorldBody* b = Ball({0, 10, 0}, 0.5f, false);
        b->AddForce({10, 0, 0}, c.mode);
        world.Step(kStep);
        EXPECT_NEAR(b->Velocity().x, c.expectedDv, 1e-4f) << int(c.mode);
        world.DestroyBody(b);
    }
    // Body axes: a body turned 90 degrees right pushes its forward (+Z local) along world +X.
    WorldBody* b = Ball({0, 10, 0}, 0.5f, false);
    b->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    b->AddRelativeForce({0, 0, 100}, ForceMode::Force);
    world.Step(kStep);
    // 100 / 2 kg * 0.02 s = 1 m/s, all of it along world X.
    EXPECT_NEAR(b->Velocity().x, 1.0f, 1e-4f);
    EXPECT_NEAR(b->Velocity().z, 0.0f, 1e-4f);
}

TEST_F(WorldTest, ForceOffTheCentreOfMassSpinsTheBodyAndCentreOfMassKeepsPose) {
    WorldBody* b = Ball({1, 10, 2}, 0.5f, false);
    b->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    const glm::vec3 before = b->Position();
    b->SetCenterOfMass({0, -0.4f, 0.2f});
    EXPECT_NEAR(glm::distance(b->Position(), before), 0.0f, 1e-5f);  // the object does not jump
    // The offset is given in body axes, so it has to be turned by the body's rotation before it is
    // added to the position. The 30 degree turn above makes a missing rotation show.
    EXPECT_NEAR(glm::distance(b->WorldCenterOfMass(), before + b->Rotation() * glm::vec3(0, -0.4f, 0.2f)), 0.0f, 1e-5f);
    // A sideways push at the object's origin, above the centre of mass, rolls it.
    b->AddForceAtPosition({100, 0, 0}, b->Position(), ForceMode::Force);
    world.Step(kStep);
    EXPECT_GT(glm::length(b->AngularVelocity()), 0.01f);
}

// A body out of the world (its object hidden) takes no pushes: none land when it comes back.
TEST_F(WorldTest, ABodyOutOfTheWorldTakesNoForces) {
    WorldBody* body = Ball({0, 10, 0}, 0.5f, false);
    world.SetBodySimulated(*body, false);
    // Gravity is off and the ball has no velocity of its own, so any motion after its return could
    // only come from these pushes, whether kept from one step or summed over all 50.
    for (int i = 0; i < 50; ++i) {
        body->AddForce({1000, 0, 0});
        body->AddForceAtPosition({0, 0, 1000}, {0, 10.5f, 0});
        body->AddTorque({0, 1000, 0});
        world.Step(0.02f);
    }
    world.SetBodySimulated(*body, true);
    world.Step(0.02f);
    EXPECT_LT(glm::length(body->Velocity()), 1e-4f);
    EXPECT_LT(glm::length(body->AngularVelocity()), 1e-4f);
}

TEST_F(WorldTest, SolidContactBeginsPersistsAndEndsOncePerPair) {
    WorldCollider* ground = StaticBox({0, -0.5f, 0}, {10, 1, 10});
    // The 0.5 m ball starts 1 cm inside the ground, so the very first step already has a contact.
    WorldBody* ball = Ball({0, 0.49f, 0});
    world.Step(kStep);
    ASSERT_EQ(Count(ContactPhase::Begin, false), 1);
    const WorldContact& e = world.Events()[0];
    // Either collider may come first in the pair, so both orders are accepted.
    EXPECT_TRUE((e.a == ground && e.b == ball->Colliders()[0]) || (e.b == ground && e.a == ball->Colliders()[0]));
    for (int i = 0; i < 20; ++i) {
        world.Step(kStep);
        // Exactly one event a step: neither a second begin nor a duplicate for the same pair.
        ASSERT_EQ(world.Events().size(), 1u);
        EXPECT_EQ(world.Events()[0].phase, ContactPhase::Persist);
    }
    ball->SetPosition({0, 5, 0});  // a teleport away
    int ends = 0, others = 0;
    // Ten steps are 0.2 s, in which the ball falls only about 0.2 m from y = 5, so it cannot land
    // again and add a new begin.
    for (int i = 0; i < 10; ++i) {
        world.Step(kStep);
        ends += Count(ContactPhase::End, false);
        others += Count(ContactPhase::Begin, false) + Count(ContactPhase::Persist, false);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_LE(others, 1);  // contacts are found on the step's starting poses: one persist may trail
}

// A trigger volume 2 m deep, a 1 m ball crossing it at speed: one begin, one end, whatever
// the speed up to 70 m/s (1.4 m per step, below depth + ball size).
TEST_F(WorldTest, TriggerCrossingReportsBeginAndEndExactlyOnce) {
    int marker = 0;
    for (float speed : {10.0f, 70.0f}) {
        WorldCollider* volume = StaticBox({0, 0, 0}, {20, 4, 2}, true, 0, &marker);
        WorldBody* ball = Ball({0, 0, -30}, 0.5f, false);
        ball->SetVelocity({0, 0, speed});
        int begins = 0, ends = 0, persists = 0, solids = 0;
        bool endedBeforeBegin = false;
        // Enough steps for the 60 m from z = -30 to z = 30 plus a few spare, so the end has time
        // to arrive: about 300 at 10 m/s and 42 at 70 m/s, before the spare ones.
        for (int i = 0; i < static_cast<int>(60.0f / speed / kStep) + 5; ++i) {
            world.Step(kStep);
            for (const WorldContact& e : world.Events()) {
                if (!e.trigger) { ++solids; continue; }
                EXPECT_TRUE(e.a == volume || e.b == volume);
                if (e.phase == ContactPhase::Begin) ++begins;
                if (e.phase == ContactPhase::Persist) ++persists;
                // Relies on begins being counted first in this loop: an end is early only if no
                // begin has been seen up to this event.
                if (e.phase == ContactPhase::End) { ++ends; endedBeforeBegin |= begins == 0; }
            }
        }
        EXPECT_EQ(begins, 1) << speed;
        EXPECT_EQ(ends, 1) << speed;
        EXPECT_FALSE(endedBeforeBegin);
        EXPECT_EQ(solids, 0);                          // triggers give no collision events
        EXPECT_NEAR(ball->Velocity().z, speed, 1e-3f);  // and no collision response
        // The overlap lasts 2 m of depth plus 1 m of ball. At 10 m/s that is some 15 steps, at 70
        // m/s only about two, too few to ask for a number of persists.
        if (speed == 10.0f) {
            EXPECT_GE(persists, 5);
        }
        world.DestroyBody(ball);
        world.DestroyCollider(volume);
    }
}

TEST_F(WorldTest, TriggerPairsNeedABodyOnOneSide) {
    // A static trigger overlapping a static box: nothing (neither side can move).
    StaticBox({0, 0, 0}, {2, 2, 2}, true);
    StaticBox({0, 0, 0}, {1, 1, 1});
    world.Step(kStep);
    EXPECT_TRUE(world.Events().empty());
    // A trigger carried by a body overlapping a static solid: reported, and it follows the body.
    BodySettings bs;
    bs.useGravity = false;
    bs.position = {50, 0, 0};
    WorldBody* body = world.CreateBody(bs);
    ColliderSettings t;
    t.shape = ColliderShape::Box;
    t.size = {1, 1, 1};
    t.isTrigger = true;
    t.body = body;
    WorldCollider* carried = world.CreateCollider(t);
    WorldCollider* post = StaticBox({60, 0, 0}, {1, 1, 1});
    world.Step(kStep);
    EXPECT_TRUE(world.Events().empty());
    // The carried box now coincides with the post. A pair found at the body's old place, 10 m
    // away, would report nothing here.
    body->SetPosition({60, 0, 0});
    world.Step(kStep);
    ASSERT_EQ(Count(ContactPhase::Begin, true), 1);
    EXPECT_TRUE((world.Events()[0].a == carried && world.Events()[0].b == post) ||
                (world.Events()[0].b == carried && world.Events()[0].a == post));
}

TEST_F(WorldTest, DisabledColliderDropsItsPairsSilentlyAndBeginsAgainWhenEnabled) {
    StaticBox({0, 0, 0}, {10, 10, 10}, true);
    WorldBody* ball = Ball({0, 0, 0}, 0.5f, false);
    WorldCollider* sphere = ball->Colliders()[0];
    world.Step(kStep);
    ASSERT_EQ(Count(ContactPhase::Begin, true), 1);
    world.Step(kStep);
    ASSERT_EQ(Count(ContactPhase::Persist, true), 1);
    sphere->SetEnabled(false);
    for (int i = 0; i < 5; ++i) {
        world.Step(kStep);
        EXPECT_TRUE(world.Events().empty()) << "step " << i;  // no end, no persist
    }
    RaycastHit hit;
    // The ray may still hit the surrounding volume; only a hit on the switched-off sphere is
    // wrong.
    EXPECT_FALSE(world.Raycast({0, 0, -3}, {0, 0, 1}, 10, ~0u, hit) && hit.collider == sphere);
    sphere->SetEnabled(true);
    world.Step(kStep);
    // The pair was forgotten while the sphere was off, so it starts with a begin although the ball
    // never moved.
    EXPECT_EQ(Count(ContactPhase::Begin, true), 1);
}

TEST_F(WorldTest, RaycastHonoursMaskTriggersAndReturnsTheUserPointer) {
    int nearTag = 1, farTag = 2, triggerTag = 3;
    StaticBox({0, 0, 5}, {2, 2, 2}, false, 3, &nearTag);     // faces at z = 4 and 6
    StaticBox({0, 0, 10}, {2, 2, 2}, false, 0, &farTag);     // face at z = 9
    StaticBox({0, 0, 2}, {2, 2, 1}, true, 0, &triggerTag);   // face at z = 1.5
    StaticBox({0, 0, 0}, {4, 4, 1}, true, 0, nullptr);       // contains the origin: never hit
    struct Case { std::uint32_t mask; bool hitTriggers; void* user; float distance; };
    // Bit n of the mask admits layer n, and a null user stands for an expected miss. Leaving out
    // layer 3 lets the ray pass the near box and reach the far one at 9; asking for layer 3 alone
    // skips the trigger on layer 0 even with triggers on; layer 7 holds nothing.
    const Case cases[] = {
        {~0u, true, &triggerTag, 1.5f},
        {~0u, false, &nearTag, 4.0f},
        {~(1u << 3), false, &farTag, 9.0f},
        {1u << 3, true, &nearTag, 4.0f},
        {1u << 7, true, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        world.queriesHitTriggers = c.hitTriggers;
        RaycastHit hit;
        // The direction has length 2 on purpose: distances must still come back in metres, not in
        // multiples of the direction.
        const bool any = world.Raycast({0, 0, 0}, {0, 0, 2}, 20.0f, c.mask, hit);
        ASSERT_EQ(any, c.user != nullptr) << c.mask;
        if (!any) continue;
        EXPECT_EQ(hit.user, c.user);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);  // facing the ray
    }
    RaycastHit hit;
    // The last case left trigger hits on, so the ray may stop at the volume at 1.5. The check is
    // only that the near box, whose face is at 4, is not reached with 3.9.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 3.9f, ~0u, hit) && hit.user == &nearTag);  // out of reach
}

TEST_F(WorldTest, RaycastHitsSpheresCapsulesOnBodiesAndMeshesFromEitherSide) {
    // Only the addresses tell the shapes apart; the values are all the same.
    int ballTag = 0, capsuleTag = 0, meshTag = 0;
    Ball({0, 0, 10}, 1.0f, false, &ballTag);
    ColliderSettings cap;
    cap.shape = ColliderShape::Capsule;
    cap.radius = 0.5f;
    // The height includes both caps: with radius 0.5 the straight part runs from y = -1 to 1 and
    // the caps end at -1.5 and 1.5.
    cap.height = 3.0f;
    cap.direction = 1;
    cap.position = {5, 0, 0};
    cap.user = &capsuleTag;
    world.CreateCollider(cap);
    ColliderSettings mesh;
    mesh.shape = ColliderShape::Mesh;
    mesh.vertices = {{-5, 20, -5}, {5, 20, -5}, {5, 20, 5}, {-5, 20, 5}};
    // Both triangles wind the same way, so the two mesh cases meet opposite sides of them, and the
    // normal has to face the ray each time.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.user = &meshTag;
    world.CreateCollider(mesh);
    world.Step(kStep);
    struct Case { glm::vec3 from, dir; void* user; float distance; glm::vec3 normal; };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, &ballTag, 9.0f, {0, 0, -1}},
        {{0, 0.5f, 0}, {1, 0, 0}, &capsuleTag, 4.5f, {-1, 0, 0}},       // side of the capsule
        {{5, 5, 0}, {0, -1, 0}, &capsuleTag, 3.5f, {0, 1, 0}},          // top cap, at y 1.5
        {{0, 15, 0}, {0, 1, 0}, &meshTag, 5.0f, {0, -1, 0}},            // from below
        {{0, 25, 0}, {0, -1, 0}, &meshTag, 5.0f, {0, 1, 0}},            // from above
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(world.Raycast(c.from, c.dir, 50.0f, ~0u, hit)) << c.distance;
        EXPECT_EQ(hit.user, c.user) << c.distance;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-3f);
    }
}

TEST_F(WorldTest, BadContentIsOneLogLineAndNoCrash) {
    ColliderSettings bad;
    bad.shape = ColliderShape::Box;
    bad.size = {0, 1, 1};
    WorldCollider* c = world.CreateCollider(bad);
    ColliderSettings mesh;
    mesh.shape = ColliderShape::Mesh;
    mesh.vertices = {{0, 0, 0}};
    // Indices 1 and 2 point past the single vertex.
    mesh.indices = {0, 1, 2};
    world.CreateCollider(mesh);
    BodySettings b;
    b.mass = -3.0f;
    WorldBody* body = world.CreateBody(b);
    // One line each for the flat box, the mesh and the negative mass.
    EXPECT_EQ(log.Lines().size(), 3u);
    world.Step(kStep);
    RaycastHit hit;
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, ~0u, hit) && hit.collider == c);
    // The negative mass has been replaced by 1 kg, so the body stays usable.
    EXPECT_FLOAT_EQ(body->Mass(), 1.0f);
}

}  // namespace
}  // namespace racer::test
