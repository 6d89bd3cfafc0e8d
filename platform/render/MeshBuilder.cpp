#include "platform/render/MeshBuilder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace racer {

const char* FindMeshDataError(const MeshData& mesh) {
    const size_t count = mesh.positions.size();
    if (mesh.normals.size() != count) return "normals and positions differ in number";
    if (mesh.colors.size() != count) return "colours and positions differ in number";
    if (mesh.indices.size() % 3 != 0) return "index count is not a multiple of three";
    for (uint32_t index : mesh.indices) {
        if (index >= count) return "index out of range";
    }
    for (const glm::vec3& p : mesh.positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "position not finite";
    }
    return nullptr;
}

void MeshBuilder::AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color) {
    const glm::vec3 cross = glm::cross(b - a, c - a);
    const float length = glm::length(cross);
    // Relative to the edge lengths, so tiny but proper triangles of small parts survive.
    const float scale = glm::length(b - a) * glm::length(c - a);
    if (!(length > 1e-7f * scale) || !std::isfinite(length)) return;
    const glm::vec3 normal = cross / length;
    const auto first = static_cast<uint32_t>(mesh.positions.size());
    for (const glm::vec3& corner : {a, b, c}) {
        mesh.positions.push_back(corner);
        mesh.normals.push_back(normal);
        mesh.colors.push_back(color);
    }
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
}

void MeshBuilder::AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color) {
    AddTriangle(a, b, c, color);
    AddTriangle(a, c, d, color);
}

void MeshBuilder::AddTriangleFacingAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, glm::vec4 color) {
    const glm::vec3 normal = glm::cross(b - a, c - a);
    if (glm::dot(normal, (a + b + c) / 3.0f - inside) < 0.0f) std::swap(b, c);
    AddTriangle(a, b, c, color);
}

void MeshBuilder::AddQuadFacingAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside,
                                    glm::vec4 color) {
    // Decide once for the whole quad so both halves agree even if one is nearly degenerate.
    const glm::vec3 normal = glm::cross(b - a, c - a) + glm::cross(c - a, d - a);
    if (glm::dot(normal, (a + b + c + d) * 0.25f - inside) < 0.0f) {
        AddQuad(a, d, c, b, color);
    } else {
        AddQuad(a, b, c, d, color);
    }
}

void MeshBuilder::AddMesh(const MeshData& part, const glm::mat4& transform) {
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns every triangle inside out; swap corners to keep fronts.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    const auto first = static_cast<uint32_t>(mesh.positions.size());
    for (size_t i = 0; i < part.positions.size(); ++i) {
        mesh.positions.push_back(glm::vec3(transform * glm::vec4(part.positions[i], 1.0f)));
        const glm::vec3 n = normalMatrix * (i < part.normals.size() ? part.normals[i] : glm::vec3(0, 1, 0));
        const float length = glm::length(n);
        mesh.normals.push_back(length > 0.0f ? n / length : glm::vec3(0, 1, 0));
        mesh.colors.push_back(i < part.colors.size() ? part.colors[i] : glm::vec4(1.0f));
    }
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        const uint32_t a = first + part.indices[i];
        const uint32_t b = first + part.indices[i + 1];
        const uint32_t c = first + part.indices[i + 2];
        if (mirrored) {
            mesh.indices.insert(mesh.indices.end(), {a, c, b});
        } else {
            mesh.indices.insert(mesh.indices.end(), {a, b, c});
        }
    }
}

MeshData MeshBuilder::Take() {
    MeshData result = std::move(mesh);
    mesh = MeshData{};
    return result;
}

MeshData BuildFromTriangles(std::span<const glm::vec3> corners, glm::vec4 color) {
    MeshBuilder builder;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) builder.AddTriangle(corners[i], corners[i + 1], corners[i + 2], color);
    return builder.Take();
}

MeshData BuildFromTriangles(std::span<const glm::vec3> corners, std::span<const glm::vec4> triangleColors) {
    MeshBuilder builder;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        const size_t triangle = i / 3;
        const glm::vec4 color = triangle < triangleColors.size() ? triangleColors[triangle] : glm::vec4(1.0f);
        builder.AddTriangle(corners[i], corners[i + 1], corners[i + 2], color);
    }
    return builder.Take();
}

MeshData BuildBox(glm::vec3 size, glm::vec4 color) {
    const glm::vec3 h = size * 0.5f;
    MeshBuilder builder;
    // Each face from its centre and two half-axes u, v with cross(u, v) = the outward
    // normal; corners −u−v, +u−v, +u+v, −u+v then wind to face outwards.
    const std::array<std::array<glm::vec3, 3>, 6> faces{{
        {glm::vec3(h.x, 0, 0), glm::vec3(0, h.y, 0), glm::vec3(0, 0, h.z)},
        {glm::vec3(-h.x, 0, 0), glm::vec3(0, 0, h.z), glm::vec3(0, h.y, 0)},
        {glm::vec3(0, h.y, 0), glm::vec3(0, 0, h.z), glm::vec3(h.x, 0, 0)},
        {glm::vec3(0, -h.y, 0), glm::vec3(h.x, 0, 0), glm::vec3(0, 0, h.z)},
        {glm::vec3(0, 0, h.z), glm::vec3(h.x, 0, 0), glm::vec3(0, h.y, 0)},
        {glm::vec3(0, 0, -h.z), glm::vec3(0, h.y, 0), glm::vec3(h.x, 0, 0)},
    }};
    for (const auto& [centre, u, v] : faces) {
        builder.AddQuad(centre - u - v, centre + u - v, centre + u + v, centre - u + v, color);
    }
    return builder.Take();
}

