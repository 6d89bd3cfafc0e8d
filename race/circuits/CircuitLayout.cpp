#include "race/circuits/CircuitLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "race/circuits/CircuitSearch.h"

namespace racer {
namespace {

constexpr float kPi = 3.14159265358979f;

// Points per control-point segment of the dense polyline the resampling walks along; dense
// enough that the chord error is far below a centimetre for any sane corner.
constexpr int kDenseStepsPerMetre = 2;

std::string Format(const char* format, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

float WrapAngle(float radians) {
    while (radians > kPi) radians -= 2.0f * kPi;
    while (radians < -kPi) radians += 2.0f * kPi;
    return radians;
}

Vec3 Horizontal(Vec3 v) { return {v.x, 0.0f, v.z}; }

Vec3 RightOf(const Vec3& forward) { return {forward.z, 0.0f, -forward.x}; }

float Heading(const Vec3& forward) { return std::atan2(forward.x, forward.z); }

// Centripetal Catmull-Rom (Barry-Goldman pyramid): unlike the uniform form it never makes
// cusps or loops inside a segment, so a sane control polygon gives a sane road. The knots
// depend on the segment only, so they are found once per segment.
struct CatmullRomSegment {
    Vec3 p0, p1, p2, p3;
    float t0, t1, t2, t3;

    CatmullRomSegment(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) : p0(a), p1(b), p2(c), p3(d) {
        auto knot = [](const Vec3& from, const Vec3& to) {
            return std::max(std::sqrt(glm::length(to - from)), 1e-4f);
        };
        t0 = 0.0f;
        t1 = t0 + knot(p0, p1);
        t2 = t1 + knot(p1, p2);
        t3 = t2 + knot(p2, p3);
    }

    Vec3 At(float u) const {
        const float t = t1 + (t2 - t1) * u;
        const Vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
        const Vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
        const Vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
        const Vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
        const Vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
        return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
    }
};

struct DensePoint {
    Vec3 position;
    float width;
};

std::vector<DensePoint> SmoothCentreLine(const std::vector<CircuitControlPoint>& points) {
    const int n = static_cast<int>(points.size());
    std::vector<int> steps(n);
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        const float chord = glm::length(points[(i + 1) % n].position - points[i].position);
        steps[i] = std::max(8, static_cast<int>(std::ceil(chord * kDenseStepsPerMetre)));
        total += static_cast<size_t>(steps[i]);
    }
    std::vector<DensePoint> dense;
    dense.reserve(total);
    for (int i = 0; i < n; ++i) {
        const auto& p1 = points[i];
        const auto& p2 = points[(i + 1) % n];
        const CatmullRomSegment segment(points[(i + n - 1) % n].position, p1.position, p2.position,
                                        points[(i + 2) % n].position);
        for (int s = 0; s < steps[i]; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(steps[i]);
            // Widths change linearly between control points so they never overshoot.
            dense.push_back({segment.At(u), p1.width + (p2.width - p1.width) * u});
        }
    }
    return dense;
}

OrientedBox MakeBox(const Vec3& centre, const Vec3& forward, const Vec3& halfExtents) {
    OrientedBox box;
    box.centre = centre;
    box.rotation = LookRotation(forward);
    box.halfExtents = halfExtents;
    return box;
}

// Splits a closed polyline into runs [first, last] (indices, last may exceed n and wraps)
// whose points all lie within `tolerance` of the run's chord and whose chord is at most
// `maxLength` long. Long boxes along straights keep the collider count low.
struct Run {
    int first;
    int last;
};
std::vector<Run> ChordRuns(const std::vector<Vec3>& loop, float tolerance, float maxLength) {
    const int n = static_cast<int>(loop.size());
    std::vector<Run> runs;
    int first = 0;
    while (first < n) {
        int last = first + 1;
        while (last + 1 <= n) {
            const int candidate = last + 1;
            const Vec3 a = Horizontal(loop[first % n]);
            const Vec3 b = Horizontal(loop[candidate % n]);
            const float chord = glm::length(b - a);
            if (chord > maxLength) break;
            const Vec3 dir = (b - a) / std::max(chord, 1e-4f);
            bool fits = true;
            for (int k = first + 1; k < candidate && fits; ++k) {
                const Vec3 v = Horizontal(loop[k % n]) - a;
                const float along = glm::dot(v, dir);
                const float off = glm::length(v - dir * along);
                fits = off <= tolerance && along >= -tolerance && along <= chord + tolerance;
            }
            if (!fits) break;
            last = candidate;
        }
        runs.push_back({first, last});
        first = last;
    }
    return runs;
}

}  // namespace

bool OrientedBox::Contains(const Vec3& point, float margin) const {
    const Vec3 local = glm::inverse(rotation) * (point - centre);
    return std::abs(local.x) <= halfExtents.x + margin && std::abs(local.y) <= halfExtents.y + margin &&
           std::abs(local.z) <= halfExtents.z + margin;
}

CentreSample CircuitLayout::SampleAt(float distance) const {
    const int n = static_cast<int>(centreLine.size());
    if (n == 0 || length <= 0.0f) return {};
    float d = std::fmod(distance, length);
    if (d < 0.0f) d += length;
    const float spacing = length / static_cast<float>(n);
    const int k = std::min(static_cast<int>(d / spacing), n - 1);
    const float t = (d - static_cast<float>(k) * spacing) / spacing;
    const CentreSample& a = centreLine[k];
    const CentreSample& b = centreLine[(k + 1) % n];
    CentreSample s;
    s.position = a.position + (b.position - a.position) * t;
    Vec3 f = a.forward + (b.forward - a.forward) * t;
    s.forward = glm::length(f) > 1e-6f ? glm::normalize(f) : a.forward;
    s.right = RightOf(s.forward);
    s.width = a.width + (b.width - a.width) * t;
    s.distance = d;
    s.curvature = a.curvature + (b.curvature - a.curvature) * t;
    return s;
}

Vec2 CircuitLayout::RunOffAt(float distance) const {
    const int n = static_cast<int>(runOff.size());
    if (n == 0 || length <= 0.0f) return Vec2(definition.barrierGap);
    float d = std::fmod(distance, length);
    if (d < 0.0f) d += length;
    const float spacing = length / static_cast<float>(n);
    const int k = std::min(static_cast<int>(d / spacing), n - 1);
    const float t = (d - static_cast<float>(k) * spacing) / spacing;
    return runOff[k] + (runOff[(k + 1) % n] - runOff[k]) * t;
}

StartPlace CircuitLayout::GridPlace(int slot) const {
    const CentreSample s = SampleAt(-(gridFront + static_cast<float>(slot) * gridStep));
    float column = std::clamp(s.width * 0.25f, 2.2f, 3.5f);
    // Past the standard grid the columns follow the bends and narrowings behind it: a car's
    // centre stays 1.5 m inside the road's edge.
    if (slot > kOpponentGridSize) column = std::min(column, std::max(0.0f, s.width * 0.5f - 1.5f));
    const float lateral = (slot % 2 == 0) ? -column : column;
    StartPlace place;
    place.position = s.position + s.right * lateral + kUp * definition.nodeHeight;
    place.rotation = LookRotation(s.forward);
    return place;
}

int CircuitLayout::MaxOpponents() const {
    if (gridStep <= 0.0f) return kOpponentGridSize;
    // The grid has a place per opponent and one for the player.
    const int places = static_cast<int>(std::floor((length * 0.5f - gridFront) / gridStep)) + 1;
    return std::clamp(places - 1, kOpponentGridSize, kMaxOpponents);
}

std::optional<std::vector<StartPlace>> CircuitLayout::OpponentPlaces(int count) const {
    if (count < 0 || count > MaxOpponents()) return std::nullopt;
    std::vector<StartPlace> places;
    places.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && i < static_cast<int>(opponentGrid.size()); ++i) places.push_back(opponentGrid[i]);
    for (int slot = kOpponentGridSize + 1; static_cast<int>(places.size()) < count; ++slot) places.push_back(GridPlace(slot));
    return places;
}

