// The three circuits as data, and what the race logic relies on in their geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "race/circuits/CircuitLayout.h"

namespace racer {
namespace {

// Circular difference of two distances along a circuit of the given length.
float AlongGap(float a, float b, float length) {
    // Take the shorter way round the loop, so two points on either side of the start line come out
    // close. On a 1200 m circuit, 1199.8 and 0 give d = 1199.8 and a result of 0.2.
    float d = std::fmod(std::abs(a - b), length);
    return std::min(d, length - d);
}

// Linear scan in which one containing box is enough. An empty list gives false, so coverage checks
// fail on a circuit without volumes, while the checks for a clear road would pass.
bool InsideAny(const std::vector<OrientedBox>& boxes, const Vec3& p) {
    for (const OrientedBox& b : boxes)
        if (b.Contains(p)) return true;
    return false;
}

// Loads each circuit once and shares it between the tests. The reference stays valid when other
// circuits are added later, because std::map does not move its elements on insertion.
const CircuitLayout& Circuit(int number) {
    static std::map<int, CircuitLayout> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        Logger log;
        log.SetEchoToStderr(false);
        log.BeginCapture();
        std::optional<CircuitLayout> layout = LoadCircuit(RACER_DATA_DIR, number, log);
        EXPECT_TRUE(layout.has_value()) << (log.Lines().empty() ? "" : log.Lines().front());
        // A shipped file must load without a single log line, so a warning counts as a failure
        // even when a layout comes back.
        EXPECT_TRUE(log.Lines().empty());
        // A failed load is cached as an empty layout. The failures above are then recorded only in
        // the first test that asks for this circuit, and later tests see empty containers.
        it = cache.emplace(number, layout ? std::move(*layout) : CircuitLayout{}).first;
    }
    return it->second;
}

// One row per shipped circuit. Lengths and widths are in metres and both ends of each range are
// allowed. The name doubles as the test name suffix, so it may hold only letters, digits and
// underscores.
struct Expected {
    int number;
    const char* name;
    float minLength, maxLength;
    float minWidth, maxWidth;
};

class ShippedCircuit : public testing::TestWithParam<Expected> {
protected:
    // Refers to the cached layout, which outlives the fixture. It is const because the tests of
    // one circuit share it; a test that needs a changed layout must take a copy.
    const CircuitLayout& c = Circuit(GetParam().number);
};

TEST_P(ShippedCircuit, HasItsNameSizeAndWidth) {
    const Expected& e = GetParam();
    // An empty centre line would let the width loop below pass without checking anything.
    ASSERT_FALSE(c.centreLine.empty());
    EXPECT_EQ(c.name, e.name);
    EXPECT_GE(c.length, e.minLength);
    EXPECT_LE(c.length, e.maxLength);
    for (const CentreSample& s : c.centreLine) {
        ASSERT_GE(s.width, e.minWidth) << "at " << s.distance << " m";
        ASSERT_LE(s.width, e.maxWidth) << "at " << s.distance << " m";
    }
}

TEST_P(ShippedCircuit, NodePathsAreClosedLoopsNumberedAlike) {
    // Both paths are walked with one index, so the equal sizes asserted here also keep the lookups
    // into the opponent path in range.
    const int n = static_cast<int>(c.playerNodes.size());
    ASSERT_GE(n, kMinNodeCount);
    ASSERT_EQ(c.opponentNodes.size(), c.playerNodes.size());
    // Node 0 of both paths on the start line.
    EXPECT_LT(AlongGap(c.Project(c.playerNodes[0]).distance, 0.0f, c.length), 0.5f);
    EXPECT_LT(AlongGap(c.Project(c.opponentNodes[0]).distance, 0.0f, c.length), 0.5f);
    // Only read from node 1 on. The step from the last node back to node 0 is left out of the
    // order check, since distance drops back to the start there.
    float previous = -1.0f;
    for (int i = 0; i < n; ++i) {
        for (const auto* path : {&c.playerNodes, &c.opponentNodes}) {
            // The modulo makes the last node's successor node 0, so the closing leg is held to the
            // same spacing limits as the others.
            const float gap = glm::length((*path)[(i + 1) % n] - (*path)[i]);
            EXPECT_GE(gap, kMinNodeSeparation) << "node " << i;
            EXPECT_LE(gap, 40.0f) << "node " << i;  // the wrap from the last node too
        }
        const CircuitProjection player = c.Project(c.playerNodes[i]);
        const CircuitProjection opponent = c.Project(c.opponentNodes[i]);
        // The position tracker compares the two indexes directly.
        EXPECT_LT(AlongGap(player.distance, opponent.distance, c.length), 3.0f) << "node " << i;
        // An opponent node keeps 1.5 m from the road edge: on a 12 m road its lateral offset must
        // stay below 4.5 m. Player nodes, checked next, lie on the centre line to within 0.1 m.
        EXPECT_LT(std::abs(opponent.lateral), opponent.width * 0.5f - 1.5f) << "node " << i;
        EXPECT_LT(std::abs(player.lateral), 0.1f) << "node " << i;
        if (i > 0) {
            EXPECT_GT(player.distance, previous) << "nodes follow the direction of travel, node " << i;
        }
        previous = player.distance;
    }
}

TEST_P(ShippedCircuit, OpponentsDrivingStraightAtTheirNextNodeStayOnTheRoad) {
    const int n = static_cast<int>(c.opponentNodes.size());
    for (int i = 0; i < n; ++i) {
        const Vec3 a = c.opponentNodes[i];
        const Vec3 b = c.opponentNodes[(i + 1) % n];
        // Samples the straight leg at steps of a twentieth. If rounding carries the last step past
        // 1, nothing is lost, because the end node is tested as t = 0 of the following leg.
        for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
            // The chord between two nodes cuts across a bend, so each point is projected afresh
            // and judged against the road width at the place it lands, not at either node.
            const CircuitProjection p = c.Project(a + (b - a) * t);
            // A metre of car half-width inside the edge.
            ASSERT_LT(std::abs(p.lateral), p.width * 0.5f - 1.0f) << "between nodes " << i << " and " << i + 1;
        }
    }
}

