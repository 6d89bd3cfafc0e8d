#include "vehicles/cars/CarModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshBuilder.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kArchSteps = 6;        // facets of a wheel arch
constexpr float kArchGap = 0.06f;    // m between tyre and arch
constexpr float kCrown = 0.025f;     // m the middle of bonnet and roof stands above their edges
constexpr float kGlassLift = 0.008f; // m glass stands off the frame it is set in
constexpr float kDecalLift = 0.006f; // m lights, stripes and plates stand off the body
constexpr int kWheelSides = 12;

Vec4 Opaque(const Vec3& c) { return Vec4(c, 1.0f); }
Vec4 Shade(const Vec3& c, float f) { return Vec4(glm::clamp(c * f, Vec3(0.0f), Vec3(1.0f)), 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The top of the lower body along the car: nose, bonnet up to the windscreen's foot, the belt
// line under the cabin, the deck down to the tail. Points run from the nose backwards.
struct Profile {
    std::vector<Vec2> points;  // (z, y), z falling
    float At(float z) const {
        if (z >= points.front().x) return points.front().y;
        for (size_t i = 1; i < points.size(); ++i) {
            if (z >= points[i].x) {
                const Vec2 a = points[i - 1];
                const Vec2 b = points[i];
                const float t = a.x > b.x ? (a.x - z) / (a.x - b.x) : 0.0f;
                return Lerp(a.y, b.y, t);
            }
        }
        return points.back().y;
    }
};

// One cross-section of the lower body.
struct Station {
    float z = 0.0f;
    float bottom = 0.0f;    // underside (raised over the wheels)
    float top = 0.0f;       // bonnet, belt or deck height in the middle
    float fender = 0.0f;    // shoulder height: at least the top, higher over the wheels
    float halfWidth = 0.0f;
    bool bed = false;       // top drawn as a load bed
    float wellInner = 0.0f; // x of the wheel wells' inner walls
};

// Everything the parts of one car share while it is generated.
struct Shape {
    const CarModelSpec& m;
    float front = 0.0f, rear = 0.0f;                // z of nose and tail tips
    float frontAxle = 0.0f, rearAxle = 0.0f;
    float halfWidth = 0.0f;
    float windscreenFoot = 0.0f, roofFront = 0.0f, roofRear = 0.0f, rearWindowFoot = 0.0f;
    Profile profile;
    std::array<float, 4> wheelY{};                  // wheel centres at rest
    std::array<float, 4> wheelR{};
    Vec4 paint, trim, glass, dark;

    explicit Shape(const CarModelSpec& model) : m(model) {}

    float HalfWidthAt(float z) const {
        // Full width between the axles; the plan narrows towards nose and tail.
        if (z > frontAxle) {
            const float t = std::clamp((z - frontAxle) / std::max(front - frontAxle, 0.01f), 0.0f, 1.0f);
            return halfWidth * (1.0f - (1.0f - m.noseTaper) * t * t);
        }
        if (z < rearAxle) {
            const float t = std::clamp((rearAxle - z) / std::max(rearAxle - rear, 0.01f), 0.0f, 1.0f);
            return halfWidth * (1.0f - (1.0f - m.tailTaper) * t * t);
        }
        return halfWidth;
    }
    float Shoulder(float halfW) const { return std::min(0.07f, halfW * 0.1f); }
};

// The cross-section corners of a station, going round: bottom right, sill, side, shoulder, top
// edge right, crown, top edge left, ... bottom left, then under the car the wheel wells: their
// ceilings at the arch's height, their inner walls and the floor between them at the
// clearance. Away from the arches the well corners fall together and draw nothing.
constexpr int kSectionCorners = 13;
std::array<Vec3, kSectionCorners> Section(const Shape& s, const Station& st) {
    const float w = st.halfWidth;
    const float sh = s.Shoulder(w);
    const float sill = std::min(0.09f, (st.fender - st.bottom) * 0.3f);
    const float b = st.bottom;
    const float t = st.fender;
    const float c = st.top + kCrown;
    const float z = st.z;
    const float well = std::min(st.wellInner, w - 0.1f);
    const float floor = std::min(s.m.clearance, b);
    return {Vec3(w - 0.05f, b, z),      Vec3(w, b + sill, z),   Vec3(w, t - sh, z),
            Vec3(w - sh, t, z),         Vec3(0.0f, c, z),       Vec3(-(w - sh), t, z),
            Vec3(-w, t - sh, z),        Vec3(-w, b + sill, z),  Vec3(-(w - 0.05f), b, z),
            Vec3(-well, b, z),          Vec3(-well, floor, z),  Vec3(well, floor, z),
            Vec3(well, b, z)};
}

// Colour of the strip between section corners i and i+1 (the last closes back to 0).
Vec4 StripColour(const Shape& s, const Station& st, int i) {
    if (i == 0 || i == 7 || i >= 8) return s.trim;  // sills and the underside
    if ((i == 3 || i == 4) && st.bed) return s.dark;  // the bed floor
    return s.paint;
}

std::vector<Station> Stations(const Shape& s, const CarSpec& car) {
    struct Sample {
        float z;
        float bottom;  // < 0: the plain underside or an arch, worked out below
    };
    std::vector<Sample> samples;
    const float clearance = s.m.clearance;
    auto archBottom = [&](float z) {
        float bottom = clearance;
        for (int w : {0, 2}) {
            const float zc = 0.5f * (car.wheels[w].position.z + car.wheels[w + 1].position.z);
            const float r = s.wheelR[w] + kArchGap;
            const float dz = z - zc;
            if (std::abs(dz) < r) bottom = std::max(bottom, s.wheelY[w] + std::sqrt(r * r - dz * dz));
        }
        return bottom;
    };
    samples.push_back({s.front, clearance});
    // Profile corners and taper steps, whose underside follows the arches where they fall in one.
    for (const float z : {Lerp(s.front, s.frontAxle, 0.5f), s.windscreenFoot, s.roofFront, s.roofRear, s.rearWindowFoot,
                          Lerp(s.rearAxle, s.rear, 0.5f), Lerp(s.front, s.windscreenFoot, 0.45f)})
        if (z < s.front - 0.02f && z > s.rear + 0.02f) samples.push_back({z, -1.0f});
    // Each arch: plain underside up to its edge, then round over the wheel at the same z, so the
    // wheel well gets its front and back walls.
    for (int w : {0, 2}) {
        const float zc = 0.5f * (car.wheels[w].position.z + car.wheels[w + 1].position.z);
        const float r = s.wheelR[w] + kArchGap;
        for (int k = 0; k <= kArchSteps; ++k) {
            const float a = kPi * static_cast<float>(k) / kArchSteps;
            const float z = zc + r * std::cos(a);
            if (k == 0) samples.push_back({z, clearance});
            samples.push_back({z, std::max(clearance, s.wheelY[w] + r * std::sin(a))});
            if (k == kArchSteps) samples.push_back({z, clearance});
        }
    }
    samples.push_back({s.rear, clearance});
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.z > b.z; });

    std::vector<Station> stations;
    for (const Sample& sample : samples) {
        if (sample.z > s.front || sample.z < s.rear) continue;
        Station st;
        st.z = sample.z;
        st.bottom = sample.bottom >= 0.0f ? sample.bottom : archBottom(sample.z);
        // A plain corner close to a kept one adds facets and nothing else.
        if (sample.bottom < 0.0f && !stations.empty() && std::abs(stations.back().z - st.z) < 0.04f) continue;
        st.top = s.profile.At(st.z);
        // A low bonnet or deck rises into fenders over the wheels rather than cutting the arches.
        st.fender = std::max(st.top, archBottom(st.z) + 0.08f);
        st.bottom = std::min(st.bottom, st.fender - 0.1f);
        st.halfWidth = s.HalfWidthAt(st.z);
        st.bed = s.m.bed && st.z < s.rearWindowFoot - 0.01f;
        const WheelSpec& wheel = car.wheels[st.z > 0.5f * (s.frontAxle + s.rearAxle) ? 1 : 3];
        st.wellInner = std::abs(wheel.position.x) - 0.5f * wheel.width - 0.06f;
        stations.push_back(st);
    }
    return stations;
}