CircuitProjection CircuitLayout::Project(const Vec3& point) const {
    CircuitProjection best;
    const int n = static_cast<int>(centreLine.size());
    float bestSq = std::numeric_limits<float>::max();
    const Vec3 p = Horizontal(point);
    for (int k = 0; k < n; ++k) {
        const CentreSample& a = centreLine[k];
        const CentreSample& b = centreLine[(k + 1) % n];
        const Vec3 pa = Horizontal(a.position);
        const Vec3 ab = Horizontal(b.position) - pa;
        const float segSq = std::max(glm::dot(ab, ab), 1e-8f);
        const float t = std::clamp(glm::dot(p - pa, ab) / segSq, 0.0f, 1.0f);
        const Vec3 q = pa + ab * t;
        const float dSq = glm::dot(p - q, p - q);
        if (dSq < bestSq) {
            bestSq = dSq;
            const float segLen = std::sqrt(segSq);
            best.distance = std::fmod(a.distance + segLen * t, length);
            const Vec3 dir = ab / segLen;
            best.lateral = glm::dot(p - q, RightOf(dir));
            best.width = a.width + (b.width - a.width) * t;
        }
    }
    return best;
}

namespace {

// The centre line's sample positions, as later steps walk them, and their even spacing.
struct CentreLinePoints {
    std::vector<Vec3> centre;
    float spacing = 0.0f;
};

int SampleCount(const CircuitLayout& layout) { return static_cast<int>(layout.centreLine.size()); }

// The setting's colours are colours, its light shines downwards and its counts stay small
// enough to be cheap at the lowest quality.
bool CheckLook(const CircuitLook& look, std::string& error) {
    struct Colour {
        const char* name;
        Vec3 value;
    };
    const Colour colours[] = {
        {"sky", look.sky},           {"fog", look.fog},          {"sunColour", look.sunColour},
        {"ambient", look.ambient},   {"ground", look.ground},    {"runOff", look.runOff},
        {"hills", look.hills},       {"hillTops", look.hillTops}, {"clouds", look.clouds},
        {"grandstand", look.grandstand}, {"barrier", look.barrier}, {"barrierStripe", look.barrierStripe},
        {"foliage", look.foliage},
    };
    for (const Colour& c : colours) {
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(c.value[i]) || c.value[i] < 0.0f || c.value[i] > 1.0f) {
                error = std::string("look field \"") + c.name + "\" must be a colour, each part within 0..1";
                return false;
            }
        }
    }
    const Vec3 sun = look.sunDirection;
    if (!std::isfinite(sun.x) || !std::isfinite(sun.y) || !std::isfinite(sun.z) || !(sun.y < -0.05f)) {
        error = "look field \"sunDirection\" must point downwards (y below -0.05)";
        return false;
    }
    struct Range {
        const char* name;
        float value, low, high;
    };
    const Range ranges[] = {
        {"fogStart", look.fogStart, 0.0f, 5000.0f},
        {"fogEnd", look.fogEnd, 1.0f, 10000.0f},
        {"sceneryShare", look.sceneryShare, 0.0f, 1.0f},
        {"hillCount", static_cast<float>(look.hillCount), 0.0f, 64.0f},
        {"cloudCount", static_cast<float>(look.cloudCount), 0.0f, 64.0f},
        {"grandstandCount", static_cast<float>(look.grandstandCount), 0.0f, 8.0f},
    };
    for (const Range& r : ranges) {
        if (!std::isfinite(r.value) || r.value < r.low || r.value > r.high) {
            error = std::string("look field \"") + r.name + "\" " + Format("= %g is outside %g..%g", r.value, r.low, r.high);
            return false;
        }
    }
    if (!(look.fogEnd > look.fogStart)) {
        error = Format("look field \"fogEnd\" = %g must lie beyond fogStart = %g", look.fogEnd, look.fogStart);
        return false;
    }
    return true;
}