TEST_P(ShippedCircuit, CircuitVolumesCoverTheRoadWithoutGaps) {
    // Samples every metre of road. A hole in the volumes shorter than that can fall between two
    // samples.
    for (float d = 0.0f; d < c.length; d += 1.0f) {
        const CentreSample s = c.SampleAt(d);
        for (const float across : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
            {
                // Stops 5 cm short of the edge so that rounding at the boundary does not count as
                // a gap. On a 12 m road the outermost points lie 5.95 m from the centre.
                const float lateral = across * (s.width * 0.5f - 0.05f);
                for (const float height : {0.3f, 1.5f}) {
                    const Vec3 p = s.position + s.right * lateral + kUp * height;
                    ASSERT_TRUE(InsideAny(c.circuitVolumes, p))
                        << "gap at " << d << " m, " << lateral << " m across, " << height << " m up";
                }
            }
        }
    }
}

// True if the vertical line through p crosses a triangle of the sheet at that height.
bool UnderSheet(const CircuitLayout& c, const Vec3& p, float height) {
    const CircuitMesh& sheet = c.circuitSheet;
    const int samples = static_cast<int>(c.centreLine.size());
    // Turns the distance into a centre sample index, which relies on the samples being evenly
    // spaced. With 1000 samples on 1200 m the spacing is 1.2 m, so 60 m along gives sample 50.
    const int near = static_cast<int>(c.Project(p).distance / (c.length / samples));
    const int perSheet = samples * 2;  // triangles per sheet
    for (size_t level = 0; level < kCircuitSheetHeights.size(); ++level) {
        // Exact float comparison works because the callers pass values taken from this same array.
        // Any other height matches no level and the function returns false.
        if (kCircuitSheetHeights[level] != height) continue;
        // Searching two rows either way absorbs the rounding of the index and the slant of the
        // rows in bends, without scanning the whole sheet.
        for (int k = near - 2; k <= near + 2; ++k) {
            // The second modulo is needed because % keeps the sign in C++: near the start line k
            // can be -1, which with 1000 samples must become row 999.
            const int row = ((k % samples) + samples) % samples;
            for (int half = 0; half < 2; ++half) {
                // The sheets lie one after another in the index list, with two triangles per row
                // and three indices per triangle. For level 1, row 5, half 1 and 1000 samples this
                // is (2000 + 10 + 1) * 3 = 6033.
                const size_t t = (level * perSheet + row * 2 + half) * 3;
                Vec3 v[3];
                for (int i = 0; i < 3; ++i) v[i] = sheet.vertices[sheet.indices[t + i]].position;
                // Signed side test in the ground plane, ignoring y. A point is inside when it is
                // on the same side of all three edges; accepting both signs makes the winding
                // irrelevant, and zero counts as inside so that shared edges leave no seam.
                auto edge = [&](const Vec3& a, const Vec3& b) { return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x); };
                const float e0 = edge(v[0], v[1]), e1 = edge(v[1], v[2]), e2 = edge(v[2], v[0]);
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) {
                    // The plan view match alone is not enough: the triangle must also lie at the
                    // sheet height above the road here. Only the first corner is compared, and the
                    // 0.2 m tolerance allows for slope across the triangle.
                    if (std::abs(v[0].y - (c.SampleAt(c.Project(p).distance).position.y + height)) < 0.2f) return true;
                }
            }
        }
    }
    return false;
}

