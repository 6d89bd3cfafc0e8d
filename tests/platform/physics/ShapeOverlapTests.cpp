// The trigger tests' shape maths on their own (boxes, triangles, segments, meshes through their
// grid) against the plain distance reference of ConvexReference.h, and the mesh grid's ray and
// box queries against testing every triangle.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/physics/ShapeOverlap.h"
#include "platform/physics/ShapeRaycast.h"
#include "platform/physics/TriangleGrid.h"
#include "tests/platform/physics/ConvexReference.h"

namespace racer {
namespace {

using test::Bound;
using test::Convex;
using test::DistanceBounds;

constexpr btScalar kSlop = 0.01f;
// Distances (m) within which separating axes with the slop may answer either way: they count a
// pair up to sqrt(3) slop apart at a corner.
constexpr btScalar kSureIn = kSlop - 1e-4f;
constexpr btScalar kSureOut = 1.7321f * kSlop + 1e-4f;

struct Random {
    std::mt19937 rng{915u};
    btScalar Uniform(btScalar a, btScalar b) { return std::uniform_real_distribution<btScalar>(a, b)(rng); }
    btVector3 Point(btScalar r) { return btVector3(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
    btTransform Pose(btScalar r) {
        btQuaternion q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        if (q.length2() < 1e-4f) q = btQuaternion::getIdentity();
        return btTransform(q.normalized(), Point(r));
    }
};

btTransform Identity() {
    btTransform t;
    t.setIdentity();
    return t;
}

// Counts how a test's answers compare with the reference's bounds on the distance.
struct Tally {
    int in = 0, out = 0, unsure = 0;
    void Check(bool said, const DistanceBounds& d, int index) {
        if (d.upper <= kSureIn) {
            ++in;
            EXPECT_TRUE(said) << "case " << index << ": at most " << d.upper << " m apart, said apart";
        } else if (d.lower >= kSureOut) {
            ++out;
            EXPECT_FALSE(said) << "case " << index << ": at least " << d.lower << " m apart, said meeting";
        } else {
            ++unsure;
        }
    }
};

TEST(ShapeOverlap, BoxesMeetWhereTheirDistanceSaysTheyDo) {
    Random r;
    Tally tally;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 ha(r.Uniform(0.05f, 2), r.Uniform(0.05f, 2), r.Uniform(0.05f, 2));
        const btVector3 hb(r.Uniform(0.05f, 2), r.Uniform(0.05f, 2), r.Uniform(0.05f, 2));
        const btTransform ta = r.Pose(0.5f), tb = r.Pose(3.0f);
        const DistanceBounds d = Bound(Convex::Box(ta, ha), Convex::Box(tb, hb));
        tally.Check(BoxBoxOverlap(ta, ha, tb, hb, kSlop), d, i);
        // The general entry agrees, either way round, and with the separating axes exactly: its
        // shortcut (one centre inside the other box) must never change an answer.
        const bool general = ShapesOverlap(OverlapShape::Box(ta, ha), OverlapShape::Box(tb, hb), kSlop);
        EXPECT_EQ(general, ShapesOverlap(OverlapShape::Box(tb, hb), OverlapShape::Box(ta, ha), kSlop)) << i;
        EXPECT_EQ(general, BoxBoxOverlap(ta, ha, tb, hb, kSlop)) << i;
        tally.Check(general, d, i);
    }
    EXPECT_GT(tally.in, 2400);
    EXPECT_GT(tally.out, 4000);
    EXPECT_LT(tally.unsure, 80);
}

TEST(ShapeOverlap, BoxContainingBoxMeetsIt) {
    // Deep inside: no face or edge of either box is near the other's.
    btTransform big = Identity(), small = Identity();
    small.setOrigin(btVector3(3, 0.5f, -2));
    EXPECT_TRUE(BoxBoxOverlap(big, btVector3(10, 2, 10), small, btVector3(1, 0.5f, 2), kSlop));
    EXPECT_TRUE(ShapesOverlap(OverlapShape::Box(big, btVector3(10, 2, 10)), OverlapShape::Box(small, btVector3(1, 0.5f, 2)),
                              kSlop));
    // Face to face, 5 mm apart (within the slop) and 5 cm apart (not).
    small.setOrigin(btVector3(0, 2.505f + 0.5f, 0));
    EXPECT_TRUE(BoxBoxOverlap(big, btVector3(10, 2.5f, 10), small, btVector3(1, 0.5f, 2), kSlop));
    small.setOrigin(btVector3(0, 2.55f + 0.5f, 0));
    EXPECT_FALSE(BoxBoxOverlap(big, btVector3(10, 2.5f, 10), small, btVector3(1, 0.5f, 2), kSlop));
}

TEST(ShapeOverlap, BoxAndTriangleMeetWhereTheirDistanceSaysTheyDo) {
    Random r;
    Tally tally;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 h(r.Uniform(0.05f, 2), r.Uniform(0.05f, 2), r.Uniform(0.05f, 2));
        const btTransform tb = r.Pose(0.5f);
        // Small and large triangles, some long and thin (a road's), near the box.
        const btScalar size = i % 3 == 0 ? 12.0f : 2.5f;
        const btVector3 centre = r.Point(2.0f);
        btVector3 v[3] = {centre + r.Point(size), centre + r.Point(size), centre + r.Point(size)};
        if (i % 5 == 0) v[2] = v[0] + (v[1] - v[0]) * 0.5f + r.Point(0.2f);
        const DistanceBounds d = Bound(Convex::Box(tb, h), Convex::Triangle(v[0], v[1], v[2]));
        tally.Check(BoxTriangleOverlap(tb, h, v[0], v[1], v[2], kSlop), d, i);
    }
    EXPECT_GT(tally.in, 850);
    EXPECT_GT(tally.out, 2300);
    EXPECT_LT(tally.unsure, 40);
}

TEST(ShapeOverlap, SegmentDistancesAreTheReferenceDistances) {
    Random r;
    auto within = [](btScalar got, const DistanceBounds& d) { return got >= d.lower - 1e-4f && got <= d.upper + 1e-4f; };
    for (int i = 0; i < 3000; ++i) {
        const btVector3 p = r.Point(3), q = i % 4 == 0 ? p : r.Point(3);  // every fourth: a point
        const Convex segment = Convex::Round(p, q, 0);
        // Against a box, a triangle and another segment.
        const btVector3 h(r.Uniform(0.05f, 2), r.Uniform(0.05f, 2), r.Uniform(0.05f, 2));
        const btTransform tb = r.Pose(1.0f);
        const btScalar toBox = std::sqrt(SegmentBoxDistance2(tb, h, p, q));
        const DistanceBounds box = Bound(segment, Convex::Box(tb, h));
        EXPECT_TRUE(within(toBox, box)) << i << ": " << toBox << " not in [" << box.lower << ", " << box.upper << "]";
        const btVector3 v0 = r.Point(3), v1 = r.Point(3), v2 = r.Point(3);
        const btScalar toTriangle = std::sqrt(SegmentTriangleDistance2(p, q, v0, v1, v2));
        const DistanceBounds tri = Bound(segment, Convex::Triangle(v0, v1, v2));
        EXPECT_TRUE(within(toTriangle, tri)) << i << ": " << toTriangle << " not in [" << tri.lower << ", " << tri.upper << "]";
        btVector3 others[2] = {r.Point(3), r.Point(3)};
        if (i % 7 == 0) others[1] = others[0];
        const btScalar toSegment = std::sqrt(SegmentSegmentDistance2(p, q, others[0], others[1]));
        const DistanceBounds seg = Bound(segment, Convex::Round(others[0], others[1], 0));
        EXPECT_TRUE(within(toSegment, seg)) << i << ": " << toSegment << " not in [" << seg.lower << ", " << seg.upper << "]";
    }
}

TEST(ShapeOverlap, SpheresAndCapsulesMeetBoxesAndEachOtherByDistance) {
    Random r;
    Tally tally;
    for (int i = 0; i < 3000; ++i) {
        const btTransform tb = r.Pose(0.5f);
        const btVector3 h(r.Uniform(0.1f, 2), r.Uniform(0.1f, 2), r.Uniform(0.1f, 2));
        const btTransform tc = r.Pose(2.5f);
        const btScalar radius = r.Uniform(0.1f, 1.0f), half = i % 2 ? r.Uniform(0.1f, 1.5f) : 0.0f;
        const OverlapShape round = half > 0 ? OverlapShape::Capsule(tc, radius, half, i % 3)
                                            : OverlapShape::Sphere(tc.getOrigin(), radius);
        const Convex reference = Convex::Round(round.end0, round.end1, radius);
        const DistanceBounds d = Bound(reference, Convex::Box(tb, h));
        tally.Check(ShapesOverlap(round, OverlapShape::Box(tb, h), kSlop), d, i);
        tally.Check(ShapesOverlap(OverlapShape::Box(tb, h), round, kSlop), d, i);
        const OverlapShape other = OverlapShape::Sphere(r.Point(3), r.Uniform(0.1f, 1.0f));
        tally.Check(ShapesOverlap(round, other, kSlop), Bound(reference, Convex::Round(other.end0, other.end1, other.radius)), i);
    }
    EXPECT_GT(tally.in, 1500);
    EXPECT_GT(tally.out, 5500);
    EXPECT_LT(tally.unsure, 50);
}

// A ring of road, two triangles a strip, long and thin and at every angle to the grid's axes,
// on a gentle slope so that the mesh is not flat.
struct Ring {
    std::vector<float> vertices;
    std::vector<int> indices;
    Ring() {
        const int segments = 90;
        for (int i = 0; i < segments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / segments;
            for (const float radius : {40.0f, 52.0f}) {
                vertices.insert(vertices.end(), {radius * std::sin(a), 0.5f * std::sin(3 * a), radius * std::cos(a)});
            }
        }
        for (int i = 0; i < segments; ++i) {
            const int a = 2 * i, b = 2 * ((i + 1) % segments);
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    btVector3 Corner(int triangle, int k) const {
        const int v = indices[3 * triangle + k];
        return btVector3(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
    }
};

TEST(TriangleGrid, RaysFindWhatBulletsRayWalkFinds) {
    Ring ring;
    TriangleGrid grid(ring.vertices.data(), ring.VertexCount(), ring.indices.data(), ring.TriangleCount());
    btTriangleIndexVertexArray arrays(ring.TriangleCount(), ring.indices.data(), 3 * sizeof(int), ring.VertexCount(),
                                      ring.vertices.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape bullet(&arrays, true);
    struct Nearest final : btTriangleRaycastCallback {
        Nearest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
        btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
            hit = true;
            return fraction;
        }
        bool hit = false;
    };
    Random r;
    int hits = 0, longRays = 0;
    for (int i = 0; i < 6000; ++i) {
        // Short near-vertical rays onto the road (suspension), short level ones (sensors) and
        // long ones at any angle.
        const int kind = i % 3;
        const btScalar a = r.Uniform(0, 6.2831853f), radius = r.Uniform(38, 54);
        const btVector3 onRoad(radius * std::sin(a), 0, radius * std::cos(a));
        btVector3 origin, dir;
        btScalar reach;
        if (kind == 0) {
            origin = onRoad + btVector3(r.Uniform(-0.2f, 0.2f), r.Uniform(0.2f, 1.0f), r.Uniform(-0.2f, 0.2f));
            dir = btVector3(r.Uniform(-0.2f, 0.2f), -1, r.Uniform(-0.2f, 0.2f));
            reach = r.Uniform(0.3f, 1.6f);
        } else if (kind == 1) {
            origin = onRoad + btVector3(0, r.Uniform(-0.6f, 0.8f), 0);
            dir = btVector3(r.Uniform(-1, 1), r.Uniform(-0.1f, 0.1f), r.Uniform(-1, 1));
            reach = r.Uniform(1, 8);
        } else {
            origin = r.Point(60);
            dir = r.Point(1);
            reach = r.Uniform(8, 90);
            ++longRays;
        }
        if (dir.length2() < 1e-4f) continue;
        dir.normalize();
        // The grid's answer through the world's mesh test (the same triangle test as Bullet's,
        // so the same answers, ties apart).
        ShapeRayResult got;
        const bool hit = RayMesh(Identity(), grid, origin, dir, reach, got);
        Nearest expected(origin, origin + dir * reach);
        bullet.performRaycast(&expected, origin, origin + dir * reach);
        ASSERT_EQ(hit, expected.hit) << "ray " << i;
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(got.distance, expected.m_hitFraction * reach, 1e-3f) << "ray " << i;
    }
    EXPECT_GT(hits, 1000);  // most of the long random rays miss the ring
    EXPECT_GT(longRays, 1500);
}

TEST(TriangleGrid, BoxQueriesListEveryTriangleTheBoxMeets) {
    Ring ring;
    TriangleGrid grid(ring.vertices.data(), ring.VertexCount(), ring.indices.data(), ring.TriangleCount());
    Random r;
    int meeting = 0, none = 0;
    for (int i = 0; i < 3000; ++i) {
        const btScalar a = r.Uniform(0, 6.2831853f), radius = r.Uniform(36, 56);
        btTransform box = r.Pose(0);
        box.setOrigin(btVector3(radius * std::sin(a), r.Uniform(-1.5f, 1.5f), radius * std::cos(a)));
        const btVector3 h(r.Uniform(0.2f, 3), r.Uniform(0.1f, 1), r.Uniform(0.2f, 3));
        // Every triangle tested on its own...
        bool any = false;
        for (int t = 0; t < ring.TriangleCount() && !any; ++t)
            any = BoxTriangleOverlap(box, h, ring.Corner(t, 0), ring.Corner(t, 1), ring.Corner(t, 2), kSlop);
        // ... and through the grid, first with no hint, then with a wrong one.
        int witness = -1;
        const OverlapShape mesh = OverlapShape::Mesh(Identity(), grid);
        EXPECT_EQ(ShapesOverlap(OverlapShape::Box(box, h), mesh, kSlop, &witness), any) << i;
        if (any) {
            ASSERT_GE(witness, 0);
            const TriangleGrid::Triangle& t = grid.At(witness);
            EXPECT_TRUE(BoxTriangleOverlap(box, h, t.v0, t.v1, t.v2, kSlop)) << i;
        }
        int wrong = (i * 37) % ring.TriangleCount();
        EXPECT_EQ(ShapesOverlap(mesh, OverlapShape::Box(box, h), kSlop, &wrong), any) << i;
        meeting += any;
        none += !any;
    }
    EXPECT_GT(meeting, 1500);
    EXPECT_GT(none, 800);
}

// A car's body driven round a circuit's sheet, its triangle of last step handed on as the next
// step's hint (as the world's trigger pairs do), must get the answer of every triangle tested on
// its own: cutting the sheet, tilted, rolled, bouncing off it and back (so that a hint is at hand
// when the box has just left it) and hovering just inside or outside the slop, where only the
// full test may decide.
TEST(ShapeOverlap, BoxDrivenAlongASheetWithLastStepsTriangleAsHintMeetsItExactlyWhenATriangleDoes) {
    Ring ring;
    TriangleGrid grid(ring.vertices.data(), ring.VertexCount(), ring.indices.data(), ring.TriangleCount());
    const OverlapShape mesh = OverlapShape::Mesh(Identity(), grid);
    const btVector3 h(0.9f, 0.3f, 2.2f);
    struct Lap {
        btScalar height;  // m of the box's centre over the sheet
        btScalar bounce;  // m up and down about that height, every 40 steps
        btScalar roll;    // rad about the direction of travel
        btScalar radius;  // m from the ring's centre (the sheet spans 40 to 52)
        int least, most;  // steps of the 900 that must meet the sheet
    };
    const Lap laps[] = {
        {0.0f, 0.0f, 0.0f, 46.0f, 900, 900},                  // cutting it, level
        {0.1f, 0.0f, 0.35f, 44.0f, 900, 900},                 // cutting it, rolled
        {0.3f, 0.2f, 0.0f, 46.0f, 300, 600},                  // bouncing off its top and back
        {-0.3f, 0.2f, 0.2f, 48.0f, 300, 850},                 // the same from below, rolled
        {0.3f + 0.5f * kSlop, 0.0f, 0.0f, 46.0f, 900, 900},   // hovering within the slop
        {0.3f + 3.0f * kSlop, 0.0f, 0.0f, 46.0f, 0, 0},       // hovering clear of it
        {0.0f, 0.0f, 0.2f, 51.5f, 900, 900},                  // half over the outer edge
        {0.0f, 0.0f, 0.0f, 53.2f, 0, 0},                      // just off the outer edge
    };
    for (const Lap& lap : laps) {
        int witness = -1, meeting = 0;
        for (int step = 0; step < 900; ++step) {
            const btScalar a = 6.2831853f * step / 900;
            // The sheet's height and slope where the box is: y = 0.5 sin(3a).
            const btScalar y = 0.5f * std::sin(3 * a), slope = 1.5f * std::cos(3 * a) / lap.radius;
            const btScalar up = lap.height + lap.bounce * std::sin(6.2831853f * step / 40);
            // Local z (the box's long axis) along the direction of travel, round the ring.
            btQuaternion heading(btVector3(0, 1, 0), a + 1.5707963f), pitch(btVector3(1, 0, 0), -std::atan(slope)),
                roll(btVector3(0, 0, 1), lap.roll);
            const btTransform box(heading * pitch * roll,
                                  btVector3(lap.radius * std::sin(a), y + up, lap.radius * std::cos(a)));
            bool any = false;
            for (int t = 0; t < ring.TriangleCount() && !any; ++t)
                any = BoxTriangleOverlap(box, h, ring.Corner(t, 0), ring.Corner(t, 1), ring.Corner(t, 2), kSlop);
            ASSERT_EQ(ShapesOverlap(OverlapShape::Box(box, h), mesh, kSlop, &witness), any)
                << "height " << lap.height << " radius " << lap.radius << " step " << step;
            if (any) {
                ASSERT_GE(witness, 0);
                const TriangleGrid::Triangle& t = grid.At(witness);
                EXPECT_TRUE(BoxTriangleOverlap(box, h, t.v0, t.v1, t.v2, kSlop));
            }
            meeting += any;
        }
        // Each lap is what its comment says, so that each case is really met.
        EXPECT_GE(meeting, lap.least) << "height " << lap.height << " radius " << lap.radius;
        EXPECT_LE(meeting, lap.most) << "height " << lap.height << " radius " << lap.radius;
    }
}

}  // namespace
}  // namespace racer
