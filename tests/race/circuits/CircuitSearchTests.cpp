// The layout builder's grid searches against trying every pair: the same answers, and so
// the same layout to the bit, for the shipped circuits and for made-up ones that stress the
// searches (crossings, roads running side by side, long thin loops, far from the origin).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "race/circuits/CircuitSearch.h"

namespace racer {
namespace {

// Every pair tried, in the order the builder's first versions tried them.
class PlainSearch : public CircuitSearch {
public:
    // PlainSearch keeps nothing between calls, since each query below reads the layout it is
    // handed. That leaves it nothing to prepare here, and no stale state can carry over from one
    // layout to the next.
    void BeginLayout(const CircuitLayout&) override {}

    // Segment i runs from point i to the next, and the last segment closes the loop. Only later
    // segments j are tried for each i, so a pair is tested once and the answer is the lowest index
    // of a segment that meets a later one, or -1.
    int FirstSelfCrossing(const std::vector<Vec3>& loop, int skip) override {
        const int n = static_cast<int>(loop.size());
        for (int i = 0; i < n; ++i)
            for (int j = i + skip + 1; j < n; ++j) {
                // n - (j - i) is the gap counted the other way round the loop. It shrinks as j
                // grows, so the inner loop can end here instead of going on. With n = 10, skip = 1
                // and i = 0, j runs from 2 to 8; at 9 the gap is 1, because segment 9 ends where
                // segment 0 starts.
                if (n - (j - i) <= skip) break;  // neighbours across the wrap
                if (FlatSegmentsMeet(loop[i], loop[(i + 1) % n], loop[j], loop[(j + 1) % n])) return i;
            }
        return -1;
    }

    // The index returned belongs to the first loop, so swapping the arguments can change the
    // answer. Both loops are closed, and if either one is empty nothing is tried and the answer is
    // -1.
    int FirstCrossing(const std::vector<Vec3>& first, const std::vector<Vec3>& second) override {
        const int n = static_cast<int>(first.size()), m = static_cast<int>(second.size());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                if (FlatSegmentsMeet(first[i], first[(i + 1) % n], second[j], second[(j + 1) % m])) return i;
        return -1;
    }

    // The unnamed argument is the distance beyond which a limit need not be exact. It is ignored
    // here, so the result is the full answer whatever a caller passes.
    void RunOffLimits(const CircuitLayout& layout, float keep, float, std::vector<Vec2>& limit) override {
        const std::vector<CentreSample>& s = layout.centreLine;
        // Both sides start at the largest float, which a sample keeps if nothing narrows it. The
        // pairs include a sample with itself, so NarrowRunOffLimit has to cope with that.
        limit.assign(s.size(), Vec2(std::numeric_limits<float>::max()));
        for (size_t k = 0; k < s.size(); ++k)
            for (size_t j = 0; j < s.size(); ++j)
                NarrowRunOffLimit(s[k], s[j], layout.length, keep, layout.definition.barrierGap, limit[k]);
    }