TEST_P(ShippedCircuit, CircuitSheetSpansTheRoadAtBothHeights) {
    // Two triangles, so six indices, per centre sample at each height. UnderSheet computes its
    // offsets from this layout, so the size has to hold before it is called.
    ASSERT_EQ(c.circuitSheet.indices.size(), kCircuitSheetHeights.size() * c.centreLine.size() * 6);
    for (float d = 0.0f; d < c.length; d += 2.0f) {
        const CentreSample s = c.SampleAt(d);
        const float edge = s.width * 0.5f - 0.1f;
        for (const float lateral : {-edge, -s.width * 0.25f, 0.0f, edge}) {
            for (const float height : kCircuitSheetHeights) {
                ASSERT_TRUE(UnderSheet(c, s.position + s.right * lateral, height))
                    << "no sheet at " << d << " m, " << lateral << " m across, height " << height;
            }
        }
        // On the run-off, past the kerbs, the car is off the circuit.
        const Vec2 runOff = c.RunOffAt(d);
        for (const float side : {-1.0f, 1.0f}) {
            // x is the run-off on the left, where lateral offsets are negative, and y the run-off
            // on the right.
            const float gap = side < 0.0f ? runOff.x : runOff.y;
            // Tries half a metre past the road edge and 0.3 m short of the barrier line, the two
            // ends of the run-off.
            for (const float into : {0.5f, gap - 0.3f})
                EXPECT_FALSE(UnderSheet(c, s.position + s.right * (side * (s.width * 0.5f + into)), kCircuitSheetHeights[0]))
                    << d << " m, side " << side;
        }
    }
}

TEST_P(ShippedCircuit, CheckpointsSpanTheRoadAtTheirNodesInsideTheCircuit) {
    // The start trigger serves node 0 and the checkpoints serve the nodes after it, hence one
    // checkpoint fewer than nodes.
    ASSERT_EQ(c.checkPoints.size() + 1, c.playerNodes.size());
    auto check = [&](const OrientedBox& trigger, const Vec3& node, int index) {
        EXPECT_TRUE(trigger.Contains(node)) << "node " << index;
        EXPECT_TRUE(InsideAny(c.circuitVolumes, trigger.centre)) << "node " << index;
        const CentreSample s = c.SampleAt(c.Project(node).distance);
        // Edge to edge, and deep enough that a car at 70 m/s moving 1.4 m per step is
        // seen inside in at least one step wherever it crosses.
        for (const float across : {-0.5f, 0.5f})
            for (const float along : {-0.75f, 0.75f})
                EXPECT_TRUE(trigger.Contains(s.position + s.right * (across * s.width) + s.forward * along + kUp * 0.5f))
                    << "node " << index;
        // The full depth must cover two steps of travel: 70 m/s for 0.02 s is 1.4 m, so at least
        // 2.8 m.
        EXPECT_GE(trigger.halfExtents.z * 2.0f, 2.0f * 70.0f * 0.02f);
    };
    check(c.startTrigger, c.playerNodes[0], 0);
    // Checkpoint i belongs to node i + 1, since node 0 is already taken by the start trigger.
    for (size_t i = 0; i < c.checkPoints.size(); ++i) check(c.checkPoints[i], c.playerNodes[i + 1], static_cast<int>(i + 1));
}