// The definition's figures and control points lie within what the builder can make a road of.
bool CheckFigures(const CircuitDefinition& def, std::string& error) {
    const int pointCount = static_cast<int>(def.points.size());
    if (pointCount < 4) {
        error = Format("needs at least 4 control points, has %.0f", pointCount);
        return false;
    }
    if (pointCount > kMaxControlPoints) {
        error = Format("field \"points\" has %.0f control points, more than the %.0f allowed", pointCount, kMaxControlPoints);
        return false;
    }
    // Checked here too: a definition may come from code rather than a file.
    float length = 0.0f;
    for (int i = 0; i < pointCount; ++i) {
        const Vec3& p = def.points[i].position;
        if (!(std::fabs(p.x) <= kMaxCircuitExtent && std::fabs(p.z) <= kMaxCircuitExtent &&
              std::fabs(p.y) <= kMaxCircuitHeight)) {
            error = Format("point %.0f lies outside the allowed area (x and z within %g m, y within %g m)", i,
                           kMaxCircuitExtent, kMaxCircuitHeight);
            return false;
        }
        length += glm::length(def.points[(i + 1) % pointCount].position - p);
    }
    if (length > kMaxCircuitLength) {
        error = Format("the control points run %g m round, more than the %g m allowed", length, kMaxCircuitLength);
        return false;
    }
    struct Range {
        const char* name;
        float value, low, high;
    };
    const Range ranges[] = {
        {"sampleSpacing", def.sampleSpacing, 1.0f, 20.0f},
        {"nodeSpacing", def.nodeSpacing, 1.0f, 500.0f},
        {"nodeHeight", def.nodeHeight, 0.0f, 3.0f},
        {"kerbWidth", def.kerbWidth, 0.0f, 3.0f},
        {"barrierGap", def.barrierGap, 0.0f, 20.0f},
        {"barrierHeight", def.barrierHeight, 0.2f, 10.0f},
        {"barrierThickness", def.barrierThickness, 0.1f, 5.0f},
        {"volumeHeight", def.volumeHeight, 1.0f, 50.0f},
        {"triggerDepth", def.triggerDepth, 2.0f, 50.0f},
        {"brakeZoneMaxRadius", def.brakeZoneMaxRadius, 0.0f, 1000.0f},
        {"brakeZoneLength", def.brakeZoneLength, 10.0f, 500.0f},
        {"cornerGrip", def.cornerGrip, 1.0f, 50.0f},
        {"gridSpacing", def.gridSpacing, 5.0f, 30.0f},
        {"runOffCorner", def.runOffCorner, 0.0f, 30.0f},
    };
    for (const Range& r : ranges) {
        if (!std::isfinite(r.value) || r.value < r.low || r.value > r.high) {
            error = std::string("field \"") + r.name + "\" " + Format("= %g is outside %g..%g", r.value, r.low, r.high);
            return false;
        }
    }
    if (!CheckLook(def.look, error)) return false;
    for (int i = 0; i < pointCount; ++i) {
        const CircuitControlPoint& p = def.points[i];
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z)) {
            error = Format("point %.0f has a coordinate that is not a finite number", i);
            return false;
        }
        if (!(p.width >= kMinRoadWidth && p.width <= kMaxRoadWidth)) {
            error = Format("road width %g m at point %.0f is outside %g..%g m", p.width, i, kMinRoadWidth, kMaxRoadWidth);
            return false;
        }
        if (def.kerbWidth * 2.0f >= p.width) {
            error = Format("kerbs of %g m leave no road at point %.0f", def.kerbWidth, i);
            return false;
        }
        const CircuitControlPoint& q = def.points[(i + 1) % pointCount];
        if (glm::length(Horizontal(q.position - p.position)) < 1.0f) {
            error = Format("points %.0f and %.0f lie less than 1 m apart", i, (i + 1) % pointCount);
            return false;
        }
    }
    return true;
}

// Smooths the control points, then resamples the line at even arc length with tangents and
// curvature.
CentreLinePoints SampleCentreLine(const CircuitDefinition& def, CircuitLayout& layout) {
    const std::vector<DensePoint> dense = SmoothCentreLine(def.points);
    std::vector<float> arc(dense.size() + 1, 0.0f);
    for (size_t i = 0; i < dense.size(); ++i)
        arc[i + 1] = arc[i] + glm::length(dense[(i + 1) % dense.size()].position - dense[i].position);
    const float length = arc.back();
    const int sampleCount = std::max(8, static_cast<int>(std::lround(length / def.sampleSpacing)));
    const float spacing = length / static_cast<float>(sampleCount);
    layout.length = length;
    layout.centreLine.resize(sampleCount);
    size_t walk = 0;
    for (int k = 0; k < sampleCount; ++k) {
        const float s = static_cast<float>(k) * spacing;
        while (walk + 1 < arc.size() - 1 && arc[walk + 1] <= s) ++walk;
        const float segment = std::max(arc[walk + 1] - arc[walk], 1e-6f);
        const float t = std::clamp((s - arc[walk]) / segment, 0.0f, 1.0f);
        const DensePoint& a = dense[walk];
        const DensePoint& b = dense[(walk + 1) % dense.size()];
        CentreSample& sample = layout.centreLine[k];
        sample.position = a.position + (b.position - a.position) * t;
        sample.width = a.width + (b.width - a.width) * t;
        sample.distance = s;
    }
    std::vector<Vec3> centre(sampleCount);
    for (int k = 0; k < sampleCount; ++k) centre[k] = layout.centreLine[k].position;
    for (int k = 0; k < sampleCount; ++k) {
        CentreSample& sample = layout.centreLine[k];
        Vec3 f = Horizontal(centre[(k + 1) % sampleCount] - centre[(k + sampleCount - 1) % sampleCount]);
        sample.forward = glm::normalize(f);
        sample.right = RightOf(sample.forward);
    }
    for (int k = 0; k < sampleCount; ++k) {
        const float before = Heading(layout.centreLine[(k + sampleCount - 1) % sampleCount].forward);
        const float after = Heading(layout.centreLine[(k + 1) % sampleCount].forward);
        layout.centreLine[k].curvature = WrapAngle(after - before) / (2.0f * spacing);
    }
    return {std::move(centre), spacing};
}