MeshData BuildQuad(glm::vec2 size, glm::vec4 color) {
    const glm::vec2 h = size * 0.5f;
    MeshBuilder builder;
    // u = +Z, v = +X: cross(Z, X) = +Y.
    builder.AddQuad({-h.x, 0, -h.y}, {-h.x, 0, h.y}, {h.x, 0, h.y}, {h.x, 0, -h.y}, color);
    return builder.Take();
}

namespace {

// Angle of a segment boundary. The last boundary is the first again, exactly: 2π in
// floats does not land on sin = 0, and the seam would leave a crack.
float SegmentAngle(int boundary, int segments) {
    return glm::two_pi<float>() * static_cast<float>(boundary % segments) / static_cast<float>(segments);
}

// Point on a circle in the plane perpendicular to the axis (0 = X, 1 = Y).
glm::vec3 Around(int axis, float along, float radius, float angle) {
    const float a = radius * std::cos(angle);
    const float b = radius * std::sin(angle);
    return axis == 0 ? glm::vec3(along, a, b) : glm::vec3(a, along, b);
}

// One flat ring (or disc, if inner is 0) of a cap at `along` on the axis, facing away
// from `inside`; `colorOf(segment)` picks each wedge's colour.
template <typename ColorOf>
void AddCapRing(MeshBuilder& builder, int axis, float along, float inner, float outer, int segments, glm::vec3 inside,
                ColorOf colorOf) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = SegmentAngle(i, segments);
        const float a1 = SegmentAngle(i + 1, segments);
        const glm::vec4 color = colorOf(i);
        if (inner <= 0.0f) {
            builder.AddTriangleFacingAway(Around(axis, along, 0.0f, 0.0f), Around(axis, along, outer, a0),
                                          Around(axis, along, outer, a1), inside, color);
        } else {
            builder.AddQuadFacingAway(Around(axis, along, inner, a0), Around(axis, along, outer, a0),
                                      Around(axis, along, outer, a1), Around(axis, along, inner, a1), inside, color);
        }
    }
}

// The side of a cylinder between two stations on the axis.
void AddBand(MeshBuilder& builder, int axis, float from, float to, float radius, int segments, glm::vec4 color) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = SegmentAngle(i, segments);
        const float a1 = SegmentAngle(i + 1, segments);
        // Each facet faces away from the axis point level with it.
        const glm::vec3 inside = Around(axis, (from + to) * 0.5f, 0.0f, 0.0f);
        builder.AddQuadFacingAway(Around(axis, from, radius, a0), Around(axis, to, radius, a0),
                                  Around(axis, to, radius, a1), Around(axis, from, radius, a1), inside, color);
    }
}

}  // namespace

MeshData BuildCylinder(float radius, float height, int segments, glm::vec4 color) {
    segments = std::clamp(segments, 3, 64);
    const float h = height * 0.5f;
    MeshBuilder builder;
    AddBand(builder, 1, -h, h, radius, segments, color);
    AddCapRing(builder, 1, h, 0.0f, radius, segments, glm::vec3(0.0f), [&](int) { return color; });
    AddCapRing(builder, 1, -h, 0.0f, radius, segments, glm::vec3(0.0f), [&](int) { return color; });
    return builder.Take();
}

MeshData BuildWheel(float radius, float width, glm::vec4 tyreColor, glm::vec4 rimColor, int spokes) {
    spokes = std::clamp(spokes, 2, 12);
    // Four wedges per spoke: two of metal, two of gap, so each spoke is a clear bar.
    const int segments = spokes * 4;
    const float h = width * 0.5f;
    const float rimEdge = radius * 0.65f;
    const float spokeOuter = radius * 0.55f;
    const float hubRadius = radius * 0.2f;
    const glm::vec4 gapColor(tyreColor.r * 0.5f, tyreColor.g * 0.5f, tyreColor.b * 0.5f, tyreColor.a);

    MeshBuilder builder;
    AddBand(builder, 0, -h, h, radius, segments, tyreColor);
    for (const float side : {-h, h}) {
        // The faces sit on the wheel's two planes; "inside" is the centre either way.
        const glm::vec3 centre(0.0f);
        AddCapRing(builder, 0, side, rimEdge, radius, segments, centre, [&](int) { return tyreColor; });
        AddCapRing(builder, 0, side, spokeOuter, rimEdge, segments, centre, [&](int) { return rimColor; });
        AddCapRing(builder, 0, side, hubRadius, spokeOuter, segments, centre,
                   [&](int i) { return (i % 4) < 2 ? rimColor : gapColor; });
        AddCapRing(builder, 0, side, 0.0f, hubRadius, segments, centre, [&](int) { return rimColor; });
    }
    return builder.Take();
}

