#pragma once
// Flat-shaded low-poly meshes made in code: the builder that every shape goes through and
// the stock shapes (box, quad, cylinder, wheel, car body, tree). All sizes are metres in
// the game's axes (X right, Y up, Z forward); each function says where its origin is.
#include "platform/render/MeshData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <span>

namespace racer {

/// Accumulates flat-shaded triangles: every triangle gets its own three vertices and the
/// normal of its plane, so faces read as facets under the sun.
class MeshBuilder {
public:
    /// Adds a triangle facing the side cross(b − a, c − a) points to. Degenerate triangles
    /// (no area) are dropped: they have no normal and draw nothing.
    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec4 color);
    /// Adds the quad a-b-c-d (corners in order around it) as triangles a-b-c and a-c-d.
    void AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 color);
    /// As AddTriangle, but turned so that it faces away from `inside` (a point inside the
    /// convex part being built); saves working out the corner order by hand.
    void AddTriangleFacingAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, glm::vec4 color);
    /// As AddQuad, turned to face away from `inside`.
    void AddQuadFacingAway(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, glm::vec4 color);
    /// Appends another mesh moved by `transform` (normals by its inverse transpose), so
    /// several parts can be drawn as one mesh.
    void AddMesh(const MeshData& part, const glm::mat4& transform);

    const MeshData& Data() const { return mesh; }
    /// Hands over the mesh built so far and starts empty.
    MeshData Take();

private:
    MeshData mesh;
};

/// A mesh of the triangles `corners[3i], corners[3i+1], corners[3i+2]` with flat normals,
/// all in one colour. A trailing partial triangle is ignored.
MeshData BuildFromTriangles(std::span<const glm::vec3> corners, glm::vec4 color);
/// As above with one colour per triangle (triangleColors.size() ≥ corners.size() / 3;
/// missing colours are white).
MeshData BuildFromTriangles(std::span<const glm::vec3> corners, std::span<const glm::vec4> triangleColors);

/// An axis-aligned box of the given size (metres), centred on the origin.
MeshData BuildBox(glm::vec3 size, glm::vec4 color);

/// A flat rectangle in the XZ plane facing +Y (size.x along X, size.y along Z), centred.
MeshData BuildQuad(glm::vec2 size, glm::vec4 color);

/// A capped cylinder around the Y axis, centred on the origin (posts, barrels, trunks).
/// `segments` is clamped to 3..64.
MeshData BuildCylinder(float radius, float height, int segments, glm::vec4 color);

/// A wheel around the X axis (a car's axle), centred: a tyre of `tyreColor` with its tread
/// and sidewalls, and on both faces a rim of `rimColor` with `spokes` spokes over dark gaps
/// so that its turning shows. `spokes` is clamped to 2..12.
MeshData BuildWheel(float radius, float width, glm::vec4 tyreColor, glm::vec4 rimColor, int spokes = 5);

/// A low-poly car body facing +Z: a wedge-nosed hull with a tapered cabin whose windows are
/// `windowColor`. Centred in X and Z, standing on y = 0 and reaching y = height.
MeshData BuildCarBody(float length, float width, float height, glm::vec4 bodyColor, glm::vec4 windowColor);

/// A conifer: a trunk and a cone crown of `crownRadius`, standing on y = 0 and reaching
/// y = height. `segments` is clamped to 3..32.
MeshData BuildTree(float height, float crownRadius, glm::vec4 leafColor, glm::vec4 trunkColor, int segments = 7);

}  // namespace racer