void LowerBody(MeshBuilder& b, const Shape& s, const std::vector<Station>& stations) {
    for (size_t i = 0; i + 1 < stations.size(); ++i) {
        const Station& f = stations[i];
        const Station& r = stations[i + 1];
        const auto a = Section(s, f);
        const auto c = Section(s, r);
        Vec3 inside(0.0f, 0.25f * (f.bottom + f.top + r.bottom + r.top), 0.5f * (f.z + r.z));
        // Two sections at one z are an arch's wall: it faces the wheel.
        if (std::abs(f.z - r.z) < 1e-4f) inside.z += f.bottom < r.bottom ? 0.5f : -0.5f;
        // The top may dip between raised fenders: its strips face away from a point far below;
        // the wells' ceilings and the floor face down, away from one far above.
        const bool wall = std::abs(f.z - r.z) < 1e-4f;
        const Vec3 below(0.0f, -10.0f, inside.z);
        const Vec3 above(0.0f, 10.0f, inside.z);
        for (int e = 0; e < kSectionCorners; ++e) {
            const int n = (e + 1) % kSectionCorners;
            const bool down = e == 8 || e == 10 || e == 12;
            const Vec3& away = wall ? inside : (e == 3 || e == 4) ? below : down ? above : inside;
            b.AddQuadFacingAway(a[e], a[n], c[n], c[e], away, StripColour(s, f.bed && r.bed ? f : Station{}, e));
        }
    }
    // Nose and tail caps.
    for (const Station* st : {&stations.front(), &stations.back()}) {
        const auto p = Section(s, *st);
        const Vec3 inside(0.0f, 0.5f * (st->bottom + st->top), st == &stations.front() ? st->z - 1.0f : st->z + 1.0f);
        for (int e = 1; e + 1 < kSectionCorners; ++e) b.AddTriangleFacingAway(p[0], p[e], p[e + 1], inside, s.paint);
    }
}