    // The range from..to is the box's own stretch, and samples on it are passed over, as the box
    // is expected to cover them. For the others three road points are tested and one inside the
    // box is enough. A box lying between such points without containing one does not count as
    // reaching.
    bool ReachesAnotherStretch(const CircuitLayout& layout, const OrientedBox& box, float from, float to) override {
        for (const CentreSample& s : layout.centreLine) {
            if (!OnAnotherStretch(s.distance, from, to, layout.length)) continue;
            for (int side = 0; side < 3; ++side)
                if (box.Contains(RoadPoint(s, side))) return true;
        }
        return false;
    }
};

// A layout as named runs of 32-bit words: floats by their bits, so -0 and +0 differ.
struct Words {
    // Sections are compared by their place in this list, so both layouts must be flattened in the
    // same order. The names serve only to label a failure.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> sections;
    // The reference points into the list and is good only until the next Begin, which may move the
    // sections to new storage. Finish writing one section before opening another.
    std::vector<std::uint32_t>& Begin(const std::string& name) { return sections.emplace_back(name, std::vector<std::uint32_t>{}).second; }
};
// Comparing bits also lets two NaNs of the same pattern count as equal, which a float comparison
// would report as a difference.
void Put(std::vector<std::uint32_t>& w, float f) { w.push_back(std::bit_cast<std::uint32_t>(f)); }
void Put(std::vector<std::uint32_t>& w, const Vec2& v) { Put(w, v.x), Put(w, v.y); }
void Put(std::vector<std::uint32_t>& w, const Vec3& v) { Put(w, v.x), Put(w, v.y), Put(w, v.z); }
void Put(std::vector<std::uint32_t>& w, const Quat& q) { Put(w, q.w), Put(w, q.x), Put(w, q.y), Put(w, q.z); }
void Put(std::vector<std::uint32_t>& w, const OrientedBox& b) { Put(w, b.centre), Put(w, b.rotation), Put(w, b.halfExtents); }
void Put(std::vector<std::uint32_t>& w, const StartPlace& p) { Put(w, p.position), Put(w, p.rotation); }
void Put(std::vector<std::uint32_t>& w, const CentreSample& s) {
    Put(w, s.position), Put(w, s.forward), Put(w, s.right), Put(w, s.width), Put(w, s.distance), Put(w, s.curvature);
}
void Put(std::vector<std::uint32_t>& w, const BrakeZoneLayout& z) {
    Put(w, z.box), Put(w, z.maxSpeedLimit), Put(w, z.startDistance), Put(w, z.endDistance), Put(w, z.cornerRadius);
}
// Put is chosen by the item's type. The overload for a plain type such as float must stand above
// this template, because lookup by argument finds nothing for a type without a namespace.
template <class T>
void PutAll(Words& words, const std::string& name, const std::vector<T>& items) {
    std::vector<std::uint32_t>& w = words.Begin(name);
    // The count comes first, so lists of different length already differ at word 0. It also shifts
    // the items by one: in a list of Vec2, a difference at word 3 is the x of item 1.
    w.push_back(static_cast<std::uint32_t>(items.size()));
    for (const T& item : items) Put(w, item);
}
// Material and indices are whole numbers and go in as they are, without a bit cast. The index
// count is not written, but a differing number of indices still shows in the section's total size.
void PutMesh(Words& words, const std::string& name, const CircuitMesh& mesh) {
    std::vector<std::uint32_t>& w = words.Begin(name);
    w.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
    for (const CircuitVertex& v : mesh.vertices) Put(w, v.position), Put(w, v.normal), Put(w, v.colour), w.push_back(v.material);
    w.insert(w.end(), mesh.indices.begin(), mesh.indices.end());
}

// Turns everything to be compared into words. A field without a section here could differ unseen,
// so a new field in the layout needs a line of its own.
Words Flatten(const CircuitLayout& c) {
    Words words;
    Put(words.Begin("length"), c.length);
    PutAll(words, "centreLine", c.centreLine);
    PutMesh(words, "road", c.road);
    // Kerbs and markings are not read from the layout but made from it here, so their makers run
    // on both layouts and the results are compared as well.
    PutMesh(words, "kerbs", MakeKerbs(c));
    PutMesh(words, "markings", MakeMarkings(c));
    PutAll(words, "runOff", c.runOff);
    PutMesh(words, "runOffGround", c.runOffGround);
    PutAll(words, "barriers", c.barriers);
    PutAll(words, "circuitVolumes", c.circuitVolumes);
    PutMesh(words, "circuitSheet", c.circuitSheet);
    Put(words.Begin("terrain"), c.terrain);
    PutAll(words, "playerNodes", c.playerNodes);
    PutAll(words, "opponentNodes", c.opponentNodes);
    PutAll(words, "nodeDistances", c.nodeDistances);
    Put(words.Begin("startTrigger"), c.startTrigger);
    PutAll(words, "checkPoints", c.checkPoints);
    PutAll(words, "brakeZones", c.brakeZones);
    Put(words.Begin("playerStart"), c.playerStart);
    PutAll(words, "opponentGrid", c.opponentGrid);
    std::vector<std::uint32_t>& grid = words.Begin("grid");
    Put(grid, c.gridFront), Put(grid, c.gridStep);
    return words;
}

// Builds with the grid searches and with every pair tried; both must agree on success, on
// the error text, and on every bit of the layout. Returns the error (empty on success).
std::string ExpectSameLayout(const CircuitDefinition& def, const std::string& label) {
    CircuitSearch grid;
    PlainSearch plain;
    // Each build gets its own error string, so that the two texts can be compared and neither
    // build sees what the other wrote.
    std::string fastError, plainError;
    const std::optional<CircuitLayout> fast = BuildCircuitLayout(def, fastError, grid);
    const std::optional<CircuitLayout> reference = BuildCircuitLayout(def, plainError, plain);
    EXPECT_EQ(fast.has_value(), reference.has_value()) << label;
    EXPECT_EQ(fastError, plainError) << label;
    // With a layout missing there is nothing to flatten. A disagreement about success has already
    // been reported above, and the caller gets the plain search's error as the reference.
    if (!fast || !reference) return plainError;
    const Words a = Flatten(*fast), b = Flatten(*reference);
    for (size_t s = 0; s < a.sections.size(); ++s) {
        const auto& [name, words] = a.sections[s];
        const std::vector<std::uint32_t>& expected = b.sections[s].second;
        EXPECT_EQ(words.size(), expected.size()) << label << ": " << name;
        // The size check above does not end the function, so the loop stops at the shorter list to
        // stay inside both.
        for (size_t i = 0; i < std::min(words.size(), expected.size()); ++i)
            if (words[i] != expected[i]) {
                ADD_FAILURE() << label << ": " << name << " differs at word " << i;
                // Only the first differing word of a section is reported; the remaining sections
                // are still compared.
                break;
            }
    }
    return {};
}

// The second coordinate of each point becomes z, and the height is 0. Settings not assigned here
// keep the defaults of CircuitDefinition, and callers adjust the returned definition where a case
// needs other values.
CircuitDefinition Definition(std::vector<Vec2> points, float width) {
    CircuitDefinition def;
    def.name = "Made up";
    for (const Vec2& p : points) def.points.push_back({Vec3(p.x, 0.0f, p.y), width});
    def.runOffCorner = 6.0f;
    return def;
}

// An ellipse, driven clockwise seen from above, its radius shaken by up to `wobble`.
CircuitDefinition Ellipse(float rx, float rz, int count, float width, float wobble, std::mt19937& random) {
    // A wobble of 0.4 gives factors from 0.6 to 1.4, and a wobble of 0 leaves the ellipse exact.
    std::uniform_real_distribution<float> shake(1.0f - wobble, 1.0f + wobble);
    std::vector<Vec2> points;
    for (int k = 0; k < count; ++k) {
        // The minus sign sets the direction of travel. With four points and no wobble they are
        // (rx, 0), (0, -rz), (-rx, 0) and (0, rz).
        const float a = -6.2831853f * static_cast<float>(k) / static_cast<float>(count);
        // One factor scales both coordinates, so a point moves along its line from the centre and
        // the points keep their order round it.
        const float r = shake(random);
        points.push_back({rx * r * std::cos(a), rz * r * std::sin(a)});
    }
    return Definition(points, width);
}

// Two long legs joined by hairpins, `gap` metres apart centre to centre.
CircuitDefinition Hairpins(float length, float gap, float width) {
    // The two extra points stand half a gap beyond the legs' ends, midway between them. A length
    // of 600 and a gap of 60 put them at (630, 30) and (-30, 30).
    return Definition({{0.0f, 0.0f}, {length, 0.0f}, {length + gap * 0.5f, gap * 0.5f}, {length, gap}, {0.0f, gap},
                       {-gap * 0.5f, gap * 0.5f}},
                      width);
}

TEST(CircuitSearch, ShippedCircuitsComeOutTheSameToTheBit) {
    Logger log;
    log.SetEchoToStderr(false);
    for (int number = 1; number <= 3; ++number) {
        const std::optional<CircuitLayout> shipped = LoadCircuit(RACER_DATA_DIR, number, log);
        ASSERT_TRUE(shipped.has_value()) << "circuit " << number;
        // Only the definition of the loaded circuit is used; the layout is built afresh by each
        // search. The empty string expected here means that the build succeeded.
        EXPECT_EQ(ExpectSameLayout(shipped->definition, "circuit " + std::to_string(number)), "");
    }
}

TEST(CircuitSearch, MadeUpCircuitsComeOutTheSameWithTheSameErrors) {
    struct Case {
        std::string label;
        CircuitDefinition def;
        std::string problem;  // expected at the start of the error; empty: builds
    };
    std::vector<Case> cases;
    // The diagonals from (0, 0) to (200, 200) and from (200, 0) to (0, 200) cross at (100, 100).
    cases.push_back({"figure of eight",
                     Definition({{0, 0}, {200, 200}, {400, 200}, {400, 0}, {200, 0}, {0, 200}, {-200, 200}, {-200, 0}}, 12),
                     "centre line crosses itself near"});
    // The two passes are 12 m apart at z = 100, while each road reaches 7 m to either side of its
    // centre line. The edges therefore overlap although the centre lines stay apart.
    cases.push_back({"two loops whose road edges meet",
                     Definition({{-6, 100}, {-120, 220}, {0, 320}, {120, 220}, {6, 100}, {120, -20}, {0, -120}, {-120, -20}}, 14),
                     "road edges cross near"});
    cases.push_back({"hairpin legs with room between", Hairpins(600.0f, 60.0f, 12.0f), ""});
    cases.push_back({"hairpin legs far apart", Hairpins(600.0f, 150.0f, 12.0f), ""});
    CircuitDefinition thin = Hairpins(2000.0f, 70.0f, 10.0f);
    thin.sampleSpacing = 1.5f;  // thousands of samples, most of them with a neighbour alongside
    thin.runOffCorner = 30.0f;
    cases.push_back({"long thin loop", thin, ""});
    CircuitDefinition far = Hairpins(500.0f, 80.0f, 14.0f);
    // Near 19000 neighbouring floats are about 0.002 apart, so positions are much coarser here
    // than near the origin.
    for (CircuitControlPoint& p : far.points) p.position += Vec3(19000.0f, 0.0f, -19000.0f);
    cases.push_back({"far from the origin", far, ""});
    CircuitDefinition tight = Definition({{0, 0}, {0, 40}, {40, 40}, {40, 0}}, 8.0f);
    tight.nodeSpacing = 25.0f;
    cases.push_back({"tight little loop", tight, ""});
    // A field of ellipses and wobbly loops: some build, some cross or are too tight; all
    // must agree.
    std::mt19937 random(15);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        CircuitDefinition def = Ellipse(80.0f + 700.0f * unit(random), 80.0f + 700.0f * unit(random),
                                        5 + static_cast<int>(unit(random) * 30.0f), 6.0f + 20.0f * unit(random),
                                        i % 2 == 0 ? 0.0f : 0.4f, random);
        // Multiplying two draws favours small spacings: the range is 1 to 20, but the average is
        // about 5.75.
        def.sampleSpacing = 1.0f + 19.0f * unit(random) * unit(random);
        def.runOffCorner = i % 4 == 0 ? 0.0f : 30.0f * unit(random);
        def.barrierGap = 8.0f * unit(random);
        def.brakeZoneMaxRadius = 200.0f * unit(random);
        def.brakeZoneLength = 10.0f + 120.0f * unit(random);
        // The outcome of a random loop is not known beforehand. The question mark skips the check
        // of the error text below, while the two searches must still agree.
        cases.push_back({"loop " + std::to_string(i), def, "?"});
    }
    int built = 0, failed = 0;
    for (const Case& c : cases) {
        const std::string error = ExpectSameLayout(c.def, c.label);
        if (c.problem != "?") {
            // Only the beginning of the error is compared, so whatever follows the expected words
            // is left open.
            EXPECT_EQ(error.substr(0, c.problem.size()), c.problem) << c.label << ": " << error;
        }
        ++(error.empty() ? built : failed);
    }
    // The random field covers both outcomes.
    EXPECT_GT(built, 10);
    // Both counts include the seven hand-made cases. Without enough of each outcome, agreement
    // would say little about the other one.
    EXPECT_GT(failed, 5);
}

// Closed polylines that stress the grid: crossings at several places (the first must be
// named), touching and overlapping segments, everything on one line, one long segment
// among short ones.
TEST(CircuitSearch, CrossingsAreTheFirstOnesEveryPairWouldFind) {
    std::vector<std::vector<Vec3>> loops;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> step(-20.0f, 20.0f);
    for (int walk = 0; walk < 20; ++walk) {
        std::vector<Vec3> loop{Vec3(0.0f)};
        // The walks take from 60 to 250 steps of up to 20 m along each axis, and the segment back
        // to the start closes them.
        for (int k = 0; k < 60 + walk * 10; ++k) loop.push_back(loop.back() + Vec3(step(random), 0.0f, step(random)));
        loops.push_back(loop);
    }
    loops.push_back({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});                // a square: no crossing
    // Segments 0 and 2 cross at (5, 5).
    loops.push_back({{0, 0, 0}, {10, 0, 10}, {10, 0, 0}, {0, 0, 10}});                // a bow tie
    loops.push_back({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {5, 0, 0}, {30, 0, 0}});     // all on one line
    loops.push_back({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}, {0, 0, 3}, {0, 0, 20}});      // all on one line, zero width
    loops.push_back({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {10, 0, 0.0f}, {0, 0, 10}}); // back along itself
    std::vector<Vec3> comb{{-500, 0, -1}, {500, 0, -1}};
    // The teeth alternate between z = 5 and z = -3, so each slanting segment between them passes
    // through the long one at z = -1. That one is 1000 m long against about 13 m for a slanting
    // segment.
    for (int k = 0; k < 100; ++k) comb.push_back({490.0f - 10.0f * k, 0.0f, k % 2 == 0 ? 5.0f : -3.0f});
    loops.push_back(comb);  // one long segment under a zigzag that crosses it again and again