TEST_P(ShippedCircuit, CarsStartOnTheRoadFacingAlongItBehindTheStartTrigger) {
    // The player goes in first, so place 0 in the failure messages is the player and place k is
    // opponent k - 1.
    std::vector<StartPlace> places{c.playerStart};
    places.insert(places.end(), c.opponentGrid.begin(), c.opponentGrid.end());
    ASSERT_EQ(c.opponentGrid.size(), static_cast<size_t>(kOpponentGridSize));
    for (size_t k = 0; k < places.size(); ++k) {
        const StartPlace& place = places[k];
        const CircuitProjection p = c.Project(place.position);
        const CentreSample s = c.SampleAt(p.distance);
        EXPECT_TRUE(InsideAny(c.circuitVolumes, place.position)) << "place " << k;
        EXPECT_LT(std::abs(p.lateral), p.width * 0.5f - 1.2f) << "place " << k;
        // A dot product above 0.99 allows a heading error of about 8 degrees from the road
        // direction.
        EXPECT_GT(glm::dot(place.rotation * kForward, s.forward), 0.99f) << "place " << k;
        // Behind the start line: a lap starts when the player's car leaves the start
        // trigger, so it must drive through it first. The car's nose (2.5 m ahead of
        // its origin) stays out of the trigger.
        const float behind = c.length - p.distance;
        // Half the trigger depth plus the 2.5 m nose: a trigger 4 m deep asks for more than 4.5 m
        // behind the line.
        EXPECT_GT(behind, c.definition.triggerDepth * 0.5f + 2.5f) << "place " << k;
        // Also catches a car placed ahead of the line. At 3 m along a 1200 m circuit, behind would
        // be 1197, which passes the check above but fails here.
        EXPECT_LT(behind, 40.0f) << "place " << k;
        EXPECT_FALSE(c.startTrigger.Contains(place.position + (place.rotation * kForward) * 2.5f)) << "place " << k;
        for (size_t j = 0; j < k; ++j)
            EXPECT_GE(glm::length(places[j].position - place.position), 4.0f) << "places " << j << " and " << k;
    }
    // The player starts last, sixth, so nobody starts behind it; and no car starts inside the
    // last checkpoint (its exit would count before the race).
    for (const StartPlace& g : c.opponentGrid)
        EXPECT_LT(c.length - c.Project(g.position).distance, c.length - c.Project(c.playerStart.position).distance);
    // Tests points from 2.5 m behind the origin to 2.5 m ahead of it, because one end of a car can
    // be in the box while its origin is outside.
    for (const StartPlace& place : places)
        for (const float along : {-2.5f, 0.0f, 2.5f})
            EXPECT_FALSE(c.checkPoints.back().Contains(place.position + (place.rotation * kForward) * along, 0.5f));
}

// racer --opponents: the grid extended backwards holds the largest field on every circuit,
// each car on the road facing along it, none on another, and the standard grid unchanged.
TEST_P(ShippedCircuit, ExtendedGridHoldsTheLargestFieldOnTheRoad) {
    ASSERT_GE(c.MaxOpponents(), kMaxOpponents);
    const std::optional<std::vector<StartPlace>> places = c.OpponentPlaces(kMaxOpponents);
    ASSERT_TRUE(places.has_value());
    ASSERT_EQ(places->size(), static_cast<size_t>(kMaxOpponents));
    for (size_t k = 0; k < c.opponentGrid.size(); ++k)
        EXPECT_EQ((*places)[k].position, c.opponentGrid[k].position) << "place " << k;
    std::vector<StartPlace> all{c.playerStart};
    all.insert(all.end(), places->begin(), places->end());
    for (size_t k = 0; k < all.size(); ++k) {
        const CircuitProjection p = c.Project(all[k].position);
        EXPECT_LT(std::abs(p.lateral), p.width * 0.5f - 1.2f) << "place " << k;
        // Looser than for the standard grid, about 18 degrees, as the longer field reaches further
        // back round the circuit. For the same reason there is no 40 m limit behind the line here.
        EXPECT_GT(glm::dot(all[k].rotation * kForward, c.SampleAt(p.distance).forward), 0.95f) << "place " << k;
        EXPECT_GT(c.length - p.distance, c.definition.triggerDepth * 0.5f + 2.5f) << "place " << k;
        for (size_t j = 0; j < k; ++j)
            EXPECT_GE(glm::length(all[j].position - all[k].position), 4.0f) << "places " << j << " and " << k;
    }
    // Zero opponents is a valid request and gives an empty list, whereas a negative or too large
    // count gives no list at all.
    EXPECT_EQ(c.OpponentPlaces(0)->size(), 0u);
    EXPECT_EQ(c.OpponentPlaces(3)->size(), 3u);
    EXPECT_FALSE(c.OpponentPlaces(-1).has_value());
    EXPECT_FALSE(c.OpponentPlaces(kMaxOpponents + 1).has_value());
}

