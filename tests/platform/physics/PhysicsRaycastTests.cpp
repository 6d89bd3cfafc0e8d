// The world's ray casts against a brute-force reference: every collider tested on its own with
// plain shape maths written here, over a few thousand random rays through a small scene of
// static boxes, triggers, a sphere, a capsule, a bumpy mesh and moving bodies (with triggers of
// their own), while colliders are switched off and on, statics are moved, bodies teleported and
// taken out of the simulation, with random layer masks and with and without trigger hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "tests/platform/physics/PhysicsTestScenes.h"

namespace racer::test {
namespace {

// m: shapes are grown and shrunk by this much to tell a clear answer from one that rounding
// could flip (a ray grazing an edge, an origin on a surface, a hit at the very end of the ray).
constexpr float kEps = 2e-3f;

struct Shape {
    WorldCollider* collider = nullptr;
    ColliderShape kind = ColliderShape::Box;
    glm::vec3 half{0.5f};  // box
    float radius = 0.5f;   // sphere, capsule
    float halfSegment = 0;  // capsule, along local y
    std::vector<glm::vec3> vertices;  // mesh, world (the mesh is static at the origin)
    std::vector<std::uint32_t> indices;
};

struct RefHit {
    float distance;
    glm::vec3 normal;
};

// Nearest entry of origin + t dir (t in [0, reach]) into the shape grown by `grow` (m, may be
// negative); none if the origin is inside a solid shape.
std::optional<RefHit> Enter(const Shape& s, glm::vec3 origin, glm::vec3 dir, float reach, float grow) {
    const glm::vec3 p = s.collider->WorldPosition();
    const glm::quat r = s.collider->WorldRotation();
    const glm::quat inv = glm::inverse(r);
    const glm::vec3 o = inv * (origin - p);
    const glm::vec3 d = inv * dir;
    switch (s.kind) {
        case ColliderShape::Box: {
            const glm::vec3 h = s.half + grow;
            if (std::fabs(o.x) < h.x && std::fabs(o.y) < h.y && std::fabs(o.z) < h.z) return std::nullopt;
            float enter = -1e30f, leave = 1e30f;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                if (std::fabs(d[i]) < 1e-9f) {
                    if (std::fabs(o[i]) > h[i]) return std::nullopt;
                    continue;
                }
                float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
                if (t0 > t1) std::swap(t0, t1);
                if (t0 > enter) {
                    enter = t0;
                    axis = i;
                }
                leave = std::min(leave, t1);
            }
            if (axis < 0 || enter > leave || enter < 0.0f || enter > reach) return std::nullopt;
            glm::vec3 n(0.0f);
            n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
            return RefHit{enter, r * n};
        }
        case ColliderShape::Sphere:
        case ColliderShape::Capsule: {
            // Sphere tracing on the distance from the segment of centres along local y: plain and
            // independent of the world's algebra.
            const float rad = s.radius + grow;
            auto closest = [&](glm::vec3 q) {
                return glm::vec3(0.0f, std::clamp(q.y, -s.halfSegment, s.halfSegment), 0.0f);
            };
            auto distance = [&](glm::vec3 q) { return glm::length(q - closest(q)) - rad; };
            if (distance(o) < 0.0f) return std::nullopt;
            float t = 0.0f;
            for (int i = 0; i < 2000 && t <= reach; ++i) {
                const float step = distance(o + d * t);
                if (step < 1e-6f) {
                    const glm::vec3 x = o + d * t;
                    return RefHit{t, r * glm::normalize(x - closest(x))};
                }
                t += step;
            }
            return std::nullopt;
        }
        case ColliderShape::Mesh: {
            // Where the ray crosses a triangle's plane: strictly inside the ray (grown: up to
            // its ends and a little past; shrunk: a little short of them), within the edges.
            const float first = grow < 0 ? -grow : 0.0f, last = reach + grow;
            std::optional<RefHit> best;
            for (std::size_t i = 0; i < s.indices.size(); i += 3) {
                const glm::vec3 corners[3] = {s.vertices[s.indices[i]], s.vertices[s.indices[i + 1]],
                                              s.vertices[s.indices[i + 2]]};
                glm::vec3 n = glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
                const float along = glm::dot(n, dir);
                if (std::fabs(along) < 1e-9f) continue;
                const float t = glm::dot(n, corners[0] - origin) / along;
                if (t <= first || t > last || (best && best->distance <= t)) continue;
                const glm::vec3 x = origin + dir * t;
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e) {
                    const glm::vec3 u = corners[e], v = corners[(e + 1) % 3];
                    inside = glm::dot(x - u, glm::normalize(glm::cross(n, v - u))) >= -grow;
                }
                if (!inside) continue;
                if (along > 0) n = -n;  // facing the origin
                best = RefHit{t, n};
            }
            return best;
        }
    }
    return std::nullopt;
}

