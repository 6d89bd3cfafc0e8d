#include "race/circuits/CircuitScenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshBuilder.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;

// A small fixed generator, seeded per circuit, so every build of a circuit (and every
// machine) places the same hills and clouds; local to each call, no shared state.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float Unit() {  // 0 <= x < 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    float Between(float low, float high) { return low + (high - low) * Unit(); }

private:
    std::uint32_t state;
};

std::uint32_t SeedOf(const CircuitLayout& layout) {
    std::uint32_t h = 2166136261u;
    for (const char c : layout.name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

glm::vec4 Colour(const Vec3& c, float shade = 1.0f) { return glm::vec4(glm::min(c * shade, Vec3(1.0f)), 1.0f); }

glm::mat4 Place(const Vec3& at, const Vec3& forward) {
    // Columns: right, up, forward, position (the game's axes: x right, y up, z forward).
    const Vec3 f = glm::normalize(Vec3(forward.x, 0.0f, forward.z));
    const Vec3 r(f.z, 0.0f, -f.x);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r, 0.0f);
    m[1] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    m[2] = glm::vec4(f, 0.0f);
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

void Box(MeshBuilder& b, const glm::mat4& frame, const Vec3& centre, const Vec3& size, const glm::vec4& colour) {
    b.AddMesh(BuildBox(size, colour), glm::translate(frame, centre));
}

// True if no part of the road (its centre line widened by `clear` metres) comes within the
// footprint's reach.
bool ClearOfRoad(const CircuitLayout& layout, const Vec3& point, float clear) {
    const CircuitProjection p = layout.Project(point);
    return std::abs(p.lateral) > p.width * 0.5f + clear;
}

// A stand of `rows` stepped seat rows under a roof on posts, its back at the local origin's
// -x side: seats rise away from the road.
void Grandstand(MeshBuilder& b, const glm::mat4& frame, float length, const CircuitLook& look) {
    const int rows = 6;
    const float depth = 1.1f, rise = 0.6f;
    const glm::vec4 concrete = Colour({0.72f, 0.72f, 0.70f});
    for (int r = 0; r < rows; ++r) {
        const float x = -(static_cast<float>(r) + 0.5f) * depth;
        const float h = (static_cast<float>(r) + 1.0f) * rise;
        Box(b, frame, {x, h * 0.5f, 0.0f}, {depth, h, length}, concrete);
        // Seats in bands of the stand's colour and a lighter shade, so the rows read.
        Box(b, frame, {x + 0.15f, h + 0.15f, 0.0f}, {depth * 0.45f, 0.3f, length - 0.4f},
            Colour(look.grandstand, r % 2 == 0 ? 1.0f : 1.3f));
    }
    const float back = -static_cast<float>(rows) * depth;
    const float top = static_cast<float>(rows) * rise + 3.2f;
    Box(b, frame, {back - 0.2f, top * 0.5f, 0.0f}, {0.4f, top, length}, concrete);
    for (const float z : {-length * 0.5f + 0.5f, 0.0f, length * 0.5f - 0.5f})
        Box(b, frame, {-0.4f, top * 0.5f, z}, {0.25f, top, 0.25f}, concrete);
    Box(b, frame, {back * 0.5f, top + 0.15f, 0.0f}, {-back + 1.6f, 0.3f, length + 1.0f}, Colour({0.92f, 0.92f, 0.94f}));
    // A sponsor board along the front.
    Box(b, frame, {0.3f, 0.6f, 0.0f}, {0.15f, 1.2f, length}, Colour(look.barrierStripe));
}

// A cone of `sides` faces: a frustum in `low` up to `split` of its height, the top in `high`.
void Hill(MeshBuilder& b, const Vec3& foot, float radius, float height, int sides, const glm::vec4& low,
          const glm::vec4& high, float twist) {
    const float split = 0.55f;
    const Vec3 apex = foot + Vec3(0.0f, height, 0.0f);
    const Vec3 inside = foot + Vec3(0.0f, height * 0.3f, 0.0f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = twist + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = twist + 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
        const Vec3 r0(std::sin(a0), 0.0f, std::cos(a0)), r1(std::sin(a1), 0.0f, std::cos(a1));
        const Vec3 b0 = foot + r0 * radius, b1 = foot + r1 * radius;
        const Vec3 m0 = foot + r0 * (radius * (1.0f - split)) + Vec3(0.0f, height * split, 0.0f);
        const Vec3 m1 = foot + r1 * (radius * (1.0f - split)) + Vec3(0.0f, height * split, 0.0f);
        b.AddQuadFacingAway(b0, b1, m1, m0, inside, low);
        b.AddTriangleFacingAway(m0, m1, apex, inside, high);
    }
}

}  // namespace

MeshData CircuitSideScenery(const CircuitLayout& layout) {
    MeshBuilder b;
    const CircuitDefinition& def = layout.definition;
    const CircuitLook& look = def.look;
    // Grandstands along the start straight, on whichever side has room, one after the other
    // behind and beyond the start line.
    const float standLength = 28.0f;
    for (int i = 0; i < look.grandstandCount; ++i) {
        const float along = (i % 2 == 0 ? -1.0f : 1.0f) * (18.0f + 34.0f * static_cast<float>(i / 2));
        const CentreSample s = layout.SampleAt(along);
        for (const float side : {-1.0f, 1.0f}) {
            const Vec2 runOff = layout.runOff.empty() ? Vec2(def.barrierGap) : layout.runOff[0];
            const float gap = side < 0.0f ? runOff.x : runOff.y;
            const float offset = s.width * 0.5f + gap + def.barrierThickness + 3.0f;
            const Vec3 front = s.position + s.right * (side * offset);
            const Vec3 back = s.position + s.right * (side * (offset + 9.0f));
            bool clear = true;
            for (const float z : {-0.5f, 0.0f, 0.5f})
                for (const Vec3& p : {front, back})
                    clear = clear && ClearOfRoad(layout, p + s.forward * (z * standLength), offset - s.width * 0.5f - 1.0f);
            if (!clear) continue;
            // The stand's local -x runs away from the road.
            glm::mat4 frame = Place(front, s.forward * -side);
            Grandstand(b, frame, standLength, look);
            break;
        }
    }
    // Tyre walls: low stacks of tyres behind the barrier where the run-off has been widened most
    // for a corner, a block on every other sample, every other top row in the barrier's colour
    // (boxes rather than round tyres keep a corner to a few dozen triangles).
    const int n = static_cast<int>(layout.centreLine.size());
    const glm::vec4 rubber(0.07f, 0.07f, 0.08f, 1.0f);
    const glm::vec4 band = Colour(look.barrier);
    for (int k = 0; k < n && !layout.runOff.empty(); ++k) {
        const CentreSample& s = layout.centreLine[k];
        const CentreSample& next = layout.centreLine[(k + 1) % n];
        for (const float side : {-1.0f, 1.0f}) {
            const float gap = side < 0.0f ? layout.runOff[k].x : layout.runOff[k].y;
            // Only where the run-off is widest, in stacks with gaps between them.
            if (gap < def.barrierGap + 4.0f || k % 2 != 0) continue;
            const float offset = s.width * 0.5f + gap + def.barrierThickness + 0.45f;
            const float nextGap = side < 0.0f ? layout.runOff[(k + 1) % n].x : layout.runOff[(k + 1) % n].y;
            const Vec3 a = s.position + s.right * (side * offset);
            const Vec3 e = next.position + next.right * (side * (next.width * 0.5f + nextGap + def.barrierThickness + 0.45f));
            const float length = glm::length(e - a) + 0.2f;
            const glm::mat4 frame = Place((a + e) * 0.5f, e - a);
            Box(b, frame, {0.0f, 0.34f, 0.0f}, {0.8f, 0.68f, length}, rubber);
            Box(b, frame, {0.0f, 0.85f, 0.0f}, {0.8f, 0.34f, length}, k % 4 == 0 ? band : rubber);
        }
    }
    return b.Take();
}

MeshData CircuitSkyline(const CircuitLayout& layout) {
    MeshBuilder b;
    const CircuitLook& look = layout.definition.look;
    Vec3 low(1e30f), high(-1e30f);
    for (const CentreSample& s : layout.centreLine) {
        low = glm::min(low, s.position);
        high = glm::max(high, s.position);
    }
    const Vec3 middle = (low + high) * 0.5f;
    const float spread = glm::length(Vec2(high.x - low.x, high.z - low.z)) * 0.5f;
    Scatter random(SeedOf(layout));
    for (int i = 0; i < look.hillCount; ++i) {
        // Round the circuit at a distance, never over the road.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const float angle = (static_cast<float>(i) + random.Unit() * 0.8f) * 2.0f * kPi / static_cast<float>(look.hillCount);
            const float distance = spread + random.Between(90.0f, 190.0f);
            const float radius = random.Between(45.0f, 90.0f);
            const Vec3 foot(middle.x + std::sin(angle) * distance, low.y - 0.3f, middle.z + std::cos(angle) * distance);
            if (!ClearOfRoad(layout, foot, radius + 30.0f)) continue;
            const float height = random.Between(22.0f, 60.0f);
            const float shade = random.Between(0.85f, 1.1f);
            Hill(b, foot, radius, height, 7, Colour(look.hills, shade), Colour(look.hillTops, shade), random.Unit() * kPi);
            break;
        }
    }
    for (int i = 0; i < look.cloudCount; ++i) {
        const float angle = random.Unit() * 2.0f * kPi;
        const float distance = random.Between(0.0f, spread + 220.0f);
        const Vec3 at(middle.x + std::sin(angle) * distance, low.y + random.Between(95.0f, 150.0f),
                      middle.z + std::cos(angle) * distance);
        const glm::mat4 frame = Place(at, Vec3(std::sin(angle * 3.0f), 0.0f, std::cos(angle * 3.0f)));
        const float size = random.Between(18.0f, 36.0f);
        // A flat heap of three puffs, the middle one highest.
        Box(b, frame, {0.0f, 0.0f, 0.0f}, {size * 1.6f, size * 0.22f, size}, Colour(look.clouds));
        Box(b, frame, {size * 0.35f, size * 0.16f, size * 0.05f}, {size * 0.8f, size * 0.25f, size * 0.6f},
            Colour(look.clouds, 1.04f));
        Box(b, frame, {-size * 0.5f, -size * 0.02f, -size * 0.1f}, {size * 0.7f, size * 0.18f, size * 0.7f},
            Colour(look.clouds, 0.96f));
    }
    return b.Take();
}

