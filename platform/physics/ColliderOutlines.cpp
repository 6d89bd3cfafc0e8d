// The trigger colliders' wireframes for debug drawing (see Colliders.h).
#include <algorithm>
#include <array>

#include <glm/geometric.hpp>

#include "platform/core/SceneObject.h"
#include "platform/physics/Colliders.h"

namespace racer {

namespace {

constexpr Vec4 kTriggerColour{1.0f, 0.85f, 0.1f, 1.0f};

// World length of one local unit along the object's largest axis (the way shapes are scaled).
float LargestScale(const SceneObject& o, const Vec3& at) {
    // Subtracting the transformed point cancels the translation: an object scaled by (1, 3, 2)
    // gives lengths 1, 3 and 2, so the result is 3.
    const Vec3 origin = o.TransformPoint(at);
    return std::max({glm::length(o.TransformPoint(at + kRight) - origin), glm::length(o.TransformPoint(at + kUp) - origin),
                     glm::length(o.TransformPoint(at + kForward) - origin)});
}

}  // namespace

// Sets the colour once for whichever shape follows; the DrawOutline overrides set none themselves.
void Collider::DrawDebug(DebugDraw& draw) {
    if (!isTrigger) return;
    draw.SetColor(kTriggerColour);
    DrawOutline(draw);
}

void BoxCollider::DrawOutline(DebugDraw& draw) const {
    const SceneObject& o = Object();
    const Vec3 half = size * 0.5f;
    std::array<Vec3, 8> corner;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the side on x, y and z: corner 5 (binary 101) is +x, -y, +z.
        const Vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        corner[i] = o.TransformPoint(center + sign * half);
    }
    // Each edge joins two corners that differ in one axis bit.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) draw.DrawLine(corner[i], corner[i | bit]);
}

void SphereCollider::DrawOutline(DebugDraw& draw) const {
    draw.DrawWireSphere(Object().TransformPoint(center), radius * LargestScale(Object(), center));
}

void CapsuleCollider::DrawOutline(DebugDraw& draw) const {
    const SceneObject& o = Object();
    Vec3 axis(0.0f);
    // The clamp keeps the index within the vector: a direction of 5 is drawn along z.
    axis[std::clamp(direction, 0, 2)] = 1.0f;
    const float scale = LargestScale(o, center);
    // The height includes both round ends: height 2 and radius 0.5 put the sphere centres 0.5 from
    // the middle. A height below twice the radius gives 0, and the two spheres coincide.
    const float reach = std::max(height * 0.5f - radius, 0.0f);
    const Vec3 a = o.TransformPoint(center - axis * reach);
    const Vec3 b = o.TransformPoint(center + axis * reach);
    draw.DrawWireSphere(a, radius * scale);
    draw.DrawWireSphere(b, radius * scale);
    draw.DrawLine(a, b);
}

void MeshCollider::DrawOutline(DebugDraw& draw) const {
    const SceneObject& o = Object();
    const int count = static_cast<int>(vertices.size());
    // Adding to t, rather than subtracting from the unsigned size, keeps an empty list from
    // wrapping round. Left-over indices are ignored: 7 of them make two triangles.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        // A bad index drops only its own triangle.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
        const Vec3 p0 = o.TransformPoint(vertices[i0]);
        const Vec3 p1 = o.TransformPoint(vertices[i1]);
        const Vec3 p2 = o.TransformPoint(vertices[i2]);
        draw.DrawLine(p0, p1);
        draw.DrawLine(p1, p2);
        draw.DrawLine(p2, p0);
    }
}

}  // namespace racer