struct Outcome {
    bool ambiguous = false;                    // rounding could decide it: not compared
    const Shape* nearest = nullptr;
    RefHit hit{};
    std::vector<const Shape*> tied;            // others as near, within the tolerance
    bool normalClear = true;                   // no other face of the same shape is as near
};

struct RaycastReference : ::testing::Test {
    Logger log;
    PhysicsWorld world{log};
    std::vector<Shape> shapes;
    std::vector<WorldBody*> bodies;
    std::mt19937 rng{20240611u};
    int users[64] = {};

    RaycastReference() { log.SetEchoToStderr(false); }

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    glm::quat RandomRotation() {
        return glm::normalize(glm::quat(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
    }

    Shape& Add(ColliderSettings s, Shape shape) {
        s.layer = static_cast<int>(shapes.size() % 5);
        s.user = &users[shapes.size()];
        shape.collider = world.CreateCollider(s);
        shape.kind = s.shape;
        shapes.push_back(std::move(shape));
        return shapes.back();
    }
    void Box(glm::vec3 at, glm::vec3 size, bool trigger, WorldBody* body = nullptr) {
        ColliderSettings s;
        s.shape = ColliderShape::Box;
        s.size = size;
        s.position = at;
        s.rotation = RandomRotation();
        s.isTrigger = trigger;
        s.body = body;
        Shape shape;
        shape.half = size * 0.5f;
        Add(s, shape);
    }
    void Round(glm::vec3 at, float radius, float height, WorldBody* body = nullptr) {
        ColliderSettings s;
        s.shape = height > 0 ? ColliderShape::Capsule : ColliderShape::Sphere;
        s.radius = radius;
        s.height = height;
        s.direction = 1;
        s.position = at;
        s.rotation = RandomRotation();
        s.body = body;
        Shape shape;
        shape.radius = radius;
        shape.halfSegment = height > 0 ? std::max(0.0f, height * 0.5f - radius) : 0.0f;
        Add(s, shape);
    }
    void BumpyMesh() {
        ColliderSettings s;
        s.shape = ColliderShape::Mesh;
        const int n = 10;
        for (int i = 0; i <= n; ++i)
            for (int k = 0; k <= n; ++k)
                s.vertices.push_back({-15.0f + 3.0f * i, -2.0f + Uniform(-1.0f, 1.0f), -15.0f + 3.0f * k});
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const std::uint32_t a = i * (n + 1) + k, b = a + 1, c = a + n + 1, d = c + 1;
                s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
            }
        Shape shape;
        shape.vertices = s.vertices;
        shape.indices = s.indices;
        Add(s, shape);
    }
    WorldBody* Body(glm::vec3 at, bool kinematic) {
        BodySettings b;
        b.position = at;
        b.rotation = RandomRotation();
        b.useGravity = false;
        b.isKinematic = kinematic;
        b.centerOfMass = {0.1f, -0.2f, 0.3f};
        b.angularDrag = 0.0f;
        WorldBody* body = world.CreateBody(b);
        body->SetVelocity({Uniform(-6, 6), Uniform(-2, 2), Uniform(-6, 6)});
        body->SetAngularVelocity({Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2)});
        bodies.push_back(body);
        return body;
    }

