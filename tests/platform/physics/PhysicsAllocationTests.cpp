// Once a race runs, a fixed step of the physics world and the cars' ray casts allocate nothing:
// the ray-cast trees, their copies and their stacks are sized while the scene is set up. Counted
// with the test binary's counting operator new and with Bullet's own allocation hook.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

#include "tests/platform/physics/PhysicsTestScenes.h"
#include "tests/support/AllocationCount.h"

namespace {
void* CountingAlloc(std::size_t size) {
    racer::test::NoteAllocation();
    return std::malloc(size);
}
void PlainFree(void* p) { std::free(p); }
}  // namespace

namespace racer::test {
namespace {

// A straight race: the road box with a strip of triangles over it (the wheels stand on the
// mesh), barriers both sides, one trigger volume along the whole road and more beside it. The
// cars stay inside the one volume and clear of the barriers while counted, so Bullet meets no
// new pair then: a new pair of a car's compound shape allocates inside Bullet (its collision
// algorithm), which is Bullet's, not this layer's.
void BuildRoad(PhysicsWorld& world) {
    MakeRoad(world);
    ColliderSettings strip;
    strip.shape = ColliderShape::Mesh;
    for (int i = 0; i <= 100; ++i)
        for (int k = 0; k <= 4; ++k) strip.vertices.push_back({-8.0f + 4.0f * k, 0.01f, -50.0f + 4.0f * i});
    for (std::uint32_t i = 0; i < 100; ++i)
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t a = i * 5 + k, b = a + 1, c = a + 5, d = c + 1;
            strip.indices.insert(strip.indices.end(), {a, c, b, b, c, d});
        }
    world.CreateCollider(strip);
    for (int i = 0; i < 60; ++i) {
        for (float x : {-9.0f, 9.0f}) {
            ColliderSettings b;
            b.size = {0.5f, 1.0f, 6.0f};
            b.position = {x, 0.5f, -45.0f + 7.0f * i};
            b.layer = 4;
            world.CreateCollider(b);
        }
        ColliderSettings v;
        v.isTrigger = true;
        v.size = {4.0f, 4.0f, 5.0f};
        v.position = {i % 2 ? -20.0f : 20.0f, 1.5f, -45.0f + 7.0f * i};
        world.CreateCollider(v);
    }
    ColliderSettings along;
    along.isTrigger = true;
    along.size = {16.0f, 4.0f, 1000.0f};
    along.position = {0.0f, 1.5f, 400.0f};
    world.CreateCollider(along);
}

TEST(PhysicsAllocation, FixedStepsAndRayCastsAllocateNothingOnceARaceRuns) {
    btAlignedAllocSetCustom(CountingAlloc, PlainFree);
    {
        Logger log;
        log.SetEchoToStderr(false);
        PhysicsWorld world(log);
        BuildRoad(world);
        std::vector<CarRig> cars;
        for (int i = 0; i < 6; ++i) {
            cars.push_back(MakeCar(world, {-4.0f + 4.0f * (i % 3), 0.45f, 10.0f * i}));
            ColliderSettings sensor;  // a trigger the car carries, as the race's cars do
            sensor.isTrigger = true;
            sensor.size = {2.0f, 1.0f, 1.0f};
            sensor.position = {0.0f, 0.5f, 2.5f};
            sensor.body = cars.back().body;
            world.CreateCollider(sensor);
        }
        auto race = [&](int steps) {
            int hits = 0;
            for (int s = 0; s < steps; ++s) {
                // The opponents' sensor fan, short and long, with and without the barriers' layer.
                RaycastHit hit;
                for (const CarRig& car : cars) {
                    const glm::quat r = car.body->Rotation();
                    const glm::vec3 nose = car.body->Position() + r * glm::vec3(0.0f, 0.2f, 2.5f);
                    for (float yaw : {-150.0f, -30.0f, 0.0f, 30.0f, 150.0f}) {
                        const glm::quat turn = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
                        const glm::vec3 dir = r * (turn * glm::vec3(0, 0, 1));
                        hits += world.Raycast(nose, dir, 3.0f, ~0u, hit);
                        hits += world.Raycast(nose, dir, 30.0f, ~(1u << 4), hit);
                    }
                    hits += world.Raycast(nose + glm::vec3(0, 5, 0), {0, -1, 0}, 10.0f, ~0u, hit);
                }
                for (CarRig& car : cars) {
                    car.Motor(car.ForwardSpeed() < 15.0f ? 400.0f : 0.0f);
                }
                world.Step(kStep);
            }
            return hits;
        };
        race(100);  // the first steps size Bullet's pools and the trees' copies
        TakeAllocationCount();
        CountAllocations(true);
        const int hits = race(300);
        CountAllocations(false);
        EXPECT_EQ(TakeAllocationCount(), 0);
        EXPECT_GT(hits, 300);  // the rays did find things (road, barriers, volumes, cars)
        int moving = 0;
        for (const CarRig& car : cars) moving += car.ForwardSpeed() > 5.0f;
        EXPECT_EQ(moving, 6);  // and the cars drove (their leaves in the moving tree followed them)

    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace racer::test