// The top-surface height of a station at x (on the crowned top), for decals laid on it.
float TopAt(const Shape& s, const Station& st, float x) {
    const float edge = st.halfWidth - s.Shoulder(st.halfWidth);
    const float t = std::clamp(std::abs(x) / std::max(edge, 0.01f), 0.0f, 1.0f);
    return Lerp(st.top + kCrown, st.fender, t);
}

// A flat polygon shrunk towards its centre by `margin` and lifted along its normal: glass in
// its frame, a light on its panel.
void Inset(MeshBuilder& b, std::vector<Vec3> corners, float margin, float lift, const Vec3& inside, const Vec4& colour) {
    Vec3 centre(0.0f);
    for (const Vec3& p : corners) centre += p;
    centre /= static_cast<float>(corners.size());
    Vec3 normal(0.0f);
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        normal += glm::cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
    if (glm::dot(normal, normal) < 1e-12f) return;
    normal = glm::normalize(normal);
    if (glm::dot(normal, centre - inside) < 0.0f) normal = -normal;
    for (Vec3& p : corners) {
        const Vec3 toCentre = centre - p;
        const float d = glm::length(toCentre);
        if (d > 1e-5f) p += toCentre / d * std::min(margin, d * 0.45f);
        p += normal * lift;
    }
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        b.AddTriangleFacingAway(corners[0], corners[i], corners[i + 1], centre - normal, colour);
}