// Run-off of every sample: barrierGap everywhere and, outside each corner, runOffCorner more
// at a 100 m radius (a faster corner runs wider when a car leaves it), faded in and out along
// the road and held back wherever another stretch of road runs alongside.
void ComputeRunOff(const CircuitDefinition& def, CircuitLayout& layout, CircuitSearch& search) {
    const int n = SampleCount(layout);
    const float spacing = layout.length / static_cast<float>(n);
    layout.runOff.assign(n, Vec2(def.barrierGap));
    if (!(def.runOffCorner > 0.0f)) return;
    std::vector<Vec2> extra(n, Vec2(0.0f));
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int o = -2; o <= 2; ++o) sum += layout.centreLine[(k + o + n) % n].curvature;
        const float curvature = sum / 5.0f;
        if (std::abs(curvature) < 1.0f / 400.0f) continue;  // near enough straight
        const float radius = 1.0f / std::abs(curvature);
        const float width = def.runOffCorner * std::clamp(radius / 100.0f, 0.5f, 1.6f);
        // Turning right, the car runs wide to the left.
        if (curvature > 0.0f) extra[k].x = width;
        else extra[k].y = width;
    }
    // Fade over this many metres before and after a corner, on a cosine so the barrier bends
    // smoothly out and back (the barrier boxes' overlaps close only gentle bends).
    const float fade = 50.0f;
    const int reach = static_cast<int>(std::ceil(fade / spacing));
    // The taper and (below) the ease depend on the offset only: one table entry per offset.
    std::vector<float> taper(2 * reach + 1, -1.0f);  // negative: the offset lies beyond the fade
    for (int o = -reach; o <= reach; ++o) {
        const float u = std::abs(static_cast<float>(o)) * spacing / fade;
        if (u < 1.0f) taper[o + reach] = 0.5f * (1.0f + std::cos(kPi * u));
    }
    // The fade may reach round a short loop more than once: sample k + o wraps as often as
    // it needs to (a tiny loop fails its checks later, but must not read outside the samples).
    auto wrap = [n](int k) { return ((k % n) + n) % n; };
    std::vector<Vec2> spread(n, Vec2(0.0f));
    for (int k = 0; k < n; ++k)
        for (int o = -reach, j = wrap(k - reach); o <= reach; ++o, j = j + 1 < n ? j + 1 : 0) {
            if (taper[o + reach] < 0.0f) continue;
            spread[k] = glm::max(spread[k], extra[j] * taper[o + reach]);
        }
    // What another stretch alongside leaves: its road, its own run-off and both barriers.
    // A limit at or above the widest spread cannot narrow anything below (widened takes
    // the least of spread and the eased limits), so the search need not find such limits.
    const float keep = def.barrierGap + 2.0f * def.barrierThickness + 3.0f;
    float widest = 0.0f;
    for (const Vec2& s : spread) widest = std::max({widest, s.x, s.y});
    std::vector<Vec2> limit;
    search.RunOffLimits(layout, keep, widest, limit);
    // A held-back stretch narrows gradually, never in one step.
    const float slope = 0.35f;  // metres of run-off per metre along the road
    std::vector<float> ease(2 * reach + 1);
    for (int o = -reach; o <= reach; ++o) ease[o + reach] = std::abs(static_cast<float>(o)) * spacing * slope;
    std::vector<Vec2> allowed(n), widened(n);
    for (int k = 0; k < n; ++k) {
        allowed[k] = limit[k];
        for (int o = -reach, j = wrap(k - reach); o <= reach; ++o, j = j + 1 < n ? j + 1 : 0)
            allowed[k] = glm::min(allowed[k], limit[j] + Vec2(ease[o + reach]));
        widened[k] = glm::max(glm::min(spread[k], allowed[k]), Vec2(0.0f));
    }
    // Inside a bend the barrier would fold tight round the apex (where the run-off of the
    // corner before still fades): it gives way smoothly, gone at a 40 m radius.
    std::vector<float> bend(n);
    for (int k = 0; k < n; ++k) {
        float sum = 0.0f;
        for (int o = -3; o <= 3; ++o) sum += layout.centreLine[(k + o + n) % n].curvature;
        bend[k] = sum / 7.0f;
    }
    for (int k = 0; k < n; ++k) {
        // Smoothstep, so the run-off leaves without a corner of its own.
        auto ease = [](float x) {
            x = std::clamp(x, 0.0f, 1.0f);
            return x * x * (3.0f - 2.0f * x);
        };
        const float towardRight = ease(bend[k] * 40.0f);
        const float towardLeft = ease(-bend[k] * 40.0f);
        widened[k].x *= 1.0f - towardLeft;
        widened[k].y *= 1.0f - towardRight;
    }
    // Round off the corners that the envelope and the limits leave, so the barrier bends by a
    // few degrees per sample at most; this may lift a narrowed stretch a little above its limit,
    // which the limits' margins absorb.
    std::vector<Vec2> rounded(n);
    for (int pass = 0; pass < 8; ++pass) {
        for (int k = 0; k < n; ++k)
            rounded[k] = (widened[(k + n - 1) % n] + widened[k] * 2.0f + widened[(k + 1) % n]) * 0.25f;
        widened.swap(rounded);
    }
    for (int k = 0; k < n; ++k) layout.runOff[k] += widened[k];
}

// The smoothed line must not cross itself, bend tighter than its barriers allow, or bring two
// parts of the road into each other.
bool CheckShape(const CircuitDefinition& def, const CircuitLayout& layout, const std::vector<Vec3>& centre,
                CircuitSearch& search, std::string& error) {
    const int sampleCount = SampleCount(layout);
    if (const int at = search.FirstSelfCrossing(centre, 1); at >= 0) {
        error = Format("centre line crosses itself near (%.1f, %.1f)", centre[at].x, centre[at].z);
        return false;
    }
    for (int k = 0; k < sampleCount; ++k) {
        const CentreSample& s = layout.centreLine[k];
        // The inside of the bend is the side that must not fold over.
        const float gap = s.curvature > 0.0f ? layout.runOff[k].y : layout.runOff[k].x;
        const float reach = s.width * 0.5f + gap + def.barrierThickness;
        if (std::abs(s.curvature) * reach >= 0.95f) {
            error = Format("corner at %.0f m has a radius of %.1f m, too tight for a %.1f m road and its barriers",
                           s.distance, 1.0f / std::abs(s.curvature), s.width);
            return false;
        }
    }
    {
        // The outer faces of both barriers must not meet anywhere: a crossing means two
        // parts of the road (or their barriers) overlap.
        std::vector<Vec3> left(sampleCount), right(sampleCount);
        for (int k = 0; k < sampleCount; ++k) {
            const CentreSample& s = layout.centreLine[k];
            const float edge = s.width * 0.5f + def.barrierThickness;
            left[k] = s.position - s.right * (edge + layout.runOff[k].x);
            right[k] = s.position + s.right * (edge + layout.runOff[k].y);
        }
        int at = search.FirstSelfCrossing(left, 1);
        if (at < 0) at = search.FirstSelfCrossing(right, 1);
        if (at < 0) at = search.FirstCrossing(left, right);
        if (at >= 0) {
            const Vec3 p = layout.centreLine[at].position;
            error = Format("road edges cross near (%.1f, %.1f): two parts of the road are too close", p.x, p.z);
            return false;
        }
    }
    return true;
}