// A short loop holds no more than fits in half of it; the standard grid always stays.
TEST(CircuitGrid, ShortLoopRefusesALargeField) {
    // Works on a copy, since the cached circuit is shared with the other tests.
    CircuitLayout layout = Circuit(1);
    // Makes half the loop exactly the front gap plus ten grid steps. With a front of 10 m and a
    // step of 8 m the length would be 180 m and half of it 90 m, room for ten cars. Only the
    // length changes, so this tests the capacity rule and not the positions.
    layout.length = 2.0f * (layout.gridFront + 10.0f * layout.gridStep);
    EXPECT_EQ(layout.MaxOpponents(), 10);
    EXPECT_TRUE(layout.OpponentPlaces(10).has_value());
    EXPECT_FALSE(layout.OpponentPlaces(11).has_value());
}

TEST_P(ShippedCircuit, BarriersAreGaplessAndOffTheRoad) {
    const CircuitDefinition& d = c.definition;
    for (float at = 0.0f; at < c.length; at += 0.5f) {
        const CentreSample s = c.SampleAt(at);
        for (const float side : {-1.0f, 1.0f}) {
            // Inner face, middle and outer face: a bend opens its wedge on the outside.
            for (const float depth : {0.2f, 0.5f, 0.8f}) {
                const Vec2 runOff = c.RunOffAt(at);
                // Distance from the centre line to a point inside the barrier. With a 12 m road, 5
                // m of run-off and a barrier 1 m thick, depth 0.2 gives 6 + 5 + 0.2 = 11.2 m.
                const float line = s.width * 0.5f + (side < 0.0f ? runOff.x : runOff.y) + d.barrierThickness * depth;
                ASSERT_TRUE(InsideAny(c.barriers, s.position + s.right * (side * line) + kUp * (d.barrierHeight * 0.5f)))
                    << "barrier gap at " << at << " m, side " << side << ", depth " << depth;
            }
        }
        // The reverse check: both road edges and the centre must be clear of barriers, half a
        // metre up.
        for (const float across : {-0.5f, 0.0f, 0.5f})
            ASSERT_FALSE(InsideAny(c.barriers, s.position + s.right * (across * s.width) + kUp * 0.5f))
                << "barrier on the road at " << at << " m";
    }
}

TEST_P(ShippedCircuit, EachBarrierBoxOverlapsTheNextOne) {
    for (size_t i = 0; i < c.barriers.size(); ++i) {
        const OrientedBox& b = c.barriers[i];
        const Vec3 along = b.rotation * kForward;
        for (const float end : {-1.0f, 1.0f}) {
            // A tenth of a metre past this box's own end must lie in a neighbour.
            const Vec3 beyond = b.centre + along * (end * (b.halfExtents.z + 0.1f));
            bool covered = false;
            // Any other box may cover the point, not just the next in the list, so the order of
            // the barriers and the split into left and right do not matter. The search stops at
            // the first hit.
            for (size_t j = 0; j < c.barriers.size() && !covered; ++j) covered = j != i && c.barriers[j].Contains(beyond);
            ASSERT_TRUE(covered) << "barrier " << i << " ends in a gap";
        }
    }
}

