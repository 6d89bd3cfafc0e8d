#pragma once
// A mesh on the CPU side, in the game's axes (X right, Y up, Z forward, metres), as the
// mesh builders make it and the renderer uploads it.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace racer {

/// Triangles with per-vertex normals and colours. Flat shading comes from giving each
/// face its own vertices (the builders do). A triangle (a, b, c) faces the side that
/// cross(b − a, c − a) points to; seen from that side its corners run clockwise on screen.
struct MeshData {
    std::vector<glm::vec3> positions;  ///< metres, mesh axes
    std::vector<glm::vec3> normals;    ///< unit vectors, one per position
    std::vector<glm::vec4> colors;     ///< RGBA 0..1, one per position
    std::vector<uint32_t> indices;     ///< three per triangle, each < positions.size()

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
    bool IsEmpty() const { return indices.empty(); }
    void Clear() {
        positions.clear();
        normals.clear();
        colors.clear();
        indices.clear();
    }
};

/// Why a mesh cannot be drawn (mismatched array sizes, index out of range, index count not
/// a multiple of three, a non-finite position), or null if it is fine. The text is static.
const char* FindMeshDataError(const MeshData& mesh);

}  // namespace racer