void Cabin(MeshBuilder& b, const Shape& s) {
    // Four sections on the belt line: windscreen foot, roof front, roof rear, rear window foot.
    const float zs[4] = {s.windscreenFoot, s.roofFront, s.roofRear, s.rearWindowFoot};
    std::array<Vec3, 4> left{}, right{};  // bottom corners
    std::array<Vec3, 4> leftTop{}, rightTop{};
    for (int i = 0; i < 4; ++i) {
        const float belt = s.profile.At(zs[i]);
        const float w = s.HalfWidthAt(zs[i]);
        const float base = w - s.Shoulder(w) - 0.02f;
        const bool roof = i == 1 || i == 2;
        const float top = roof ? s.m.roofHeight : belt;
        const float topW = roof ? base * s.m.cabinTaper : base;
        left[i] = Vec3(-base, belt, zs[i]);
        right[i] = Vec3(base, belt, zs[i]);
        leftTop[i] = Vec3(-topW, top, zs[i]);
        rightTop[i] = Vec3(topW, top, zs[i]);
    }
    const Vec3 inside(0.0f, 0.5f * (s.profile.At(s.roofFront) + s.m.roofHeight), 0.5f * (s.roofFront + s.roofRear));
    // Windscreen, roof, rear window.
    for (int i = 0; i < 3; ++i) {
        const std::vector<Vec3> face{leftTop[i], rightTop[i], rightTop[i + 1], leftTop[i + 1]};
        b.AddQuadFacingAway(face[0], face[1], face[2], face[3], inside, s.paint);
        if (i != 1) Inset(b, face, 0.07f, kGlassLift, inside, s.glass);
    }
    // Stripe over the roof.
    if (s.m.stripeWidth > 0.0f) {
        const float h = s.m.stripeWidth * 0.5f;
        const float y = s.m.roofHeight + kDecalLift;
        b.AddQuadFacingAway({-h, y, s.roofFront}, {h, y, s.roofFront}, {h, y, s.roofRear}, {-h, y, s.roofRear}, inside,
                            Opaque(s.m.stripe));
    }
    // Sides: the window line with an A pillar, a B pillar halfway along the roof and a C pillar
    // behind unless the side glass reaches back.
    for (int side = 0; side < 2; ++side) {
        const auto& bottom = side == 0 ? left : right;
        const auto& top = side == 0 ? leftTop : rightTop;
        for (int i = 0; i < 3; ++i) {
            b.AddQuadFacingAway(bottom[i], bottom[i + 1], top[i + 1], top[i], inside, s.paint);
        }
        Inset(b, {bottom[0], bottom[1], top[1]}, 0.06f, kGlassLift, inside, s.glass);
        const Vec3 midBottom = glm::mix(bottom[1], bottom[2], 0.45f);
        const Vec3 midTop = glm::mix(top[1], top[2], 0.45f);
        Inset(b, {bottom[1], midBottom, midTop, top[1]}, 0.05f, kGlassLift, inside, s.glass);
        Inset(b, {midBottom, bottom[2], top[2], midTop}, 0.05f, kGlassLift, inside, s.glass);
        if (s.m.rearSideGlass) Inset(b, {bottom[2], bottom[3], top[2]}, 0.06f, kGlassLift, inside, s.glass);
    }
    // Door mirrors at the windscreen's foot.
    for (const float x : {-1.0f, 1.0f}) {
        const Vec3 at(x * (right[0].x + 0.07f), right[0].y + 0.1f, s.windscreenFoot - 0.18f);
        b.AddMesh(BuildBox({0.12f, 0.09f, 0.14f}, s.paint), glm::translate(glm::mat4(1.0f), at));
    }
}

void Box(MeshBuilder& b, const Vec3& centre, const Vec3& size, const Vec4& colour, float pitch = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
    if (pitch != 0.0f) m = glm::rotate(m, pitch, Vec3(1.0f, 0.0f, 0.0f));
    b.AddMesh(BuildBox(size, colour), m);
}