// The player's and the opponents' node paths, evenly spaced along the line; `nodeSamples`
// gets the centre-line sample of each node.
bool PlaceNodes(const CircuitDefinition& def, CircuitLayout& layout, std::vector<CentreSample>& nodeSamples,
                std::string& error) {
    const float length = layout.length;
    const int nodeCount = std::max(kMinNodeCount, static_cast<int>(std::floor(length / def.nodeSpacing)));
    const float nodeStep = length / static_cast<float>(nodeCount);
    const Vec3 nodeLift = kUp * def.nodeHeight;
    nodeSamples.assign(nodeCount, CentreSample{});
    for (int i = 0; i < nodeCount; ++i) {
        nodeSamples[i] = layout.SampleAt(static_cast<float>(i) * nodeStep);
        layout.nodeDistances.push_back(static_cast<float>(i) * nodeStep);
        layout.playerNodes.push_back(nodeSamples[i].position + nodeLift);
    }
    // The opponents steer straight at their next node, so between nodes they follow the
    // chord. Shifting each node outwards by half the chord's sag makes the polyline
    // straddle the centre line instead of cutting every corner's inside.
    std::vector<float> offsets(nodeCount, 0.0f);
    for (int iteration = 0; iteration < 8; ++iteration) {
        std::vector<float> chordOffset(nodeCount);
        for (int i = 0; i < nodeCount; ++i) {
            const int j = (i + 1) % nodeCount;
            const Vec3 a = nodeSamples[i].position + nodeSamples[i].right * offsets[i];
            const Vec3 b = nodeSamples[j].position + nodeSamples[j].right * offsets[j];
            const CentreSample mid = layout.SampleAt((static_cast<float>(i) + 0.5f) * nodeStep);
            chordOffset[i] = glm::dot((a + b) * 0.5f - mid.position, mid.right);
        }
        for (int i = 1; i < nodeCount; ++i) {  // node 0 stays on the start line
            const float sag = 0.5f * (chordOffset[i] + chordOffset[i - 1]);
            const float limit = std::max(0.0f, nodeSamples[i].width * 0.5f - 2.0f);
            offsets[i] = std::clamp(offsets[i] + 0.5f * (-sag - offsets[i]), -limit, limit);
        }
    }
    for (int i = 0; i < nodeCount; ++i)
        layout.opponentNodes.push_back(nodeSamples[i].position + nodeSamples[i].right * offsets[i] + nodeLift);
    for (const auto* path : {&layout.playerNodes, &layout.opponentNodes}) {
        for (int i = 0; i < nodeCount; ++i) {
            const float gap = glm::length((*path)[(i + 1) % nodeCount] - (*path)[i]);
            if (gap < kMinNodeSeparation) {
                error = Format("nodes %.0f and %.0f are only %.1f m apart (at least %.0f m needed); the circuit is "
                               "too short or nodeSpacing too small",
                               i, (i + 1) % nodeCount, gap, kMinNodeSeparation);
                return false;
            }
        }
    }
    return true;
}

// The start trigger at node 0 and a checkpoint at every other node.
void PlaceStartAndCheckpoints(const CircuitDefinition& def, CircuitLayout& layout,
                              const std::vector<CentreSample>& nodeSamples) {
    const int nodeCount = static_cast<int>(nodeSamples.size());
    auto crossBox = [&](const CentreSample& s) {
        // Barrier to barrier, so a car on the run-off crosses it too.
        const Vec2 runOff = layout.RunOffAt(s.distance);
        const float halfWidth = s.width * 0.5f + (runOff.x + runOff.y) * 0.5f;
        // Reaches half a metre under the road so a car bouncing on it never leaves early.
        const Vec3 centrePoint =
            s.position + s.right * ((runOff.y - runOff.x) * 0.5f) + kUp * (def.volumeHeight * 0.5f - 0.5f);
        return MakeBox(centrePoint, s.forward, {halfWidth, def.volumeHeight * 0.5f, def.triggerDepth * 0.5f});
    };
    layout.startTrigger = crossBox(nodeSamples[0]);
    for (int i = 1; i < nodeCount; ++i) layout.checkPoints.push_back(crossBox(nodeSamples[i]));
}

// The grid lies behind the start trigger: laps are counted when a car leaves that trigger, so
// each car's first exit (after driving through it) starts its lap 1. Two staggered columns,
// the opponents in front and the player's car last, sixth, as its position reads at the start:
// nobody starts behind the player (or its chase camera) to drive into it at "GO!".
// The grid closes up where the last checkpoint lies near the start line, so no car starts
// inside it (leaving it would count as passing the last node before the race).
void PlaceStartGrid(const CircuitDefinition& def, CircuitLayout& layout) {
    layout.gridFront = def.triggerDepth * 0.5f + 3.0f;
    const float lastNodeBehind = layout.length - layout.nodeDistances.back();
    const float room = lastNodeBehind - def.triggerDepth * 0.5f - 3.5f - layout.gridFront;
    layout.gridStep = std::clamp(room / static_cast<float>(kOpponentGridSize), 2.5f, def.gridSpacing * 0.5f);
    for (int slot = 0; slot <= kOpponentGridSize; ++slot) {
        const StartPlace place = layout.GridPlace(slot);
        if (slot == kOpponentGridSize) layout.playerStart = place;
        else layout.opponentGrid.push_back(place);
    }
}

// Barrier boxes along both sides, one per nearly straight run of the barrier line.
void BuildBarriers(const CircuitDefinition& def, CircuitLayout& layout) {
    const int sampleCount = SampleCount(layout);
    for (const float side : {-1.0f, 1.0f}) {
        std::vector<Vec3> line(sampleCount);
        for (int k = 0; k < sampleCount; ++k) {
            const CentreSample& s = layout.centreLine[k];
            const float gap = side < 0.0f ? layout.runOff[k].x : layout.runOff[k].y;
            line[k] = s.position + s.right * (side * (s.width * 0.5f + gap + def.barrierThickness * 0.5f));
        }
        for (const Run& run : ChordRuns(line, 0.02f, 60.0f)) {
            const Vec3 a = line[run.first % sampleCount];
            const Vec3 b = line[run.last % sampleCount];
            const float chord = glm::length(b - a);
            // Overlap at both ends closes the wedge that opens on the outside of a bend
            // between two boxes of different headings.
            const float overlap = def.barrierThickness * 0.5f + 0.3f;
            layout.barriers.push_back(MakeBox((a + b) * 0.5f + kUp * (def.barrierHeight * 0.5f), b - a,
                                              {def.barrierThickness * 0.5f, def.barrierHeight * 0.5f,
                                               chord * 0.5f + overlap}));
        }
    }
}

// Trigger boxes that together cover the road and its kerbs.
void BuildCircuitVolumes(const CircuitDefinition& def, CircuitLayout& layout, const std::vector<Vec3>& centre) {
    const int sampleCount = SampleCount(layout);
    const std::vector<Run> runs = ChordRuns(centre, 3.0f, 120.0f);
    const int runCount = static_cast<int>(runs.size());
    std::vector<Vec3> directions(runCount);
    for (int r = 0; r < runCount; ++r)
        directions[r] = glm::normalize(Horizontal(centre[runs[r].last % sampleCount] - centre[runs[r].first % sampleCount]));
    for (int r = 0; r < runCount; ++r) {
        const Run& run = runs[r];
        const Vec3 a = centre[run.first % sampleCount];
        const Vec3 b = centre[run.last % sampleCount];
        const Vec3 dir = directions[r];
        const Vec3 side = RightOf(dir);
        float halfWidth = 0.0f;
        float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
        for (int k = run.first; k <= run.last; ++k) {
            const CentreSample& s = layout.centreLine[k % sampleCount];
            const float off = std::abs(glm::dot(Horizontal(s.position - a), side));
            halfWidth = std::max(halfWidth, off + s.width * 0.5f);
            low = std::min(low, s.position.y);
            high = std::max(high, s.position.y);
        }
        // Each end reaches past the joint far enough to fill the wedge that the turn
        // between this run and its neighbour opens on the outside, plus a metre.
        auto reach = [&](const Vec3& other) {
            const float turn = std::acos(std::clamp(glm::dot(dir, other), -1.0f, 1.0f));
            return halfWidth * std::tan(std::min(turn, 1.4f) * 0.5f) + 1.0f;
        };
        const float backReach = reach(directions[(r + runCount - 1) % runCount]);
        const float frontReach = reach(directions[(r + 1) % runCount]);
        const float chord = glm::length(Horizontal(b - a));
        const float along = (chord + backReach + frontReach) * 0.5f;
        const Vec3 mid = Horizontal(a) + dir * ((chord + frontReach - backReach) * 0.5f);
        const float bottom = low - 0.5f;
        const float top = high + def.volumeHeight - 0.5f;
        layout.circuitVolumes.push_back(
            MakeBox({mid.x, (bottom + top) * 0.5f, mid.z}, dir, {halfWidth, (top - bottom) * 0.5f, along}));
    }
}

