#include "vehicles/cars/MeshShapes.h"

#include <cmath>

namespace racer {
namespace {

// One flat quad a-b-c-d (in order around the face, seen from outside running so that
// cross(b - a, d - a) points outwards).
void AppendQuad(MeshData& mesh, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec4& colour) {
    const Vec3 normal = glm::normalize(glm::cross(b - a, d - a));
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    for (const Vec3& p : {a, b, c, d}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(normal);
        mesh.colors.push_back(colour);
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 3, base + 3, base + 1, base + 2});
}

}  // namespace

void AppendBox(MeshData& mesh, const Vec3& centre, const Quat& rotation, const Vec3& size, const Vec4& colour) {
    const Vec3 h = size * 0.5f;
    auto corner = [&](float x, float y, float z) { return centre + rotation * Vec3(x * h.x, y * h.y, z * h.z); };
    // Each face listed so that (b - a) x (d - a) points away from the centre.
    AppendQuad(mesh, corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1), colour);      // top
    AppendQuad(mesh, corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1), colour);  // bottom
    AppendQuad(mesh, corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1), colour);      // right
    AppendQuad(mesh, corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1), colour);  // left
    AppendQuad(mesh, corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), colour);      // front
    AppendQuad(mesh, corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1), corner(1, -1, -1), colour);  // back
}

void AppendWheel(MeshData& mesh, float radius, float width, int segments, const Vec4& tyre, const Vec4& rim) {
    const float half = width * 0.5f;
    auto rimPoint = [&](int i, float x) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        return Vec3(x, std::cos(a) * radius, std::sin(a) * radius);
    };
    for (int i = 0; i < segments; ++i) {
        // Tread: a quad between two spokes, facing outwards from the axle.
        AppendQuad(mesh, rimPoint(i, -half), rimPoint(i + 1, -half), rimPoint(i + 1, half), rimPoint(i, half), tyre);
    }
    // The two side faces as fans around their centres.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec3 centre(side * half, 0.0f, 0.0f);
        const Vec3 normal(side, 0.0f, 0.0f);
        const auto base = static_cast<uint32_t>(mesh.positions.size());
        mesh.positions.push_back(centre);
        mesh.normals.push_back(normal);
        mesh.colors.push_back(rim);
        for (int i = 0; i < segments; ++i) {
            mesh.positions.push_back(rimPoint(i, side * half));
            mesh.normals.push_back(normal);
            mesh.colors.push_back(rim);
        }
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = base + 1 + static_cast<uint32_t>(i);
            const uint32_t b = base + 1 + static_cast<uint32_t>((i + 1) % segments);
            if (side > 0.0f) mesh.indices.insert(mesh.indices.end(), {base, a, b});
            else mesh.indices.insert(mesh.indices.end(), {base, b, a});
        }
    }
}

}  // namespace racer