TEST_P(ShippedCircuit, RoadMeshIsWholeUpwardAndFreeOfSlivers) {
    const CircuitMesh& road = c.road;
    ASSERT_EQ(road.indices.size() % 3, 0u);
    const CircuitMesh kerbs = MakeKerbs(c);
    double area = 0.0;
    for (const CircuitMesh* mesh : {&c.road, &kerbs}) {
        for (size_t t = 0; t < mesh->indices.size(); t += 3) {
            ASSERT_LT(mesh->indices[t + 2], mesh->vertices.size());
            const Vec3 a = mesh->vertices[mesh->indices[t]].position;
            const Vec3 b = mesh->vertices[mesh->indices[t + 1]].position;
            const Vec3 cc = mesh->vertices[mesh->indices[t + 2]].position;
            // The cross product serves three checks: its y sign tells which way the triangle
            // faces, and its length is twice the area, used for the altitude and the area sum.
            const Vec3 n = glm::cross(b - a, cc - a);
            ASSERT_GT(n.y, 0.0f) << "triangle " << t / 3 << " faces down";
            const float longest = std::max({glm::length(b - a), glm::length(cc - b), glm::length(a - cc)});
            // Twice the area divided by the longest side. A 3-4-5 triangle gives 12 / 5 = 2.4 and
            // a ratio of about 2.1, within the limit of 4. Degenerate triangles have already
            // failed the facing check, so nothing divides by zero.
            const float height = glm::length(n) / longest;  // smallest altitude
            ASSERT_LT(longest / height, 4.0f) << "sliver triangle " << t / 3;
            if (mesh == &c.road) area += 0.5 * glm::length(n);
        }
    }
    double expected = 0.0;
    // Each sample stands for a strip as wide as the road and one sample spacing long. In bends the
    // outside gains about what the inside loses, so the mesh area should agree within 2 percent;
    // overlapping or absent pieces would shift it.
    for (const CentreSample& s : c.centreLine) expected += s.width * (c.length / c.centreLine.size());
    EXPECT_NEAR(area / expected, 1.0, 0.02);
    int kerbRed = 0;
    // The comparison adds 1 for each red vertex. The two checks below then require both red
    // vertices and vertices of another material.
    for (const CircuitVertex& v : kerbs.vertices) kerbRed += v.material == kKerbRed;
    EXPECT_GT(kerbRed, 0);
    EXPECT_LT(kerbRed, static_cast<int>(kerbs.vertices.size()));
}

TEST_P(ShippedCircuit, TerrainLiesJustUnderTheRoadAndAroundIt) {
    // Centre height plus half height is the top of the slab only while the terrain box stands
    // upright.
    const float top = c.terrain.centre.y + c.terrain.halfExtents.y;
    for (const CentreSample& s : c.centreLine) {
        ASSERT_GT(s.position.y - top, 0.0f);
        ASSERT_LE(s.position.y - top, 0.1f);
    }
    // Takes only the barrier's position in plan and tests it half a metre below the surface, so
    // the ground must reach out beneath every barrier centre.
    for (const OrientedBox& b : c.barriers) EXPECT_TRUE(c.terrain.Contains({b.centre.x, top - 0.5f, b.centre.z}));
}