struct Corner {
    int entry, apex;
    float radius;
};

// The corners tighter than the brake-zone radius: where each begins, its apex and radius.
std::vector<Corner> FindCorners(const CircuitDefinition& def, const CircuitLayout& layout) {
    const int sampleCount = SampleCount(layout);
    // Smooth over +-2 samples so a kink in the data does not make a corner on its own.
    std::vector<float> smooth(sampleCount);
    for (int k = 0; k < sampleCount; ++k) {
        float sum = 0.0f;
        for (int o = -2; o <= 2; ++o) sum += layout.centreLine[(k + o + sampleCount) % sampleCount].curvature;
        smooth[k] = sum / 5.0f;
    }
    const float threshold = 1.0f / def.brakeZoneMaxRadius;
    auto inCorner = [&](int k) { return std::abs(smooth[((k % sampleCount) + sampleCount) % sampleCount]) > threshold; };
    std::vector<Corner> corners;
    int begin = 0;
    while (begin < sampleCount && inCorner(begin)) ++begin;
    if (begin < sampleCount) {
        for (int k = begin; k < begin + sampleCount; ++k) {
            if (!inCorner(k) || inCorner(k - 1)) continue;
            const float sign = smooth[k % sampleCount] > 0.0f ? 1.0f : -1.0f;
            Corner c{k, k, 0.0f};
            float peak = 0.0f;
            for (int j = k; j < k + sampleCount && inCorner(j) && smooth[j % sampleCount] * sign > 0.0f; ++j) {
                const float raw = std::abs(layout.centreLine[j % sampleCount].curvature);
                if (raw > peak) {
                    peak = raw;
                    c.apex = j;
                }
            }
            c.radius = 1.0f / std::max(peak, 1e-6f);
            corners.push_back(c);
        }
    }
    return corners;
}

// One box over the road from `from` to `to` metres along it, barrier gap included.
OrientedBox BrakeZoneBox(const CircuitDefinition& def, const CircuitLayout& layout, float spacing, float from,
                         float to) {
    const CentreSample a = layout.SampleAt(from);
    const CentreSample b = layout.SampleAt(to);
    const Vec3 dir = glm::normalize(Horizontal(b.position - a.position));
    const Vec3 side = RightOf(dir);
    float halfWidth = 0.0f, low = a.position.y, high = a.position.y;
    for (float d = from; d <= to + 0.01f; d += spacing * 0.5f) {
        const CentreSample s = layout.SampleAt(d);
        halfWidth = std::max(halfWidth, std::abs(glm::dot(Horizontal(s.position - a.position), side)) +
                                            s.width * 0.5f + def.barrierGap);
        low = std::min(low, s.position.y);
        high = std::max(high, s.position.y);
    }
    const float chord = glm::length(Horizontal(b.position - a.position));
    const Vec3 mid = Horizontal(a.position + b.position) * 0.5f;
    const float bottom = low - 0.5f, top = high + def.volumeHeight - 0.5f;
    return MakeBox({mid.x, (bottom + top) * 0.5f, mid.z}, dir,
                   {halfWidth, (top - bottom) * 0.5f, chord * 0.5f + 0.5f});
}

// A brake zone before each corner, as long as the approach allows without reaching other
// parts of the road or the next zone.
void PlaceBrakeZones(const CircuitDefinition& def, CircuitLayout& layout, float spacing, CircuitSearch& search) {
    const float length = layout.length;
    const std::vector<Corner> corners = FindCorners(def, layout);
    // Along-road positions are kept unwrapped here (they may run past the length) so
    // that zones can be compared in order; the last zone must end before the first
    // one (one lap later) begins.
    float previousEnd = corners.empty() ? 0.0f : static_cast<float>(corners.back().apex) * spacing - length;
    float firstStart = std::numeric_limits<float>::max();
    for (size_t c = 0; c < corners.size(); ++c) {
        const Corner& corner = corners[c];
        const float apex = static_cast<float>(corner.apex) * spacing;
        const float entry = static_cast<float>(corner.entry) * spacing;
        // Zones never overlap along the road, so leaving one never cancels the next.
        const float earliest = previousEnd + 5.0f;
        const float latest = layout.brakeZones.empty() ? 1e9f : firstStart + length - 5.0f;
        bool placed = false;
        // Prefer a zone that runs to the apex; fall back to shorter ones where a wide
        // box would reach another part of the road.
        for (float to = apex; to >= entry - 0.01f && !placed; to -= spacing) {
            if (to > latest) continue;
            for (float from = std::max(to - def.brakeZoneLength, earliest); to - from >= 15.0f; from += spacing) {
                const OrientedBox box = BrakeZoneBox(def, layout, spacing, from, to);
                // A stretch that is mostly curve makes a box far wider than the road.
                const float roadHalf = layout.SampleAt(to).width * 0.5f + def.barrierGap;
                if (box.halfExtents.x > roadHalf + 6.0f) continue;
                // Road points (left edge, centre, right edge of every sample) a zone must
                // not reach unless they belong to its own stretch of road.
                if (search.ReachesAnotherStretch(layout, box, from, to)) continue;
                BrakeZoneLayout zone;
                zone.box = box;
                zone.cornerRadius = corner.radius;
                const float speed = std::sqrt(def.cornerGrip * corner.radius) * kOpponentSpeedUnitsPerMps;
                zone.maxSpeedLimit = std::round(std::clamp(speed, 30.0f, 150.0f));
                zone.startDistance = std::fmod(from + length, length);
                zone.endDistance = std::fmod(to + length, length);
                if (layout.brakeZones.empty()) firstStart = from;
                layout.brakeZones.push_back(zone);
                previousEnd = to;
                placed = true;
                break;
            }
        }
    }
}