    CircuitSearch grid;
    PlainSearch plain;
    int crossed = 0;
    for (size_t l = 0; l < loops.size(); ++l) {
        // Skip 0 also tries neighbours, which share an end point. Skip 3 leaves a loop of four
        // points with no pair to try, so the answer there is -1.
        for (const int skip : {0, 1, 3}) {
            const int expected = plain.FirstSelfCrossing(loops[l], skip);
            EXPECT_EQ(grid.FirstSelfCrossing(loops[l], skip), expected) << "loop " << l << ", skip " << skip;
            crossed += expected >= 0;
        }
        const std::vector<Vec3>& other = loops[(l + 1) % loops.size()];
        EXPECT_EQ(grid.FirstCrossing(loops[l], other), plain.FirstCrossing(loops[l], other)) << "loop " << l;
    }
    // Guards against a run in which nearly every answer is -1, where agreement would prove little.
    EXPECT_GT(crossed, 20);
}

// The grid search may leave a limit inexact if both it and the true one are at or above the
// relevant distance. Below that distance the two must match to the bit.
TEST(CircuitSearch, RunOffLimitsDifferOnlyWhereTheyCannotMatter) {
    // Stretches alongside at many distances and angles: a shipped circuit, parallel legs
    // from close to far apart, and wobbly loops whose stretches meet at an angle.
    std::vector<CircuitLayout> layouts;
    Logger log;
    log.SetEchoToStderr(false);
    std::optional<CircuitLayout> shipped = LoadCircuit(RACER_DATA_DIR, 2, log);
    ASSERT_TRUE(shipped.has_value());
    layouts.push_back(std::move(*shipped));
    std::mt19937 random(21);
    std::vector<CircuitDefinition> defs;
    for (const float gap : {30.0f, 45.0f, 60.0f, 75.0f, 90.0f, 120.0f}) defs.push_back(Hairpins(400.0f, gap, 10.0f));
    for (int i = 0; i < 30; ++i) defs.push_back(Ellipse(150.0f + 10.0f * i, 60.0f + 3.0f * i, 9 + i % 7, 8.0f, 0.45f, random));
    for (CircuitDefinition& def : defs) {
        std::string error;
        // Wobbly loops that fail to build are dropped, so the check below makes sure that enough
        // layouts remain.
        if (std::optional<CircuitLayout> layout = BuildCircuitLayout(def, error)) layouts.push_back(std::move(*layout));
    }
    ASSERT_GT(layouts.size(), 10u);
    // BeginLayout is not called in this test, so RunOffLimits must work from its arguments alone,
    // for one layout after another.
    CircuitSearch grid;
    PlainSearch plain;
    int narrowed = 0;
    for (size_t l = 0; l < layouts.size(); ++l) {
        const CircuitLayout& circuit = layouts[l];
        const float keep = 5.0f;
        std::vector<Vec2> expected;
        // The plain search ignores the relevant distance, so one result serves as the reference
        // for all six values below.
        plain.RunOffLimits(circuit, keep, 0.0f, expected);
        for (const float relevant : {0.0f, 3.0f, 12.0f, 30.0f, 60.0f, 1e6f}) {
            std::vector<Vec2> limit;
            grid.RunOffLimits(circuit, keep, relevant, limit);
            ASSERT_EQ(limit.size(), expected.size());
            for (size_t k = 0; k < limit.size(); ++k)
                for (int side = 0; side < 2; ++side) {
                    const float got = limit[k][side], want = expected[k][side];
                    // With a relevant distance of 12, limits of 20 and 35 are let through, but 20
                    // against 8 is compared and fails.
                    if (got >= relevant && want >= relevant) continue;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                        << "layout " << l << ", sample " << k << ", side " << side << ", relevant " << relevant;
                    // Counts the compared limits only, so the final check shows that the exact
                    // comparison was reached at all.
                    ++narrowed;
                }
        }
    }
    EXPECT_GT(narrowed, 0);
}

