/*
 * Checks generated meshes by their geometry instead of comparing them with stored vertex lists.
 * The helpers at the top test properties such as flat unit normals that agree with the winding, a
 * closed surface and faces that point outwards, and the shape and transform tests apply them to
 * whatever the builders return. The normals check comes first because it also validates the
 * indices that the other helpers follow without a range check. The remaining tests cover extents,
 * colours, dropped triangles and the faults that FindMeshDataError must report.
 */
#include "platform/render/MeshBuilder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace racer {
namespace {

const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGrey(0.2f, 0.2f, 0.2f, 1);
const glm::vec4 kSilver(0.8f, 0.8f, 0.8f, 1);

// Goes through the index list and does no range check, so the mesh has to be valid already.
glm::vec3 Corner(const MeshData& mesh, size_t triangle, int k) { return mesh.positions[mesh.indices[triangle * 3 + k]]; }

// Starts inside out, low above high, so the first point sets both ends. A mesh without positions
// leaves it that way.
struct Bounds {
    glm::vec3 low{1e9f};
    glm::vec3 high{-1e9f};
};

Bounds BoundsOf(const MeshData& mesh) {
    Bounds b;
    for (const glm::vec3& p : mesh.positions) {
        b.low = glm::min(b.low, p);
        b.high = glm::max(b.high, p);
    }
    return b;
}

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Every triangle's three normals are its plane's unit normal, in the direction its
// winding says is the front; this is what the renderer's culling and lighting rely on.
void ExpectFlatNormalsMatchWinding(const MeshData& mesh, const std::string& name) {
    // Validity comes first because the loop below indexes without checks. An empty mesh is refused
    // too, as it would pass the loop without testing anything. A failed ASSERT leaves this helper
    // only, and the calling test carries on.
    ASSERT_EQ(FindMeshDataError(mesh), nullptr) << name;
    ASSERT_FALSE(mesh.IsEmpty()) << name;
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        // The cross product of the two edges from corner 0 gives the front side. For (0,0,0),
        // (0,1,0), (1,0,0) it is (0,1,0) x (1,0,0) = (0,0,-1), so the front faces -Z.
        const glm::vec3 face = glm::normalize(glm::cross(Corner(mesh, t, 1) - Corner(mesh, t, 0), Corner(mesh, t, 2) - Corner(mesh, t, 0)));
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 n = mesh.normals[mesh.indices[t * 3 + k]];
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << name << " triangle " << t;
            // A dot product above 0.999 allows the normal to lean at most about 2.6 degrees from
            // the plane's own.
            ASSERT_GT(glm::dot(n, face), 0.999f) << name << " triangle " << t;
        }
    }
}

// Closed surface with consistent winding: every directed edge a→b is matched by exactly
// one b→a in another triangle. A flipped face breaks this.
void ExpectClosedAndConsistent(const MeshData& mesh, const std::string& name) {
    using Key = std::tuple<float, float, float, float, float, float>;
    // Keyed by coordinates and not by index, because flat-shaded faces keep separate vertices at a
    // shared corner. Neighbouring faces must therefore produce exactly equal floats there; a
    // rounding difference would count as a gap.
    std::map<Key, int> directed;
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const glm::vec3 a = Corner(mesh, t, k);
            const glm::vec3 b = Corner(mesh, t, (k + 1) % 3);
            ++directed[Key{a.x, a.y, a.z, b.x, b.y, b.z}];
        }
    }
    int unmatched = 0;
    for (const auto& [edge, count] : directed) {
        const auto& [ax, ay, az, bx, by, bz] = edge;
        const auto reverse = directed.find(Key{bx, by, bz, ax, ay, az});
        // An edge on a hole has no reverse. A flipped triangle runs along its neighbour's edge in
        // the same direction, so that edge counts two and its reverse is missing.
        if (count != 1 || reverse == directed.end() || reverse->second != 1) ++unmatched;
    }
    EXPECT_EQ(unmatched, 0) << name;
}

// For a convex solid every face points away from its centre.
void ExpectOutward(const MeshData& mesh, glm::vec3 centre, const std::string& name) {
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const glm::vec3 middle = (Corner(mesh, t, 0) + Corner(mesh, t, 1) + Corner(mesh, t, 2)) / 3.0f;
        // Reads the normal of the first corner only, which is enough once the flat normal check
        // has shown that all three agree.
        ASSERT_GT(glm::dot(mesh.normals[mesh.indices[t * 3]], middle - centre), 0.0f) << name << " triangle " << t;
    }
}