// A quad standing on the plane z = const, facing +z (front) or −z (tail).
void FacingQuad(MeshBuilder& b, float z, float x0, float x1, float y0, float y1, bool forward, const Vec4& colour) {
    const Vec3 inside(0.0f, 0.5f * (y0 + y1), forward ? z - 1.0f : z + 1.0f);
    b.AddQuadFacingAway({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, inside, colour);
}

// The bumpers' height and middle, and where the tail lights sit above the rear one: the
// brake lamps need these without the body's mesh.
struct TailParts {
    float bumperHeight = 0.0f;
    float bumperY = 0.0f;
    float lampX = 0.0f;  // |x| of each tail light's centre
    float lampY = 0.0f;
};

TailParts TailPartsOf(const Shape& s, const std::vector<Station>& stations) {
    const Station& nose = stations.front();
    const Station& tail = stations.back();
    TailParts t;
    t.bumperHeight = std::min(0.24f, (std::min(nose.top, tail.top) - s.m.clearance) * 0.45f);
    t.bumperY = s.m.clearance - 0.02f + t.bumperHeight * 0.5f;
    const float bumperTop = t.bumperY + t.bumperHeight * 0.5f;
    const float tailTop = tail.top - s.Shoulder(tail.halfWidth);
    const float tw = s.m.tailLightWidth;
    const float th = s.m.tailLightHeight;
    t.lampY = std::max(tailTop - 0.05f - th * 0.5f, bumperTop + th * 0.5f + 0.02f);
    t.lampX = std::max(tail.halfWidth - 0.07f - tw * 0.5f, tw * 0.5f + 0.05f);
    return t;
}

// The lamp's box is 4 cm deep round its object: it stands just proud of the housing.
CarTailLights TailLightsOf(const Shape& s, const TailParts& t) {
    CarTailLights lights;
    lights.centres = {Vec3(-t.lampX, t.lampY, s.rear - 0.012f), Vec3(t.lampX, t.lampY, s.rear - 0.012f)};
    lights.size = Vec2(s.m.tailLightWidth, s.m.tailLightHeight);
    return lights;
}

void FrontAndRear(MeshBuilder& b, const Shape& s, const std::vector<Station>& stations) {
    const Station& nose = stations.front();
    const Station& tail = stations.back();
    const TailParts parts = TailPartsOf(s, stations);
    const float bumperHeight = parts.bumperHeight;
    const float bumperY = parts.bumperY;
    // Bumpers stand a little proud of nose and tail, the full width of each.
    Box(b, {0.0f, bumperY, s.front - 0.07f}, {2.0f * nose.halfWidth + 0.04f, bumperHeight, 0.22f}, s.trim);
    Box(b, {0.0f, bumperY, s.rear + 0.07f}, {2.0f * tail.halfWidth + 0.04f, bumperHeight, 0.22f}, s.trim);
    const float bumperTop = bumperY + bumperHeight * 0.5f;

    // Headlights and grille on the nose.
    const float zf = s.front + kDecalLift;
    const float noseTop = nose.top - s.Shoulder(nose.halfWidth);
    const float lightH = std::clamp((noseTop - bumperTop) * 0.55f, 0.05f, 0.14f);
    const float lightY = Lerp(bumperTop, noseTop, 0.55f);
    const float lightW = std::min(0.34f, nose.halfWidth * 0.38f);
    const float outer = nose.halfWidth - 0.07f;
    const Vec4 lamp(1.0f, 0.97f, 0.86f, 1.0f);
    // Each light in a dark bezel, so it reads on a white car too.
    const float bezel = 0.025f;
    for (const float x : {outer - 0.5f * lightW, -outer + 0.5f * lightW}) {
        FacingQuad(b, zf, x - 0.5f * lightW - bezel, x + 0.5f * lightW + bezel, lightY - 0.5f * lightH - bezel,
                   lightY + 0.5f * lightH + bezel, true, s.dark);
        FacingQuad(b, zf + kDecalLift, x - 0.5f * lightW, x + 0.5f * lightW, lightY - 0.5f * lightH, lightY + 0.5f * lightH,
                   true, lamp);
    }
    const float grille = std::max(outer - lightW - 0.06f, 0.1f);
    FacingQuad(b, zf, -grille, grille, bumperTop + 0.02f, std::max(lightY + lightH * 0.3f, bumperTop + 0.06f), true, s.dark);

    // Tail lights: dark housings the brake lamps light up, and a number plate between them.
    const float zr = s.rear - kDecalLift;
    const float tw = s.m.tailLightWidth;
    const float th = s.m.tailLightHeight;
    const float ty = parts.lampY;
    const float tx = parts.lampX;
    const Vec4 housing(0.16f, 0.03f, 0.03f, 1.0f);
    for (const float x : {-tx, tx})
        FacingQuad(b, zr, x - tw * 0.5f - 0.025f, x + tw * 0.5f + 0.025f, ty - th * 0.5f - 0.02f, ty + th * 0.5f + 0.02f, false,
                   housing);
    const float plateTop = std::min(ty - th * 0.5f - 0.03f, bumperTop + 0.14f);
    if (plateTop - 0.1f > bumperTop - 0.05f)
        FacingQuad(b, zr, -0.24f, 0.24f, plateTop - 0.11f, plateTop, false, Vec4(0.92f, 0.9f, 0.78f, 1.0f));
}

void Extras(MeshBuilder& b, const Shape& s, const std::vector<Station>& stations) {
    const CarModelSpec& m = s.m;
    // Stripe down the bonnet and the deck (the roof's is the cabin's).
    if (m.stripeWidth > 0.0f) {
        const float h = m.stripeWidth * 0.5f;
        for (size_t i = 0; i + 1 < stations.size(); ++i) {
            const Station& f = stations[i];
            const Station& r = stations[i + 1];
            const bool underCabin = f.z <= s.windscreenFoot + 1e-4f && r.z >= s.rearWindowFoot - 1e-4f;
            if (underCabin || f.bed || std::abs(f.z - r.z) < 1e-4f) continue;
            const Vec3 a(-h, TopAt(s, f, h) + kDecalLift, f.z);
            const Vec3 c(h, TopAt(s, r, h) + kDecalLift, r.z);
            b.AddQuadFacingAway(a, {h, a.y, f.z}, c, {-h, c.y, r.z}, Vec3(0.0f, 0.0f, 0.5f * (f.z + r.z)), Opaque(m.stripe));
        }
    }
    // Bonnet scoop, halfway up the bonnet, following its slope.
    if (m.scoop > 0.0f) {
        const float z0 = Lerp(s.front, s.windscreenFoot, 0.4f);
        const float z1 = Lerp(s.front, s.windscreenFoot, 0.8f);
        const float y0 = s.profile.At(z0);
        const float y1 = s.profile.At(z1);
        const float pitch = std::atan2(y1 - y0, z0 - z1);
        const float length = std::hypot(z0 - z1, y1 - y0);
        Box(b, {0.0f, 0.5f * (y0 + y1) + kCrown + m.scoop * 0.5f, 0.5f * (z0 + z1)}, {0.55f, m.scoop, length}, s.trim, -pitch);
    }
    // Rear wing: on the roof's trailing edge of a car with an upright back, else over the tail.
    if (m.spoiler > 0.0f) {
        const bool roofWing = m.rearWindowLength < 0.3f && !m.bed;
        const float z = roofWing ? s.roofRear + 0.12f : s.rear + 0.2f;
        const float base = roofWing ? m.roofHeight : s.profile.At(z) + kCrown;
        const float span = roofWing ? 2.0f * (s.HalfWidthAt(s.roofRear) - 0.12f) * m.cabinTaper + 0.1f
                                    : 2.0f * s.HalfWidthAt(z) - 0.06f;
        const float chord = roofWing ? 0.28f : 0.36f;
        const float y = base + m.spoiler;
        // A low wing is a lip on the body; a tall one stands on posts between end plates.
        Box(b, {0.0f, y, z - 0.04f}, {span, 0.045f, chord}, s.paint, 0.12f);
        if (m.spoiler > 0.07f) {
            for (const float x : {-0.3f * span, 0.3f * span})
                Box(b, {x, base + m.spoiler * 0.5f, z}, {0.05f, m.spoiler, 0.12f}, s.trim);
            const float plate = 0.04f + m.spoiler * 0.4f;
            for (const float x : {-0.5f * span, 0.5f * span}) Box(b, {x, y - 0.02f, z - 0.04f}, {0.03f, plate, chord + 0.04f}, s.trim);
        }
    }
    // Load bed: rails round the floor and a tailgate.
    if (m.bed) {
        const float z0 = s.rearWindowFoot;
        const float z1 = s.rear;
        const float y = s.profile.At(0.5f * (z0 + z1)) + 0.05f;
        for (const float x : {-1.0f, 1.0f}) {
            const float w = s.HalfWidthAt(0.5f * (z0 + z1)) - 0.05f;
            Box(b, {x * w, y, 0.5f * (z0 + z1)}, {0.1f, 0.1f, z0 - z1}, s.paint);
        }
        Box(b, {0.0f, y, z1 + 0.05f}, {2.0f * s.HalfWidthAt(z1) - 0.02f, 0.1f, 0.1f}, s.paint);
        Box(b, {0.0f, y, z0 - 0.05f}, {2.0f * s.HalfWidthAt(z0) - 0.2f, 0.1f, 0.1f}, s.paint);
    }
}

// A wheel round the X axis: tyre tread and sidewall, a recessed rim with `spokes` bars and a hub
// on the outer face (−X for the left wheels, +X for the right), so its turning shows.
MeshData WheelMesh(float radius, float width, float outerSide, int spokes, const Vec3& rim) {
    MeshBuilder b;
    const Vec4 tyre(0.07f, 0.07f, 0.075f, 1.0f);
    const Vec4 wall(0.13f, 0.13f, 0.14f, 1.0f);
    const Vec4 well(0.16f, 0.16f, 0.17f, 1.0f);
    const Vec4 metal = Opaque(rim);
    const float h = width * 0.5f;
    const float rimR = radius * 0.66f;
    auto at = [](float x, float r, int i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kWheelSides;
        return Vec3(x, std::cos(a) * r, std::sin(a) * r);
    };
    const float outer = outerSide * h;
    const float inner = -outerSide * h;
    const float dish = outerSide * (h - 0.045f);
    for (int i = 0; i < kWheelSides; ++i) {
        const int j = i + 1;
        b.AddQuadFacingAway(at(inner, radius, i), at(outer, radius, i), at(outer, radius, j), at(inner, radius, j), Vec3(0.0f), tyre);
        // Outer sidewall ring, facing out along the axle.
        const Vec3 out(outer - outerSide, 0.0f, 0.0f);
        b.AddQuadFacingAway(at(outer, rimR, i), at(outer, radius, i), at(outer, radius, j), at(outer, rimR, j), out, wall);
        // The rim's lip, seen inside the tyre, facing the axle.
        b.AddQuadFacingAway(at(outer, rimR, i), at(dish, rimR, i), at(dish, rimR, j), at(outer, rimR, j),
                            Vec3(0.5f * (outer + dish), radius * 4.0f * std::cos(2.0f * kPi * (i + 0.5f) / kWheelSides),
                                 radius * 4.0f * std::sin(2.0f * kPi * (i + 0.5f) / kWheelSides)),
                            metal);
        // The dish behind the spokes, and the inner face.
        b.AddTriangleFacingAway(Vec3(dish, 0.0f, 0.0f), at(dish, rimR, i), at(dish, rimR, j), Vec3(dish - outerSide, 0.0f, 0.0f), well);
        b.AddTriangleFacingAway(Vec3(inner, 0.0f, 0.0f), at(inner, radius, i), at(inner, radius, j), Vec3(0.0f), tyre);
    }
    // Spokes: tapered bars from the hub to the rim, a little proud of the dish.
    const float sx = outerSide * (h - 0.02f);
    for (int k = 0; k < spokes; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(spokes);
        const Vec3 along(0.0f, std::cos(a), std::sin(a));
        const Vec3 across(0.0f, -std::sin(a), std::cos(a));
        const Vec3 hub(sx, 0.0f, 0.0f);
        const float wideIn = radius * 0.13f;
        const float wideOut = radius * 0.08f;
        b.AddQuadFacingAway(hub + along * (radius * 0.12f) - across * wideIn, hub + along * (radius * 0.12f) + across * wideIn,
                            hub + along * (rimR * 1.01f) + across * wideOut, hub + along * (rimR * 1.01f) - across * wideOut, Vec3(sx - outerSide, 0.0f, 0.0f),
                            metal);
    }
    // Hub cap.
    const float hx = outerSide * (h - 0.01f);
    for (int i = 0; i < 6; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / 6.0f;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / 6.0f;
        b.AddTriangleFacingAway(Vec3(hx, 0.0f, 0.0f), Vec3(hx, std::cos(a0), std::sin(a0)) * Vec3(1.0f, radius * 0.17f, radius * 0.17f),
                                Vec3(hx, std::cos(a1), std::sin(a1)) * Vec3(1.0f, radius * 0.17f, radius * 0.17f),
                                Vec3(hx - outerSide, 0.0f, 0.0f), Shade(rim, 0.8f));
    }
    return b.Take();
}

}  // namespace