// The drivable surface: three vertices across every sample.
void BuildRoadMesh(CircuitLayout& layout, const std::vector<Vec3>& centre) {
    const int sampleCount = SampleCount(layout);
    const Vec3 asphalt{0.22f, 0.22f, 0.24f};
    CircuitMesh& road = layout.road;
    road.vertices.reserve(static_cast<size_t>(sampleCount) * 3);
    road.indices.reserve(static_cast<size_t>(sampleCount) * 12);
    for (int k = 0; k < sampleCount; ++k) {
        const CentreSample& s = layout.centreLine[k];
        const Vec3 slope = centre[(k + 1) % sampleCount] - centre[(k + sampleCount - 1) % sampleCount];
        const Vec3 normal = glm::normalize(glm::cross(glm::normalize(slope), s.right));
        for (const float f : {-0.5f, 0.0f, 0.5f})
            road.vertices.push_back({s.position + s.right * (f * s.width), normal, asphalt, kAsphalt});
    }
    for (int k = 0; k < sampleCount; ++k) {
        const auto row = static_cast<std::uint32_t>(k * 3);
        const auto next = static_cast<std::uint32_t>(((k + 1) % sampleCount) * 3);
        for (std::uint32_t j = 0; j < 2; ++j) {
            const std::uint32_t a = row + j, b = next + j, c = row + j + 1, d = next + j + 1;
            // Alternate the diagonal so the two halves of a row mirror each other.
            if ((k + static_cast<int>(j)) % 2 == 0) road.indices.insert(road.indices.end(), {a, b, c, c, b, d});
            else road.indices.insert(road.indices.end(), {a, b, d, a, d, c});
        }
    }
}

}  // namespace

CircuitMesh MakeKerbs(const CircuitLayout& layout) {
    const CircuitDefinition& def = layout.definition;
    const float spacing = layout.sampleSpacing;
    const int sampleCount = SampleCount(layout);
    // Kerbs: short stripes two centimetres proud of the road so they never flicker
    // against it; only drawn, the road collider lies under them.
    const Vec3 red{0.80f, 0.08f, 0.06f}, white{0.92f, 0.92f, 0.92f};
    const int stripesPerSample =
        def.kerbWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(spacing / (def.kerbWidth * 1.5f)))) : 0;
    const float lift = 0.02f;
    CircuitMesh kerbs;
    const size_t stripes = static_cast<size_t>(sampleCount) * static_cast<size_t>(stripesPerSample);
    kerbs.vertices.reserve(stripes * 8);
    kerbs.indices.reserve(stripes * 12);
    int stripe = 0;
    // A stripe starts where the one before ends: its start is that sample, not a new one.
    float d1 = -1.0f;
    CentreSample s1;
    for (int k = 0; k < sampleCount && stripesPerSample > 0; ++k) {
        for (int part = 0; part < stripesPerSample; ++part, ++stripe) {
            const float d0 = (static_cast<float>(k) + static_cast<float>(part) / stripesPerSample) * spacing;
            const CentreSample s0 = d0 == d1 ? s1 : layout.SampleAt(d0);
            d1 = (static_cast<float>(k) + static_cast<float>(part + 1) / stripesPerSample) * spacing;
            s1 = layout.SampleAt(d1);
            const bool isRed = stripe % 2 == 0;
            for (const float side : {-1.0f, 1.0f}) {
                const float outer0 = s0.width * 0.5f, inner0 = outer0 - def.kerbWidth;
                const float outer1 = s1.width * 0.5f, inner1 = outer1 - def.kerbWidth;
                // Corners ordered left to right across the road.
                const float l0 = side < 0 ? -outer0 : inner0, r0 = side < 0 ? -inner0 : outer0;
                const float l1 = side < 0 ? -outer1 : inner1, r1 = side < 0 ? -inner1 : outer1;
                const auto base = static_cast<std::uint32_t>(kerbs.vertices.size());
                const Vec3 up = kUp * lift;
                const Vec3 colour = isRed ? red : white;
                const std::uint8_t material = isRed ? kKerbRed : kKerbWhite;
                kerbs.vertices.push_back({s0.position + s0.right * l0 + up, kUp, colour, material});
                kerbs.vertices.push_back({s1.position + s1.right * l1 + up, kUp, colour, material});
                kerbs.vertices.push_back({s0.position + s0.right * r0 + up, kUp, colour, material});
                kerbs.vertices.push_back({s1.position + s1.right * r1 + up, kUp, colour, material});
                kerbs.indices.insert(kerbs.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
            }
        }
    }
    return kerbs;
}