namespace {

// A prism from a convex side profile (z, y points in order) spanning x = ±halfWidth.
void AddProfilePrism(MeshBuilder& builder, std::span<const glm::vec2> profile, float halfWidth, glm::vec4 color) {
    glm::vec3 inside(0.0f);
    for (const glm::vec2& p : profile) inside += glm::vec3(0.0f, p.y, p.x);
    inside /= static_cast<float>(profile.size());
    const size_t count = profile.size();
    for (size_t i = 0; i < count; ++i) {
        const glm::vec2 p = profile[i];
        const glm::vec2 q = profile[(i + 1) % count];
        builder.AddQuadFacingAway({-halfWidth, p.y, p.x}, {halfWidth, p.y, p.x}, {halfWidth, q.y, q.x},
                                  {-halfWidth, q.y, q.x}, inside, color);
    }
    for (const float x : {-halfWidth, halfWidth}) {
        for (size_t i = 1; i + 1 < count; ++i) {
            builder.AddTriangleFacingAway({x, profile[0].y, profile[0].x}, {x, profile[i].y, profile[i].x},
                                          {x, profile[i + 1].y, profile[i + 1].x}, inside, color);
        }
    }
}

}  // namespace

MeshData BuildCarBody(float length, float width, float height, glm::vec4 bodyColor, glm::vec4 windowColor) {
    const float l = length;
    const float h = height;
    MeshBuilder builder;

    // Hull side profile as (z, y), convex, going round from the rear bottom: a raked nose,
    // a long bonnet and a short tail deck. The waist line sits at 55 % of the height.
    const float waist = 0.55f * h;
    const std::array<glm::vec2, 8> hull{{
        {-0.47f * l, 0.0f},
        {0.45f * l, 0.0f},
        {0.5f * l, 0.16f * h},
        {0.47f * l, 0.4f * h},
        {0.18f * l, waist},
        {-0.42f * l, waist},
        {-0.5f * l, 0.5f * h},
        {-0.5f * l, 0.14f * h},
    }};
    AddProfilePrism(builder, hull, width * 0.5f, bodyColor);

    // Cabin: a frustum on the waist, narrower at the roof. Base corners (z, half-width)
    // then roof corners; the windscreen leans back more than the rear window.
    const float baseFront = 0.16f * l;
    const float baseRear = -0.38f * l;
    const float roofFront = -0.04f * l;
    const float roofRear = -0.28f * l;
    const float baseHalf = 0.44f * width;
    const float roofHalf = 0.36f * width;
    const glm::vec3 bfl(-baseHalf, waist, baseFront), bfr(baseHalf, waist, baseFront);
    const glm::vec3 brl(-baseHalf, waist, baseRear), brr(baseHalf, waist, baseRear);
    const glm::vec3 tfl(-roofHalf, h, roofFront), tfr(roofHalf, h, roofFront);
    const glm::vec3 trl(-roofHalf, h, roofRear), trr(roofHalf, h, roofRear);
    const glm::vec3 inside(0.0f, (waist + h) * 0.5f, (baseFront + baseRear) * 0.5f);
    builder.AddQuadFacingAway(tfl, tfr, trr, trl, inside, bodyColor);     // roof
    builder.AddQuadFacingAway(bfl, bfr, tfr, tfl, inside, windowColor);   // windscreen
    builder.AddQuadFacingAway(brl, brr, trr, trl, inside, windowColor);   // rear window
    builder.AddQuadFacingAway(bfl, brl, trl, tfl, inside, windowColor);   // left windows
    builder.AddQuadFacingAway(bfr, brr, trr, tfr, inside, windowColor);   // right windows
    return builder.Take();
}

MeshData BuildTree(float height, float crownRadius, glm::vec4 leafColor, glm::vec4 trunkColor, int segments) {
    segments = std::clamp(segments, 3, 32);
    const float trunkTop = 0.3f * height;
    const float crownBase = 0.22f * height;
    const float trunkRadius = std::max(0.05f, 0.16f * crownRadius);
    MeshBuilder builder;

    const int trunkSegments = std::max(3, segments - 2);
    AddBand(builder, 1, 0.0f, trunkTop, trunkRadius, trunkSegments, trunkColor);

    const glm::vec3 apex(0.0f, height, 0.0f);
    const glm::vec3 inside(0.0f, crownBase + 0.25f * (height - crownBase), 0.0f);
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 a = Around(1, crownBase, crownRadius, SegmentAngle(i, segments));
        const glm::vec3 b = Around(1, crownBase, crownRadius, SegmentAngle(i + 1, segments));
        builder.AddTriangleFacingAway(a, b, apex, inside, leafColor);
        builder.AddTriangleFacingAway(glm::vec3(0.0f, crownBase, 0.0f), b, a, inside, leafColor);
    }
    return builder.Take();
}

}  // namespace racer