    // `crowd`: that many more small static boxes, a third of them triggers.
    void BuildScene(int crowd = 0) {
        for (int i = 0; i < 14; ++i)
            Box({Uniform(-14, 14), Uniform(-1, 4), Uniform(-14, 14)},
                {Uniform(0.3f, 4), Uniform(0.3f, 3), Uniform(0.3f, 4)}, false);
        for (int i = 0; i < 6; ++i)
            Box({Uniform(-12, 12), Uniform(0, 3), Uniform(-12, 12)}, {Uniform(3, 8), Uniform(2, 5), Uniform(3, 8)},
                true);
        for (int i = 0; i < crowd; ++i)
            Box({Uniform(-14, 14), Uniform(-1, 4), Uniform(-14, 14)},
                {Uniform(0.2f, 1.5f), Uniform(0.2f, 1.5f), Uniform(0.2f, 1.5f)}, i % 3 == 0);
        Round({Uniform(-10, 10), 1.0f, Uniform(-10, 10)}, 1.2f, 0.0f);
        Round({Uniform(-10, 10), 1.0f, Uniform(-10, 10)}, 0.6f, 3.0f);
        BumpyMesh();
        for (int i = 0; i < 5; ++i) {
            WorldBody* b = Body({Uniform(-10, 10), Uniform(0, 4), Uniform(-10, 10)}, i == 4);
            Box({0.0f, 0.3f, 0.0f}, {1.8f, 0.6f, 4.0f}, false, b);   // chassis
            Round({0.0f, 0.9f, -1.0f}, 0.5f, 0.0f, b);                 // a second child of the compound
            if (i != 3) Box({0.0f, 0.5f, 2.5f}, {1.0f, 1.0f, 1.0f}, true, b);  // a sensor volume it carries
        }
    }

    Outcome Reference(glm::vec3 origin, glm::vec3 dir, float reach, std::uint32_t mask) const {
        Outcome out;
        struct Candidate { const Shape* shape; RefHit hit; };
        std::vector<Candidate> clear;
        std::vector<float> unclear;  // nearest distance at which an unclear shape might be hit
        for (const Shape& s : shapes) {
            WorldCollider* c = s.collider;
            if (!c->IsEnabled() || !(mask & (1u << c->Layer()))) continue;
            if (c->IsTrigger() && !world.queriesHitTriggers) continue;
            if (c->Body() && !c->IsTrigger() && !c->Body()->IsSimulated()) continue;
            const auto shrunk = Enter(s, origin, dir, reach, -kEps);
            const auto grown = Enter(s, origin, dir, reach, kEps);
            const auto exact = Enter(s, origin, dir, reach, 0.0f);
            if (!shrunk && !grown) continue;
            if (shrunk && grown && exact && std::fabs(shrunk->distance - grown->distance) < 0.1f) {
                clear.push_back({&s, *exact});
                // A normal is clear unless the growth moved the entry to another face.
                if (glm::dot(shrunk->normal, grown->normal) < 0.999f) unclear.push_back(exact->distance);
            } else {
                unclear.push_back(grown ? grown->distance : shrunk->distance - 0.1f);
            }
        }
        std::sort(clear.begin(), clear.end(),
                  [](const Candidate& a, const Candidate& b) { return a.hit.distance < b.hit.distance; });
        const float nearest = clear.empty() ? reach + 1.0f : clear.front().hit.distance;
        for (float d : unclear)
            if (d <= nearest + 4 * kEps) out.ambiguous = true;
        if (clear.empty()) return out;
        out.nearest = clear.front().shape;
        out.hit = clear.front().hit;
        for (std::size_t i = 1; i < clear.size() && clear[i].hit.distance <= nearest + 4 * kEps; ++i) {
            out.tied.push_back(clear[i].shape);
            out.normalClear = false;
        }
        return out;
    }
};

struct Counts {
    int compared = 0, hits = 0, ambiguous = 0, longRays = 0, triggerHits = 0, bodyHits = 0, meshHits = 0;
};