namespace {

// The figures every part of the model is made from.
Shape ShapeOf(const CarSpec& car, const Vec3& paintColour) {
    const CarModelSpec& m = car.model;
    Shape s(m);
    const float length = m.length > 0.0f ? m.length : car.body.size.z;
    const float width = m.width > 0.0f ? m.width : car.body.size.x;
    s.front = car.body.centre.z + 0.5f * length;
    s.rear = car.body.centre.z - 0.5f * length;
    s.halfWidth = 0.5f * width;
    s.frontAxle = 0.5f * (car.wheels[0].position.z + car.wheels[1].position.z);
    s.rearAxle = 0.5f * (car.wheels[2].position.z + car.wheels[3].position.z);
    for (int i = 0; i < 4; ++i) {
        s.wheelY[i] = car.wheels[i].position.y - WheelRestDrop(car.wheels[i], car.body.mass);
        s.wheelR[i] = car.wheels[i].radius;
    }
    s.windscreenFoot = s.front - m.bonnetLength;
    s.roofFront = s.windscreenFoot - m.windscreenLength;
    s.roofRear = s.roofFront - m.roofLength;
    s.rearWindowFoot = s.roofRear - m.rearWindowLength;
    const float noseMid = Lerp(m.noseHeight, m.bonnetHeight, 0.55f) + 0.03f;
    s.profile.points = {{s.front, m.noseHeight},
                        {Lerp(s.front, s.windscreenFoot, 0.45f), noseMid},
                        {s.windscreenFoot, m.bonnetHeight},
                        {s.rearWindowFoot, m.deckHeight},
                        {s.rear, m.tailHeight}};
    s.paint = Opaque(paintColour);
    s.trim = Opaque(m.trim);
    s.glass = Opaque(m.glass);
    s.dark = Shade(m.trim, 0.6f);
    return s;
}

}  // namespace