TEST_P(ShippedCircuit, BrakeZonesLeadIntoCornersAndNeverOverlap) {
    const int number = GetParam().number;
    // Circuit 1 has no minimum number of zones. If it has none, the loop below simply does not
    // run.
    if (number > 1) {
        EXPECT_GE(c.brakeZones.size(), 3u);
    }
    for (size_t i = 0; i < c.brakeZones.size(); ++i) {
        const BrakeZoneLayout& z = c.brakeZones[i];
        EXPECT_GE(z.maxSpeedLimit, 30.0f);
        EXPECT_LE(z.maxSpeedLimit, 150.0f);
        EXPECT_LT(z.cornerRadius, c.definition.brakeZoneMaxRadius);
        float span = z.endDistance - z.startDistance;
        // A zone may run across the start line. From 1190 to 15 on a 1200 m circuit the difference
        // is -1175, and adding the length gives the true 25 m.
        if (span < 0.0f) span += c.length;
        EXPECT_GE(span, 15.0f);
        EXPECT_TRUE(z.box.Contains(c.SampleAt(z.startDistance + 1.0f).position + kUp * 0.5f)) << "zone " << i;
        EXPECT_TRUE(z.box.Contains(c.SampleAt(z.endDistance - 1.0f).position + kUp * 0.5f)) << "zone " << i;
        // Leaving a zone gives the opponent its own speed back, so the next zone must not
        // begin inside this one.
        const BrakeZoneLayout& next = c.brakeZones[(i + 1) % c.brakeZones.size()];
        // With a single zone the modulo makes next the zone itself, which would of course contain
        // its own start.
        if (&next != &z) {
            EXPECT_FALSE(z.box.Contains(c.SampleAt(next.startDistance + 0.5f).position + kUp * 0.5f)) << "zone " << i;
        }
        // Compares every pair of zones. Radii within half a metre of each other count as equal and
        // may have their limits in either order, and a tighter corner may share the same limit.
        for (const BrakeZoneLayout& other : c.brakeZones) {
            // Tighter corners, slower limits.
            if (other.cornerRadius < z.cornerRadius - 0.5f) {
                EXPECT_LE(other.maxSpeedLimit, z.maxSpeedLimit);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ShippedCircuit,
                         testing::Values(Expected{1, "Easy", 1100.0f, 1300.0f, 13.0f, 16.0f},
                                         Expected{2, "Medium", 1500.0f, 1700.0f, 11.0f, 13.0f},
                                         Expected{3, "Hard", 1850.0f, 2150.0f, 9.0f, 11.0f}),
                         [](const testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });

// --- Bad circuit files ---------------------------------------------------------------------

struct BadCase {
    // Becomes the test name suffix, so it must be unique in the table and free of spaces and
    // punctuation.
    const char* label;
    const char* text;
    const char* problem;  // expected in the one log line
};

// Points in the messages are numbered from 0, so the second point is point 1. Each text has to get
// past the checks made before the one it aims at: LoopTooLong keeps its coordinates at the
// permitted 20000 limit, and its four sides of 40000 m then make the 160000 m reported.
const BadCase kBadCases[] = {
    {"NotJson", R"({"name": "X", "points": [)", "malformed JSON"},
    {"NotAnObject", R"([1, 2, 3])", "one JSON object"},
    {"NoPoints", R"({"name": "X", "width": 12})", "missing field \"points\""},
    {"NoName", R"({"width": 12, "points": []})", "missing field \"name\""},
    {"PointWithoutX", R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"z": 100}]})",
     "missing field \"x\" in point 1"},
    {"PointWithoutWidth", R"({"name": "X", "points": [{"x": 0, "z": 0}]})", "missing field \"width\" in point 0"},
    {"TextForNumber", R"({"name": "X", "width": "wide", "points": []})", "field \"width\" must be a number"},
    {"MisspeltField", R"({"name": "X", "widht": 12, "points": []})", "unknown field \"widht\""},
    {"TooFewPoints",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 300, "z": 0}, {"x": 150, "z": 300}]})",
     "at least 4 control points, has 3"},
    {"FigureEight",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 200, "z": 200}, {"x": 400, "z": 200},
        {"x": 400, "z": 0}, {"x": 200, "z": 0}, {"x": 0, "z": 200}, {"x": -200, "z": 200}, {"x": -200, "z": 0}]})",
     "centre line crosses itself"},
    {"TooShortForItsNodes",
     R"({"name": "X", "width": 10, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 40}, {"x": 40, "z": 40}, {"x": 40, "z": 0}]})",
     "apart (at least 25 m needed)"},
    // Run-off fading round a loop shorter than the fade: the sanitizer flavour sees any read
    // outside the samples.
    {"TinyLoopWithRunOff",
     R"({"name": "X", "width": 6, "runOffCorner": 5, "kerbWidth": 0.5, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 10},
        {"x": 10, "z": 10}, {"x": 10, "z": 0}]})",
     "apart (at least 25 m needed)"},
    {"NodesPackedTooTightly",
     R"({"name": "X", "width": 12, "nodeSpacing": 10, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 300},
        {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "apart (at least 25 m needed)"},
    {"TooNarrow",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 300, "width": 3},
        {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "field \"width\" in point 1 = 3 is outside 6..30"},
    {"HairpinTighterThanTheRoad",
     R"({"name": "X", "width": 14, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 300}, {"x": 8, "z": 306},
        {"x": 16, "z": 300}, {"x": 16, "z": 0}, {"x": 8, "z": -200}]})",
     "too tight"},
    {"LegsTooCloseTogether",
     R"({"name": "X", "width": 14, "points": [{"x": -6, "z": 100}, {"x": -120, "z": 220}, {"x": 0, "z": 320},
        {"x": 120, "z": 220}, {"x": 6, "z": 100}, {"x": 120, "z": -20}, {"x": 0, "z": -120}, {"x": -120, "z": -20}]})",
     "road edges cross"},
    {"CoincidentPoints",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 0.5}, {"x": 0, "z": 300},
        {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "less than 1 m apart"},
    {"FigureOutOfRange",
     R"({"name": "X", "width": 12, "barrierHeight": -1, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 300},
        {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "field \"barrierHeight\""},
    // Damaged files with numbers far out of any circuit's range: one line each, nothing built.
    {"PointFarAway",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 1e20}, {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "field \"z\" in point 1 = 1e+20 is outside -20000..20000"},
    {"PointATeraMetreAway",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 1e12, "z": 300}, {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "field \"x\" in point 1 = 1e+12 is outside -20000..20000"},
    {"PointHighUp",
     R"({"name": "X", "width": 12, "points": [{"x": 0, "z": 0}, {"x": 0, "z": 300, "y": -5000}, {"x": 300, "z": 300}, {"x": 300, "z": 0}]})",
     "field \"y\" in point 1 = -5000 is outside -1000..1000"},
    {"DefaultWidthOutOfRange", R"({"name": "X", "width": 1e30, "points": []})", "field \"width\" = 1e+30 is outside 6..30"},
    {"LoopTooLong",
     R"({"name": "X", "width": 12, "points": [{"x": -20000, "z": -20000}, {"x": -20000, "z": 20000},
        {"x": 20000, "z": 20000}, {"x": 20000, "z": -20000}]})",
     "run 160000 m round, more than the 100000 m allowed"},
};