GantryPlace StartGantryPlace(const CircuitLayout& layout) {
    const CircuitDefinition& def = layout.definition;
    const CentreSample s = layout.SampleAt(0.0f);
    GantryPlace place;
    place.centre = s.position;
    place.forward = s.forward;
    place.right = s.right;
    const Vec2 runOff = layout.runOff.empty() ? Vec2(def.barrierGap) : layout.runOff[0];
    place.halfSpan = s.width * 0.5f + std::max(runOff.x, runOff.y) + def.barrierThickness + 0.8f;
    return place;
}

MeshData StartGantryFrame(const GantryPlace& place, const Vec3& paint) {
    MeshBuilder b;
    const glm::mat4 frame(1.0f);
    const glm::vec4 steel = Colour(paint);
    const glm::vec4 dark(0.08f, 0.08f, 0.09f, 1.0f);
    const float h = place.beamHeight;
    for (const float side : {-1.0f, 1.0f}) {
        Box(b, frame, {side * place.halfSpan, (h + 1.0f) * 0.5f, 0.0f}, {0.6f, h + 1.0f, 0.6f}, steel);
        Box(b, frame, {side * place.halfSpan, 0.2f, 0.0f}, {1.2f, 0.4f, 1.2f}, dark);
    }
    Box(b, frame, {0.0f, h + 0.6f, 0.0f}, {place.halfSpan * 2.0f + 0.6f, 1.4f, 0.5f}, steel);
    // The lamp panel: a dark board facing the grid (-z), the lamps sit on its face.
    Box(b, frame, {0.0f, h - 0.65f, -0.1f}, {3.6f, 1.9f, 0.3f}, dark);
    // A white band with a chequer under the beam, readable from the grid.
    for (int i = 0; i < 12; ++i) {
        const float x = (static_cast<float>(i) - 5.5f) * (place.halfSpan * 2.0f / 12.0f);
        if (std::abs(x) < 2.2f) continue;
        Box(b, frame, {x, h + 0.6f, -0.27f}, {place.halfSpan * 2.0f / 12.0f, 0.7f, 0.05f},
            i % 2 == 0 ? glm::vec4(0.95f, 0.95f, 0.95f, 1.0f) : dark);
    }
    return b.Take();
}

}  // namespace racer