TEST(MeshBuilder, StockShapesAreValidFlatAndWoundOutwards) {
    struct Shape {
        std::string name;
        MeshData mesh;
        bool closed;
        bool convex;
        glm::vec3 centre;
    };
    const std::vector<Shape> shapes = {
        {"box", BuildBox({2.0f, 1.0f, 4.0f}, kRed), true, true, glm::vec3(0.0f)},
        {"cylinder", BuildCylinder(0.5f, 3.0f, 9, kRed), true, true, glm::vec3(0.0f)},
        {"wheel", BuildWheel(0.35f, 0.25f, kGrey, kSilver, 5), true, true, glm::vec3(0.0f)},
        {"quad", BuildQuad({4.0f, 2.0f}, kRed), false, false, glm::vec3(0.0f)},
        {"car", BuildCarBody(4.2f, 1.8f, 1.3f, kRed, kGrey), false, false, glm::vec3(0.0f)},
        {"tree", BuildTree(6.0f, 1.5f, kRed, kGrey), false, false, glm::vec3(0.0f)},
    };
    // The flags choose the checks. An open quad has unmatched edges at its rim, and the outward
    // test against a single centre does not hold for shapes with hollows, so those shapes get the
    // normals check alone.
    for (const Shape& shape : shapes) {
        ExpectFlatNormalsMatchWinding(shape.mesh, shape.name);
        if (shape.closed) ExpectClosedAndConsistent(shape.mesh, shape.name);
        if (shape.convex) ExpectOutward(shape.mesh, shape.centre, shape.name);
    }
}