// Casts batches of random rays, changing the scene between batches the ways a race does, and
// checks each answer against the reference.
void CompareWithReference(RaycastReference& t, Counts& n) {
    auto& world = t.world;
    auto& shapes = t.shapes;
    auto& bodies = t.bodies;
    auto& rng = t.rng;
    auto Uniform = [&t](float a, float b) { return t.Uniform(a, b); };
    auto RandomRotation = [&t] { return t.RandomRotation(); };
    int& compared = n.compared;
    int& hits = n.hits;
    int& ambiguous = n.ambiguous;
    int& longRays = n.longRays;
    int& triggerHits = n.triggerHits;
    int& bodyHits = n.bodyHits;
    int& meshHits = n.meshHits;
    for (int batch = 0; batch < 16; ++batch) {
        for (int i = 0; i < 3; ++i) world.Step(kStep);
        // Change the scene between batches the ways a race does.
        for (int k = 0; k < 4; ++k) {
            Shape& s = shapes[std::uniform_int_distribution<std::size_t>(0, shapes.size() - 1)(rng)];
            s.collider->SetEnabled(!s.collider->IsEnabled());
        }
        if (batch % 3 == 1) {
            Shape& s = shapes[batch % 14];  // a static box
            s.collider->SetPose({Uniform(-12, 12), Uniform(-1, 4), Uniform(-12, 12)}, RandomRotation());
        }
        WorldBody* kinematic = bodies[4];
        kinematic->SetPose({Uniform(-10, 10), Uniform(0, 4), Uniform(-10, 10)}, RandomRotation());
        if (batch % 4 == 2) bodies[batch % 4]->SetPosition({Uniform(-10, 10), Uniform(0, 4), Uniform(-10, 10)});
        world.SetBodySimulated(*bodies[1], batch % 5 < 3);
        // Bodies that fly off come back, so that rays keep meeting them.
        for (WorldBody* b : bodies)
            if (glm::length(b->Position()) > 18.0f) b->SetPosition({Uniform(-8, 8), Uniform(0, 3), Uniform(-8, 8)});
        world.queriesHitTriggers = batch % 4 != 3;

        for (int r = 0; r < 250; ++r) {
            const bool isLong = r % 4 == 0;
            float reach = isLong ? Uniform(8.5f, 40.0f) : Uniform(0.2f, 4.0f);
            glm::vec3 origin(Uniform(-15, 15), Uniform(-3, 5), Uniform(-15, 15));
            glm::vec3 dir(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
            if (r % 2 == 1) {
                // Aimed near a collider (often one on a body) from a few metres away.
                const std::size_t pick = r % 6 == 1 ? shapes.size() - 1 - r % 13 : r % shapes.size();
                const glm::vec3 target = shapes[pick].collider->WorldPosition() +
                                         glm::vec3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
                origin = target + glm::vec3(Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3));
                dir = target - origin;
                reach = isLong ? reach : glm::length(dir) + Uniform(-0.5f, 2.0f);
                if (reach < 0.1f) continue;
            }
            if (glm::length(dir) < 0.1f) continue;
            std::uint32_t mask = ~0u;
            if (r % 3 == 1) mask = std::uniform_int_distribution<std::uint32_t>()(rng);
            if (r % 3 == 2) mask = 1u << (r % 5);
            // Not unit length on purpose: the world normalises it.
            const glm::vec3 unit = glm::normalize(dir);
            const Outcome expected = t.Reference(origin, unit, reach, mask);
            if (expected.ambiguous) {
                ++ambiguous;
                continue;
            }
            ++compared;
            longRays += isLong;
            RaycastHit hit;
            const bool any = world.Raycast(origin, dir * 3.0f, reach, mask, hit);
            ASSERT_EQ(any, expected.nearest != nullptr)
                << "batch " << batch << " ray " << r << (any ? ": hit a collider the reference does not" : ": missed");
            if (!any) continue;
            ++hits;
            const bool same = hit.collider == expected.nearest->collider ||
                              std::any_of(expected.tied.begin(), expected.tied.end(),
                                          [&](const Shape* s) { return s->collider == hit.collider; });
            ASSERT_TRUE(same) << "batch " << batch << " ray " << r << ": not the nearest collider";
            EXPECT_EQ(hit.user, hit.collider->user);
            EXPECT_NEAR(hit.distance, expected.hit.distance, 4 * kEps) << "batch " << batch << " ray " << r;
            EXPECT_LE(hit.distance, reach);
            EXPECT_NEAR(glm::distance(hit.point, origin + unit * hit.distance), 0.0f, 1e-3f);
            EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-3f);
            EXPECT_LE(glm::dot(hit.normal, unit), 1e-4f);  // faces the ray's origin
            if (expected.normalClear && hit.collider == expected.nearest->collider) {
                EXPECT_GT(glm::dot(hit.normal, expected.hit.normal), 0.99f) << "batch " << batch << " ray " << r;
            }
            triggerHits += hit.collider->IsTrigger();
            bodyHits += hit.collider->Body() != nullptr;
            meshHits += hit.collider->Shape() == ColliderShape::Mesh;
        }
    }
}