MeshData BuildCarBodyLooks(const CarSpec& car, const Vec3& paint) {
    const Shape s = ShapeOf(car, paint);
    MeshBuilder b;
    const std::vector<Station> stations = Stations(s, car);
    LowerBody(b, s, stations);
    Cabin(b, s);
    FrontAndRear(b, s, stations);
    Extras(b, s, stations);
    return b.Take();
}

MeshData BuildCarWheelLooks(const CarSpec& car, int wheel) {
    const WheelSpec& w = car.wheels[static_cast<size_t>(wheel)];
    return WheelMesh(w.radius, w.width, wheel % 2 == 0 ? -1.0f : 1.0f, car.model.spokes, car.model.rim);
}

CarTailLights CarTailLightsOf(const CarSpec& car) {
    // The paint plays no part in where anything sits.
    const Shape s = ShapeOf(car, Vec3(0.0f));
    return TailLightsOf(s, TailPartsOf(s, Stations(s, car)));
}

CarLooks BuildCarLooks(const CarSpec& car, const Vec3& paint) {
    CarLooks looks;
    looks.body = BuildCarBodyLooks(car, paint);
    for (int i = 0; i < 4; ++i) looks.wheels[i] = BuildCarWheelLooks(car, i);
    const CarTailLights lights = CarTailLightsOf(car);
    looks.tailLights = lights.centres;
    looks.tailLightSize = lights.size;
    return looks;
}

}  // namespace racer