TEST(MeshBuilder, ShapesHaveTheirDocumentedExtentsAndOrigin) {
    struct Case {
        std::string name;
        MeshData mesh;
        glm::vec3 low;
        glm::vec3 high;
    };
    // The wheel's axle runs along X, so a width of 0.25 spans -0.125 to 0.125 and the radius shows
    // in Y and Z. The cylinder has 8 segments here because a multiple of four puts corners on both
    // ends of both axes; the 9 used above would fall short on some.
    const Case cases[] = {
        {"box", BuildBox({2.0f, 1.0f, 4.0f}, kRed), {-1.0f, -0.5f, -2.0f}, {1.0f, 0.5f, 2.0f}},
        {"quad", BuildQuad({4.0f, 2.0f}, kRed), {-2.0f, 0.0f, -1.0f}, {2.0f, 0.0f, 1.0f}},
        // Round shapes reach their radius on the axes the segments start from.
        {"cylinder", BuildCylinder(0.5f, 3.0f, 8, kRed), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        {"wheel", BuildWheel(0.35f, 0.25f, kGrey, kSilver, 5), {-0.125f, -0.35f, -0.35f}, {0.125f, 0.35f, 0.35f}},
        {"car", BuildCarBody(4.2f, 1.8f, 1.3f, kRed, kGrey), {-0.9f, 0.0f, -2.1f}, {0.9f, 1.3f, 2.1f}},
    };
    for (const Case& c : cases) {
        const Bounds b = BoundsOf(c.mesh);
        ExpectNear(b.low, c.low, 0.02f, c.name + " low");
        ExpectNear(b.high, c.high, 0.02f, c.name + " high");
    }
    const Bounds tree = BoundsOf(BuildTree(6.0f, 1.5f, kRed, kGrey));
    EXPECT_NEAR(tree.low.y, 0.0f, 1e-5f);
    EXPECT_NEAR(tree.high.y, 6.0f, 1e-5f);
    // The crown is built from flat sides, so it need not touch the full radius on the +X axis. It
    // may not exceed 1.5 but has to come close to it.
    EXPECT_LE(tree.high.x, 1.5f + 1e-5f);
    EXPECT_GT(tree.high.x, 1.2f);
}

TEST(MeshBuilder, QuadFacesUp) {
    const MeshData quad = BuildQuad({1.0f, 1.0f}, kRed);
    ASSERT_EQ(quad.TriangleCount(), 2u);
    for (const glm::vec3& n : quad.normals) ExpectNear(n, {0, 1, 0}, 1e-6f, "quad normal");
}

TEST(MeshBuilder, CarHasWindowsAboveTheWaistAndABodyColouredRoof) {
    const MeshData car = BuildCarBody(4.0f, 1.8f, 1.4f, kRed, kGrey);
    int windowTriangles = 0;
    bool roofIsBody = false;
    for (size_t t = 0; t < car.TriangleCount(); ++t) {
        const glm::vec4 color = car.colors[car.indices[t * 3]];
        const glm::vec3 n = car.normals[car.indices[t * 3]];
        // The lowest corner decides, so a triangle counts as above a height only if all of it is.
        const float lowest = std::min({Corner(car, t, 0).y, Corner(car, t, 1).y, Corner(car, t, 2).y});
        if (color == kGrey) {
            ++windowTriangles;
            EXPECT_GE(lowest, 0.5f * 1.4f) << "windows start at the waist";
        }
        // Picks triangles that face up and lie within 0.01 of the full height of 1.4. The flag
        // starts false, so a car without such a triangle fails as well.
        if (n.y > 0.99f && lowest > 1.39f) roofIsBody = color == kRed;
    }
    // Four windows of at least two triangles each.
    EXPECT_GE(windowTriangles, 8);  // windscreen, rear window, two sides
    EXPECT_TRUE(roofIsBody);
    // The front is the pointed end: the hull's top at the nose is lower than at the tail.
    float noseTop = 0.0f;
    float tailTop = 0.0f;
    for (const glm::vec3& p : car.positions) {
        // The car is 4.0 long and centred, so its ends lie at -2.0 and 2.0 and the limits keep the
        // points within the last 0.15 at each end.
        if (p.z > 1.85f) noseTop = std::max(noseTop, p.y);
        if (p.z < -1.85f) tailTop = std::max(tailTop, p.y);
    }
    EXPECT_LT(noseTop, tailTop);
}

TEST(MeshBuilder, WheelFacesShowSpokesThatTurnWithIt) {
    const int spokes = 5;
    const MeshData wheel = BuildWheel(0.4f, 0.3f, kGrey, kSilver, spokes);
    // On one face, walk round the spoke zone: colour changes between rim and gap colour
    // 2 × spokes times, which is what makes rotation visible.
    std::vector<std::pair<float, bool>> zone;  // angle, is metal
    for (size_t t = 0; t < wheel.TriangleCount(); ++t) {
        const glm::vec3 middle = (Corner(wheel, t, 0) + Corner(wheel, t, 1) + Corner(wheel, t, 2)) / 3.0f;
        const float radius = std::hypot(middle.y, middle.z);
        // The wheel is 0.3 wide, so its outer face lies at x = 0.15 and the limit of 0.14 selects
        // one face without the tread. The radius range keeps triangles whose middle lies in the
        // spoke zone, clear of the hub and the tyre.
        if (middle.x > 0.14f && radius > 0.1f && radius < 0.2f) {
            zone.emplace_back(std::atan2(middle.z, middle.y), wheel.colors[wheel.indices[t * 3]] == kSilver);
        }
    }
    // Sorting by angle turns the triangles into a walk round the wheel, whatever order the builder
    // emitted them in.
    std::sort(zone.begin(), zone.end());
    ASSERT_GT(zone.size(), 8u);
    int changes = 0;
    // The modulo compares the last entry with the first, so a colour change across the seam at 180
    // degrees is counted too. Five spokes and five gaps give 10 changes.
    for (size_t i = 0; i < zone.size(); ++i) changes += zone[i].second != zone[(i + 1) % zone.size()].second ? 1 : 0;
    EXPECT_EQ(changes, 2 * spokes);
}

TEST(MeshBuilder, FromTrianglesComputesFlatNormalsAndDropsDegenerates) {
    const std::array<glm::vec3, 9> corners{
        glm::vec3(0, 0, 0), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0),   // faces −Z (clockwise seen from −Z)
        glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(2, 0, 0),   // degenerate: on a line
        glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0),   // faces +Y
    };
    const std::array<glm::vec4, 3> colors{kRed, kGrey, kSilver};
    const MeshData mesh = BuildFromTriangles(corners, colors);
    // The middle triangle has zero area and is dropped, which leaves two.
    ASSERT_EQ(mesh.TriangleCount(), 2u);
    ExpectNear(mesh.normals[0], {0, 0, -1}, 1e-6f, "first");
    ExpectNear(mesh.normals[3], {0, 1, 0}, 1e-6f, "third");
    EXPECT_EQ(mesh.colors[0], kRed);
    // Colours belong to the input triangles. The third keeps silver although it is now the second
    // in the mesh, and vertex 3 is its first corner.
    EXPECT_EQ(mesh.colors[3], kSilver);
    // A trailing partial triangle is ignored; a single colour form colours everything.
    const MeshData single = BuildFromTriangles(std::span<const glm::vec3>(corners.data(), 4), kGrey);
    // Four corners make one whole triangle and leave one corner over.
    EXPECT_EQ(single.TriangleCount(), 1u);
}