TEST(CircuitSearch, BoxesReachAnotherStretchExactlyWhenEveryPointSaysSo) {
    Logger log;
    log.SetEchoToStderr(false);
    std::optional<CircuitLayout> circuit = LoadCircuit(RACER_DATA_DIR, 3, log);
    ASSERT_TRUE(circuit.has_value());
    CircuitSearch grid;
    PlainSearch plain;
    // The grid is given the layout once, before the 400 queries that use it.
    grid.BeginLayout(*circuit);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int reaching = 0;
    for (int i = 0; i < 400; ++i) {
        const float from = circuit->length * unit(random);
        // The stretch is 15 to 95 m long and may end beyond the lap length, which exercises the
        // wrap past the start.
        const float to = from + 15.0f + 80.0f * unit(random);
        const CentreSample at = circuit->SampleAt(from + (to - from) * unit(random));
        OrientedBox box;
        // The centre is up to 20 m to the side. Raised by 2 m with a half height of 2.5 m, the box
        // reaches half a metre below the centre line, so road at that level can lie inside it.
        box.centre = at.position + at.right * (40.0f * (unit(random) - 0.5f)) + kUp * 2.0f;
        box.rotation = glm::angleAxis(6.2831853f * unit(random), kUp);
        box.halfExtents = {2.0f + 40.0f * unit(random), 2.5f, 2.0f + 60.0f * unit(random)};
        const bool expected = plain.ReachesAnotherStretch(*circuit, box, from, to);
        EXPECT_EQ(grid.ReachesAnotherStretch(*circuit, box, from, to), expected) << "box " << i;
        reaching += expected;
    }
    EXPECT_GT(reaching, 20);
    // Both answers have to turn up more than 20 times in the 400 boxes, so a search that gives one
    // fixed answer could not pass.
    EXPECT_LT(reaching, 380);
}

}  // namespace
}  // namespace racer