class BadCircuit : public testing::TestWithParam<BadCase> {};

TEST_P(BadCircuit, FailsWithOneLineNamingTheFileAndTheProblem) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    EXPECT_FALSE(LoadCircuitText(GetParam().text, "broken.json", log).has_value());
    const std::vector<std::string> lines = log.Lines();
    // Exactly one line, so one fault must not set off follow-up messages. It has to be an ASSERT,
    // because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("broken.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().problem), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Table, BadCircuit, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST(CircuitFile, AMissingFileIsNamedInTheLog) {
    Logger log;
    log.SetEchoToStderr(false);
    log.BeginCapture();
    // The full path is kept because the log line must start its message with it, not just with the
    // bare file name.
    const std::string path = (std::filesystem::temp_directory_path() / "no-such-circuit.json").string();
    EXPECT_FALSE(LoadCircuitFile(path, log).has_value());
    EXPECT_TRUE(log.Contains(path + ": cannot open"));
    // The shipped circuits are numbered 1 to 3, so 4 is the first number without a file. The log
    // still holds the line from the load above, which Contains tolerates.
    EXPECT_FALSE(LoadCircuit(RACER_DATA_DIR, 4, log).has_value());
    EXPECT_TRUE(log.Contains("no circuit number 4"));
}

TEST(CircuitFile, PerPointWidthsOverrideTheDefaultAndBlendBetweenPoints) {
    Logger log;
    log.SetEchoToStderr(false);
    // Only point 0 has its own width of 20; the other three take the default of 10, so the width
    // must fall along the first side and rise again along the last.
    const char* text = R"({"name": "Blend", "width": 10, "points": [{"x": 0, "z": 0, "width": 20}, {"x": 0, "z": 300},
        {"x": 300, "z": 300}, {"x": 300, "z": 0}]})";
    const std::optional<CircuitLayout> c = LoadCircuitText(text, "blend.json", log);
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->centreLine.front().width, 20.0f, 0.01f);
    // Both start outside the 10 to 20 range, so the first sample replaces them.
    float narrowest = 100.0f, widest = 0.0f;
    for (const CentreSample& s : c->centreLine) {
        narrowest = std::min(narrowest, s.width);
        widest = std::max(widest, s.width);
    }
    // Together these also rule out overshoot: a blend that dipped below 10 or swung above 20 near
    // a point would fail, as would one that never reached them.
    EXPECT_NEAR(narrowest, 10.0f, 0.01f);
    EXPECT_NEAR(widest, 20.0f, 0.01f);
    // Halfway along the first side the width has fallen halfway.
    EXPECT_NEAR(c->Project({0.0f, 0.0f, 150.0f}).width, 15.0f, 1.0f);
}

}  // namespace
}  // namespace racer