TEST_F(RaycastReference, FastPathFindsWhatTestingEveryColliderFinds) {
    BuildScene();
    Counts n;
    CompareWithReference(*this, n);
    // The scene is busy enough that every kind of answer was checked many times over.
    EXPECT_GT(n.compared, 3500);
    EXPECT_LT(n.ambiguous, n.compared / 50);
    EXPECT_GT(n.hits, n.compared / 8);
    EXPECT_GT(n.longRays, 700);
    EXPECT_GT(n.triggerHits, 50);
    EXPECT_GT(n.bodyHits, 50);
    EXPECT_GT(n.meshHits, 50);
}

// With many static colliders their trees keep a grid that short rays look in instead of
// walking the tree: the same answers.
TEST_F(RaycastReference, StaticGridFindsWhatTestingEveryColliderFinds) {
    BuildScene(200);
    Counts n;
    CompareWithReference(*this, n);
    EXPECT_GT(n.compared, 3500);
    EXPECT_LT(n.ambiguous, n.compared / 40);
    EXPECT_GT(n.hits, n.compared / 4);
    EXPECT_GT(n.longRays, 700);
    EXPECT_GT(n.triggerHits, 50);
    EXPECT_GT(n.bodyHits, 50);
}

// A ray looks for a mesh's triangles in the cells under its bounds when it is short and walks
// the cells along it when it is long, and the trees switch to clipping node boxes beyond 8 m.
// Either side of each switch the answers must be the same: every ray is cast with two reaches
// a little apart, either side of 8 m and at random lengths.
TEST_F(RaycastReference, ShortAndLongMeshRaysAgree) {
    BumpyMesh();
    int hits = 0;
    for (int r = 0; r < 4000; ++r) {
        const glm::vec3 origin(Uniform(-14, 14), Uniform(-6, 2), Uniform(-14, 14));
        const glm::vec3 dir = glm::normalize(glm::vec3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
        const float reach = r % 2 ? 7.99f : Uniform(0.5f, 30.0f);
        RaycastHit shortHit, longHit;
        const bool a = world.Raycast(origin, dir, reach, ~0u, shortHit);
        const bool b = world.Raycast(origin, dir, reach + 0.02f, ~0u, longHit);
        if (b && longHit.distance > reach - 0.09f) continue;  // beyond the short ray's reach
        ASSERT_EQ(a, b) << "ray " << r;
        if (!a) continue;
        ++hits;
        EXPECT_NEAR(shortHit.distance, longHit.distance, 1e-4f) << "ray " << r;
        EXPECT_GT(glm::dot(shortHit.normal, longHit.normal), 0.9999f) << "ray " << r;
    }
    EXPECT_GT(hits, 1000);  // from above and from below
}

// A fan of rays cast with the colliders gathered for its bounds (a car's sensors) must give
// the very answers of casting each on its own: the same collider, distance, point and normal to
// the bit, whether the list was used, a mesh in reach sent the rays the usual way, or two boxes
// hit at one distance left the choice to the walk's order.
TEST_F(RaycastReference, RaysFromGatheredTargetsAreTheCastsOwnAnswers) {
    BuildScene(60);
    // Twins: two boxes in the very same place, whose hits always tie.
    for (int i = 0; i < 2; ++i) {
        ColliderSettings s;
        s.size = {1.0f, 1.0f, 1.0f};
        s.position = {4.0f, 1.0f, -4.0f};
        world.CreateCollider(s);
    }
    auto same = [](const RaycastHit& a, const RaycastHit& b) {
        return a.collider == b.collider && a.user == b.user &&
               std::memcmp(&a.distance, &b.distance, sizeof a.distance) == 0 &&
               std::memcmp(&a.point, &b.point, sizeof a.point) == 0 &&
               std::memcmp(&a.normal, &b.normal, sizeof a.normal) == 0;
    };
    int fans = 0, listed = 0, empty = 0, hits = 0, ties = 0;
    for (int batch = 0; batch < 12; ++batch) {
        for (int i = 0; i < 3; ++i) world.Step(kStep);
        world.queriesHitTriggers = batch % 3 != 2;
        for (int f = 0; f < 200; ++f, ++fans) {
            // Every fourth fan starts at the twins, so that its rays meet them.
            const glm::vec3 start = f % 4 == 0 ? glm::vec3(4.0f + Uniform(-3, 3), 1.0f + Uniform(-0.4f, 0.4f), -4.0f)
                                               : glm::vec3(Uniform(-14, 14), Uniform(-1, 4), Uniform(-14, 14));
            const glm::vec3 aim = f % 4 == 0 ? glm::normalize(glm::vec3(4.0f, 1.0f, -4.0f) - start + glm::vec3(0.0f, 0.0f, 1e-3f))
                                             : glm::normalize(glm::vec3(Uniform(-1, 1), Uniform(-0.3f, 0.3f), Uniform(-1, 1)));
            const float length = Uniform(1.0f, 6.0f);
            const std::uint32_t mask = f % 3 == 0 ? ~0u : std::uniform_int_distribution<std::uint32_t>()(rng);
            const WorldBody* through = f % 2 ? bodies[f % bodies.size()] : nullptr;
            std::vector<std::pair<glm::vec3, glm::vec3>> rays;  // start, direction
            glm::vec3 low = start, high = start;
            for (int k = 0; k < 6; ++k) {
                const glm::vec3 from = start + glm::vec3(Uniform(-1, 1), Uniform(-0.2f, 0.2f), Uniform(-1, 1));
                const glm::vec3 d = glm::normalize(aim + glm::vec3(Uniform(-0.4f, 0.4f), 0.0f, Uniform(-0.4f, 0.4f)));
                rays.emplace_back(from, d);
                low = glm::min(low, glm::min(from, from + d * length));
                high = glm::max(high, glm::max(from, from + d * length));
            }
            RayTargets targets;
            world.GatherRayTargets(low - 0.01f, high + 0.01f, mask, through, targets);
            listed += targets.usable;
            empty += targets.usable && targets.count == 0;
            // Whatever order the list is in: the same list backwards.
            RayTargets backwards = targets;
            std::reverse(backwards.colliders, backwards.colliders + backwards.count);
            std::reverse(backwards.low, backwards.low + backwards.count);
            std::reverse(backwards.high, backwards.high + backwards.count);
            for (const auto& [from, d] : rays) {
                RaycastHit a, b, c;
                const bool byList = world.Raycast(targets, from, d, length, mask, a, through);
                const bool byWalk = world.Raycast(from, d, length, mask, b, through);
                ASSERT_EQ(byList, byWalk) << "batch " << batch << " fan " << f;
                ASSERT_EQ(world.Raycast(backwards, from, d, length, mask, c, through), byWalk);
                if (!byWalk) continue;
                ++hits;
                ASSERT_TRUE(same(a, b)) << "batch " << batch << " fan " << f;
                ASSERT_TRUE(same(c, b)) << "batch " << batch << " fan " << f << ", the list backwards";
                ties += b.collider->Shape() == ColliderShape::Box && b.collider->LocalPosition() == glm::vec3(4, 1, -4);
            }
        }
    }
    // Every way through was taken many times.
    EXPECT_GT(listed, fans / 4);
    EXPECT_LT(listed, fans);  // the mesh and crowded fans
    EXPECT_GT(empty, fans / 10);
    EXPECT_GT(hits, 1000);
    EXPECT_GT(ties, 50);
}

// Trees skip rays whose mask none of their leaves' layers is in: a collider moved to another
// layer is found on its new one at once, in a small tree and in one big enough for its grid.
TEST(RaycastLayers, ARayFindsAColliderOnItsNewLayer) {
    Logger log;
    log.SetEchoToStderr(false);
    PhysicsWorld world(log);
    for (const int crowd : {0, 100}) {
        for (int i = 0; i < crowd; ++i) {
            ColliderSettings filler;
            filler.size = {0.5f, 0.5f, 0.5f};
            filler.position = {40.0f + static_cast<float>(i), 0.0f, 40.0f};
            filler.layer = 3;
            world.CreateCollider(filler);
        }
        ColliderSettings target;
        target.size = {1.0f, 1.0f, 1.0f};
        target.position = {0.0f, 0.0f, 5.0f};
        target.layer = 3;
        WorldCollider* c = world.CreateCollider(target);
        world.Step(kStep);
        RaycastHit hit;
        EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 10.0f, 1u << 5, hit)) << crowd;
        c->SetLayer(5);
        ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 10.0f, 1u << 5, hit)) << crowd;
        EXPECT_EQ(hit.collider, c);
        EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 10.0f, 1u << 3, hit) && hit.collider == c) << crowd;
        world.DestroyCollider(c);
    }
}

}  // namespace
}  // namespace racer::test