namespace {

// Two trigger sheets from road edge to road edge (see CircuitLayout::circuitSheet).
void BuildCircuitSheet(CircuitLayout& layout) {
    const int sampleCount = SampleCount(layout);
    CircuitMesh& sheet = layout.circuitSheet;
    sheet.vertices.reserve(static_cast<size_t>(sampleCount) * 2 * kCircuitSheetHeights.size());
    sheet.indices.reserve(static_cast<size_t>(sampleCount) * 6 * kCircuitSheetHeights.size());
    for (const float height : kCircuitSheetHeights) {
        const auto base = static_cast<std::uint32_t>(sheet.vertices.size());
        for (int k = 0; k < sampleCount; ++k) {
            const CentreSample& s = layout.centreLine[k];
            const float reach = s.width * 0.5f;
            for (const float side : {-1.0f, 1.0f})
                sheet.vertices.push_back({s.position + s.right * (side * reach) + kUp * height, kUp, Vec3{1.0f}, kAsphalt});
        }
        for (int k = 0; k < sampleCount; ++k) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(k * 2);
            const std::uint32_t b = base + static_cast<std::uint32_t>(((k + 1) % sampleCount) * 2);
            sheet.indices.insert(sheet.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
}

// Appends a flat quad a-b-c-d (corners round it, seen from above clockwise) facing up.
void AppendFlatQuad(CircuitMesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& colour,
                    std::uint8_t material) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const Vec3& p : {a, b, c, d}) mesh.vertices.push_back({p, kUp, colour, material});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Grass from each road edge to under the barrier, two centimetres below the road so the road
// always wins; mown in lighter and darker bands across the road.
void BuildRunOffGround(const CircuitDefinition& def, CircuitLayout& layout) {
    const int n = SampleCount(layout);
    const Vec3 grass = def.look.runOff;
    const Vec3 mown = glm::min(grass * 1.12f + Vec3(0.02f), Vec3(1.0f));
    const Vec3 drop = kUp * -0.02f;
    CircuitMesh& ground = layout.runOffGround;
    ground.vertices.reserve(static_cast<size_t>(n) * 8);
    ground.indices.reserve(static_cast<size_t>(n) * 12);
    for (int k = 0; k < n; ++k) {
        const CentreSample& a = layout.centreLine[k];
        const CentreSample& b = layout.centreLine[(k + 1) % n];
        const Vec2 ra = layout.runOff[k], rb = layout.runOff[(k + 1) % n];
        const Vec3 colour = (k / 2) % 2 == 0 ? grass : mown;
        const float overlap = def.barrierThickness + 0.5f;
        // Left: outer edge to road edge; right: road edge to outer edge (left to right across).
        const Vec3 aEdgeL = a.position - a.right * (a.width * 0.5f) + drop;
        const Vec3 bEdgeL = b.position - b.right * (b.width * 0.5f) + drop;
        const Vec3 aOutL = aEdgeL - a.right * (ra.x + overlap), bOutL = bEdgeL - b.right * (rb.x + overlap);
        AppendFlatQuad(ground, aOutL, bOutL, bEdgeL, aEdgeL, colour, kAsphalt);
        const Vec3 aEdgeR = a.position + a.right * (a.width * 0.5f) + drop;
        const Vec3 bEdgeR = b.position + b.right * (b.width * 0.5f) + drop;
        const Vec3 aOutR = aEdgeR + a.right * (ra.y + overlap), bOutR = bEdgeR + b.right * (rb.y + overlap);
        AppendFlatQuad(ground, aEdgeR, bEdgeR, bOutR, aOutR, colour, kAsphalt);
    }
}

}  // namespace

// White lines just inside the kerbs and a box painted round every grid place.
CircuitMesh MakeMarkings(const CircuitLayout& layout) {
    const CircuitDefinition& def = layout.definition;
    const int n = SampleCount(layout);
    const Vec3 paint{0.90f, 0.90f, 0.88f};
    const Vec3 lift = kUp * 0.025f;
    const float lineWidth = 0.18f;
    CircuitMesh marks;
    // Two lines per sample, three bars per grid place.
    const size_t quads = static_cast<size_t>(n) * 2 + (layout.opponentGrid.size() + 1) * 3;
    marks.vertices.reserve(quads * 4);
    marks.indices.reserve(quads * 6);
    for (int k = 0; k < n; ++k) {
        const CentreSample& a = layout.centreLine[k];
        const CentreSample& b = layout.centreLine[(k + 1) % n];
        for (const float side : {-1.0f, 1.0f}) {
            const float ia = a.width * 0.5f - def.kerbWidth - 0.25f, ib = b.width * 0.5f - def.kerbWidth - 0.25f;
            const float oa = ia - lineWidth, ob = ib - lineWidth;
            // Corners left to right across the road.
            const float la = side < 0 ? -ia : oa, lb = side < 0 ? -ib : ob;
            const float ra = side < 0 ? -oa : ia, rb = side < 0 ? -ob : ib;
            AppendFlatQuad(marks, a.position + a.right * la + lift, b.position + b.right * lb + lift,
                           b.position + b.right * rb + lift, a.position + a.right * ra + lift, paint, kKerbWhite);
        }
    }
    std::vector<StartPlace> places = layout.opponentGrid;
    places.push_back(layout.playerStart);
    for (const StartPlace& place : places) {
        const Vec3 forward = place.rotation * kForward;
        const Vec3 right = RightOf(Horizontal(forward));
        const Vec3 foot = place.position - kUp * def.nodeHeight + lift;
        const float halfWide = 1.4f, front = 3.0f, back = 2.2f;
        auto bar = [&](const Vec3& from, const Vec3& to, const Vec3& across) {
            AppendFlatQuad(marks, from - across, to - across, to + across, from + across, paint, kKerbWhite);
        };
        const Vec3 fl = foot - right * halfWide + forward * front, fr = foot + right * halfWide + forward * front;
        const Vec3 bl = foot - right * halfWide - forward * back, br = foot + right * halfWide - forward * back;
        bar(fr, fl, forward * (lineWidth * 1.5f));  // the slot's front line
        bar(bl, fl, right * (lineWidth * 0.5f));
        bar(br, fr, right * (lineWidth * 0.5f));
    }
    return marks;
}

namespace {

void PlaceTerrain(CircuitLayout& layout) {
    Vec3 low{std::numeric_limits<float>::max()}, high{std::numeric_limits<float>::lowest()};
    for (const CentreSample& s : layout.centreLine) {
        low = glm::min(low, s.position);
        high = glm::max(high, s.position);
    }
    // A generous skirt around the circuit so a car that leaves the road over a
    // barrier lands on ground; its top lies a few centimetres under the road.
    const float skirt = 200.0f;
    const float thickness = 2.0f;
    const float top = low.y - 0.05f;
    layout.terrain.centre = {(low.x + high.x) * 0.5f, top - thickness * 0.5f, (low.z + high.z) * 0.5f};
    layout.terrain.halfExtents = {(high.x - low.x) * 0.5f + skirt, thickness * 0.5f, (high.z - low.z) * 0.5f + skirt};
}

}  // namespace

std::optional<CircuitLayout> BuildCircuitLayout(const CircuitDefinition& def, std::string& error) {
    CircuitSearch search;
    return BuildCircuitLayout(def, error, search);
}

std::optional<CircuitLayout> BuildCircuitLayout(const CircuitDefinition& def, std::string& error,
                                                CircuitSearch& search) {
    if (!CheckFigures(def, error)) return std::nullopt;
    CircuitLayout layout;
    layout.name = def.name;
    layout.definition = def;
    const CentreLinePoints line = SampleCentreLine(def, layout);
    search.BeginLayout(layout);
    ComputeRunOff(def, layout, search);
    if (!CheckShape(def, layout, line.centre, search, error)) return std::nullopt;
    std::vector<CentreSample> nodeSamples;
    if (!PlaceNodes(def, layout, nodeSamples, error)) return std::nullopt;
    PlaceStartAndCheckpoints(def, layout, nodeSamples);
    PlaceStartGrid(def, layout);
    BuildBarriers(def, layout);
    BuildCircuitVolumes(def, layout, line.centre);
    if (def.brakeZoneMaxRadius > 0.0f) PlaceBrakeZones(def, layout, line.spacing, search);
    BuildRoadMesh(layout, line.centre);
    layout.sampleSpacing = line.spacing;
    BuildCircuitSheet(layout);
    BuildRunOffGround(def, layout);
    PlaceTerrain(layout);
    return layout;
}

std::string_view CircuitFileName(int circuitNumber) {
    switch (circuitNumber) {
        case 1: return "easy.json";
        case 2: return "medium.json";
        case 3: return "hard.json";
        default: return {};
    }
}

std::optional<CircuitLayout> LoadCircuit(const std::string& dataDir, int circuitNumber, Logger& log) {
    const std::string_view file = CircuitFileName(circuitNumber);
    if (file.empty()) {
        log.Info("circuit: there is no circuit number " + std::to_string(circuitNumber));
        return std::nullopt;
    }
    return LoadCircuitFile(dataDir + "/circuits/" + std::string(file), log);
}

}  // namespace racer