TEST(MeshBuilder, FacingAwayTurnsTrianglesOutwards) {
    MeshBuilder builder;
    // Same corners given both ways round: both end up facing away from the inside point.
    builder.AddTriangleFacingAway({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, kRed);
    builder.AddTriangleFacingAway({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, kRed);
    // The inside point lies at z = 1 in front of a quad in the plane z = 0, so both halves must
    // face -Z.
    builder.AddQuadFacingAway({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0.5f, 0.5f, 1.0f}, kRed);
    const MeshData mesh = builder.Take();
    // Two single triangles and a quad split in two. Each triangle has its own three vertices, so
    // normals 0, 3, 6 and 9 are the first of each.
    ASSERT_EQ(mesh.TriangleCount(), 4u);
    ExpectNear(mesh.normals[0], {0, 1, 0}, 1e-6f, "triangle 1");
    ExpectNear(mesh.normals[3], {0, 1, 0}, 1e-6f, "triangle 2");
    ExpectNear(mesh.normals[6], {0, 0, -1}, 1e-6f, "quad half 1");
    ExpectNear(mesh.normals[9], {0, 0, -1}, 1e-6f, "quad half 2");
    // Take hands over the mesh and leaves the builder empty.
    EXPECT_TRUE(builder.Data().IsEmpty());
}

TEST(MeshBuilder, AddMeshMovesPartsAndKeepsFrontsUnderMirroring) {
    const MeshData box = BuildBox({1.0f, 1.0f, 1.0f}, kRed);
    // The second transform stretches and turns, so normals cannot simply be copied from the
    // source. The mirror has a negative determinant, which reverses the winding, so AddMesh has to
    // swap corners to keep the fronts outside.
    const glm::mat4 transforms[] = {
        glm::translate(glm::mat4(1.0f), {5, 0, 0}),
        glm::rotate(glm::scale(glm::mat4(1.0f), {1, 3, 1}), 0.7f, glm::vec3(0, 1, 0)),
        glm::scale(glm::mat4(1.0f), {-1, 1, 1}),  // mirror, as for a left/right pair of parts
    };
    for (const glm::mat4& transform : transforms) {
        MeshBuilder builder;
        builder.AddMesh(box, transform);
        const MeshData moved = builder.Take();
        ExpectFlatNormalsMatchWinding(moved, "moved box");
        ExpectClosedAndConsistent(moved, "moved box");
        // Column 3 of the matrix is its translation, which is where the box's centre at the origin
        // ends up.
        ExpectOutward(moved, glm::vec3(transform[3]), "moved box");
    }
    MeshBuilder two;
    two.AddMesh(box, glm::mat4(1.0f));
    // The second box's indices must be shifted past the vertices of the first, or both sets of
    // triangles would refer to the same box.
    two.AddMesh(box, transforms[0]);
    const MeshData both = two.Take();
    EXPECT_EQ(both.TriangleCount(), 2 * box.TriangleCount());
    EXPECT_EQ(FindMeshDataError(both), nullptr);
}

TEST(MeshData, ErrorsAreFound) {
    const MeshData good = BuildBox({1, 1, 1}, kRed);
    EXPECT_EQ(FindMeshDataError(good), nullptr);
    // Each entry breaks one rule of a valid mesh. The bad index equals the number of positions,
    // the smallest value that is out of range.
    const std::vector<std::pair<const char*, std::function<void(MeshData&)>>> faults = {
        {"missing normal", [](MeshData& m) { m.normals.pop_back(); }},
        {"extra colour", [](MeshData& m) { m.colors.push_back(kRed); }},
        {"index out of range", [](MeshData& m) { m.indices[4] = static_cast<uint32_t>(m.positions.size()); }},
        {"partial triangle", [](MeshData& m) { m.indices.pop_back(); }},
        {"nan position", [](MeshData& m) { m.positions[2].y = std::nanf(""); }},
        {"infinite position", [](MeshData& m) { m.positions[0].x = INFINITY; }},
    };
    for (const auto& [name, breakIt] : faults) {
        // A fresh copy for each fault, so an earlier one cannot hide that a later one goes
        // unnoticed.
        MeshData bad = good;
        breakIt(bad);
        EXPECT_NE(FindMeshDataError(bad), nullptr) << name;
    }
}

}  // namespace
}  // namespace racer
