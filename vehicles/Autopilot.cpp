#include "vehicles/Autopilot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/RigidBody.h"
#include "vehicles/CarController.h"

namespace racer {

namespace {

constexpr float kSearchInterval = 0.5f;    // s between looks for a missing car or path
constexpr float kLostDistance = 25.0f;     // m off the nearby path pieces before searching them all
constexpr float kHeadingSlowDown = 60.0f;  // degrees off the steering target before crawling

// Radius of the circle through three points, on the ground plane; infinite when they line up.
float CircleRadius(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec2 ab(b.x - a.x, b.z - a.z), bc(c.x - b.x, c.z - b.z), ac(c.x - a.x, c.z - a.z);
    const float twiceArea = std::fabs(ab.x * bc.y - ab.y * bc.x);
    if (twiceArea < 1e-6f) return std::numeric_limits<float>::infinity();
    // R = |ab| |bc| |ac| / (4 * area)
    return glm::length(ab) * glm::length(bc) * glm::length(ac) / (2.0f * twiceArea);
}

// Closest point parameter of p on the piece a-b, 0..1.
float ClosestOnPiece(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (lengthSquared <= 0.0f) return 0.0f;
    return std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
}

}  // namespace

void Autopilot::OnStart() { Acquire(); }

void Autopilot::OnBecameInactive() {
    // A source that stops feeding must not leave its last axes held.
    Input().ClearSource(InputSource::Autopilot);
}

int Autopilot::Laps() const {
    if (pathLength <= 0.0f) return 0;
    return static_cast<int>(std::floor(progress / pathLength));
}

bool Autopilot::Acquire() {
    if (!car) {
        car = Scene().FindWithTag(carTag);
        if (car) {
            controller = car->GetComponent<CarController>();
            body = car->GetComponent<RigidBody>();
            lastPosition = car->Position();
        }
    }
    if (!pathObject) {
        SceneObject* found = Scene().FindWithTag(pathTag);
        // A path already found unusable is not read (nor logged) again.
        if (found && found != rejectedPath) {
            pathObject = found;
            if (!BuildPath()) {
                rejectedPath = found;
                pathObject = nullptr;
            }
        }
    }
    return car && pathObject;
}

bool Autopilot::BuildPath() {
    // Sized once here, between steps; the per-step code only reads these.
    std::vector<SceneObject*> objects;
    pathObject->CollectActiveDescendants(objects);
    if (objects.size() < 2) {
        Log("Autopilot: path \"" + pathObject->Name() + "\" has fewer than two active nodes");
        return false;
    }
    nodes.clear();
    nodes.reserve(objects.size());
    for (SceneObject* o : objects) nodes.push_back(o->Position());
    cumulative.assign(nodes.size() + 1, 0.0f);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        cumulative[i + 1] = cumulative[i] + glm::length(nodes[(i + 1) % nodes.size()] - nodes[i]);
    pathLength = cumulative.back();
    if (!(pathLength > 0.0f)) {
        Log("Autopilot: path \"" + pathObject->Name() + "\" has no length");
        nodes.clear();
        cumulative.clear();
        pathLength = 0.0f;
        return false;
    }
    located = false;
    return true;
}

Vec3 Autopilot::PointAt(float distance) const {
    int piece = 0;
    return PointNear(distance, piece);
}

Vec3 Autopilot::PointNear(float distance, int& piece) const {
    if (nodes.empty()) return Vec3(0.0f);
    if (!(pathLength > 0.0f) || !std::isfinite(distance)) return nodes[0];
    // fmod gives a distance already within the loop back exactly, and one less than a loop
    // past either end is what fmod gives (d − L is exact for L <= d < 2L): spare the call then.
    float d = distance;
    if (d >= pathLength) d = d < 2.0f * pathLength ? d - pathLength : std::fmod(d, pathLength);
    else if (d < 0.0f && !(d > -pathLength)) d = std::fmod(d, pathLength);
    if (d < 0.0f) d += pathLength;
    const int n = static_cast<int>(nodes.size());
    // The last node at or before d (node 0 if none): the guess, the one after it, or a search.
    auto holds = [&](int k) { return cumulative[k] <= d && (k + 1 == n || cumulative[k + 1] > d); };
    int i = std::clamp(piece, 0, n - 1);
    if (!holds(i)) {
        if (i + 1 < n && holds(i + 1)) {
            ++i;
        } else {
            const auto it = std::upper_bound(cumulative.begin(), cumulative.begin() + n, d);
            i = std::clamp(static_cast<int>(it - cumulative.begin()) - 1, 0, n - 1);
        }
    }
    piece = i;
    const float length = cumulative[i + 1] - cumulative[i];
    const float t = length > 0.0f ? (d - cumulative[i]) / length : 0.0f;
    return glm::mix(nodes[i], nodes[(i + 1) % n], t);
}

float Autopilot::Locate(const Vec3& position) {
    const int n = static_cast<int>(nodes.size());
    auto distanceTo = [&](int piece, float& t) {
        const Vec3& a = nodes[piece];
        const Vec3& b = nodes[(piece + 1) % n];
        t = ClosestOnPiece(position, a, b);
        const Vec3 offset = position - glm::mix(a, b, t);
        return glm::dot(offset, offset);
    };
    int best = -1;
    float bestT = 0.0f;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](int piece) {
        float t = 0.0f;
        const float d = distanceTo(piece, t);
        if (d < bestDistance) {
            bestDistance = d;
            best = piece;
            bestT = t;
        }
    };
    if (located) {
        // Only the pieces near the last one: where two parts of a circuit run side by side, the
        // car must not jump to the other one.
        for (int k = -1; k <= 4; ++k) consider(((segment + k) % n + n) % n);
    }
    if (best < 0 || bestDistance > kLostDistance * kLostDistance) {
        bestDistance = std::numeric_limits<float>::max();
        for (int piece = 0; piece < n; ++piece) consider(piece);
    }
    // No piece is nearer than "infinitely far" only for a position that is not a number (a
    // car whose simulation blew up, put back by its own step): keep to the last piece.
    if (best < 0) best = std::clamp(segment, 0, n - 1);
    segment = best;
    return cumulative[best] + bestT * (cumulative[best + 1] - cumulative[best]);
}

float Autopilot::PlanSpeed(float along, float currentSpeed) const {
    // Look as far as the car needs to brake from its speed, plus a margin for the corner itself.
    const float decel = std::max(brakeDeceleration, 0.1f);
    const float grip = std::max(cornerGrip, 0.1f);
    const float sample = std::max(cornerSample, 0.5f);
    const float scan = std::min(currentSpeed * currentSpeed / (2.0f * decel) + 3.0f * sample + 10.0f, 400.0f);
    const float stride = std::max(sample * 0.5f, 1.0f);
    // The lowest v² met so far; its root is taken once at the end (the root is monotonic, so
    // that is the smallest of the roots, to the bit).
    float allowedSquared = std::numeric_limits<float>::infinity();
    // Each of the three points moves on by a stride per sample: each keeps its own piece.
    int behind = segment, at = segment, ahead = segment;
    // Two strides make a sample, so this sample's point behind is usually the middle point of
    // two samples ago and its middle point that one's point ahead. Reused only where the
    // distance is the same float (the sums round alike away from a power of two): PointNear
    // is a function of the distance alone, so the points are the same to the bit.
    struct Sampled {
        float middle, front;  // m along the path, as passed to PointNear
        Vec3 middlePoint, frontPoint;
        bool valid = false;
    };
    Sampled history[2];
    int slot = 0;
    auto sameFloat = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    for (float d = 0.0f; d <= scan; d += stride) {
        // Braking room alone grows with d and a corner only adds to it: once it reaches the
        // lowest v² met, no point further on can lower it.
        const float brakingSquared = 2.0f * decel * d;
        if (brakingSquared >= allowedSquared) break;
        const float middle = along + d;
        const float back = middle - sample, front = middle + sample;
        const Sampled& old = history[slot];  // two samples ago
        const Vec3 backPoint = old.valid && sameFloat(old.middle, back) ? old.middlePoint : PointNear(back, behind);
        const Vec3 middlePoint = old.valid && sameFloat(old.front, middle) ? old.frontPoint : PointNear(middle, at);
        const Vec3 frontPoint = PointNear(front, ahead);
        history[slot] = Sampled{middle, front, middlePoint, frontPoint, true};
        slot ^= 1;
        const float radius = CircleRadius(backPoint, middlePoint, frontPoint);
        if (!std::isfinite(radius)) continue;
        // v² = a r in the corner; v² = vc² + 2 a d to be able to brake down to it in time.
        const float cornerSpeedSquared = grip * radius;
        allowedSquared = std::min(allowedSquared, cornerSpeedSquared + brakingSquared);
    }
    const float allowed = std::min(maxTargetSpeed, std::sqrt(allowedSquared));
    return std::clamp(allowed, minTargetSpeed, std::max(minTargetSpeed, maxTargetSpeed));
}

void Autopilot::WriteAxes(float horizontal, float vertical) {
    steering = horizontal;
    throttle = vertical;
    InputAxes& input = Input();
    input.SetAxis("Horizontal", InputSource::Autopilot, horizontal);
    input.SetAxis("Vertical", InputSource::Autopilot, vertical);
    input.SetAxis("Jump", InputSource::Autopilot, 0.0f);
}

void Autopilot::OnFixedStep() {
    const float dt = Time().Delta();
    if (!car || !pathObject) {
        searchTimer -= dt;
        if (searchTimer > 0.0f) return;
        searchTimer = kSearchInterval;
        if (!Acquire()) return;
    }
    if (!car->ActiveInHierarchy()) return;

    const Vec3 position = car->Position();
    // A car whose simulation blew up is put back by its own next fixed step; until then there
    // is nothing to steer by.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
    const Vec3 forward = car->Forward();
    const Vec3 right = car->Right();
    float speed = 0.0f;
    if (body)
        speed = glm::length(body->Velocity());
    else if (dt > 0.0f)
        speed = glm::length(position - lastPosition) / dt;
    lastPosition = position;

    const float along = Locate(position);
    if (located) {
        float delta = along - lastAlong;
        // Passing node 0 wraps the distance along the loop; count it as going on.
        if (delta > 0.5f * pathLength) delta -= pathLength;
        if (delta < -0.5f * pathLength) delta += pathLength;
        progress += delta;
    } else {
        bestProgress = progress;
    }
    lastAlong = along;
    located = true;

    // Steer at a point ahead on the path, further ahead the faster the car goes.
    const float lookAhead = std::clamp(lookAheadMin + lookAheadTime * speed, lookAheadMin, std::max(lookAheadMin, lookAheadMax));
    const Vec3 toTarget = PointAt(along + lookAhead) - position;
    const float angle = glm::degrees(std::atan2(glm::dot(toTarget, right), glm::dot(toTarget, forward)));
    float steerLimit = steerAngleFallback;
    if (controller) steerLimit = controller->m_MaximumSteerAngle - controller->speed / 25.0f;
    steerLimit = std::max(steerLimit, 1.0f);
    float horizontal = std::clamp(angle / steerLimit, -1.0f, 1.0f);

    targetSpeed = PlanSpeed(along, speed);
    if (std::fabs(angle) > kHeadingSlowDown) targetSpeed = std::min(targetSpeed, minTargetSpeed);
    const float error = targetSpeed - speed;
    float vertical = 0.0f;
    if (error >= 0.0f)
        vertical = std::clamp(0.25f + error * throttleGain, 0.0f, 1.0f);  // a little throttle holds the speed
    else if (error < -1.0f)
        vertical = std::clamp(error * brakeGain, -1.0f, 0.0f);             // within 1 m/s over: just coast

    const bool driving = controller ? controller->controlsEnabled : true;
    if (!driving) {
        // Waiting at the start (or paused) is not being stuck.
        stuckTimer = 0.0f;
        reverseTimer = 0.0f;
        bestProgress = progress;
    } else if (reverseTimer > 0.0f) {
        reverseTimer -= dt;
        horizontal = reverseSteer;
        vertical = -1.0f;
        if (reverseTimer <= 0.0f) {
            stuckTimer = 0.0f;
            bestProgress = progress;
        }
    } else {
        if (progress > bestProgress + stuckProgress) {
            bestProgress = progress;
            stuckTimer = 0.0f;
        } else {
            stuckTimer += dt;
        }
        if (stuckTimer >= stuckSeconds) {
            // Backing out, the steering turns the nose the other way round: steer opposite.
            reverseTimer = reverseSeconds;
            reverseSteer = horizontal >= 0.0f ? -1.0f : 1.0f;
            stuckTimer = 0.0f;
            ++backOuts;
            horizontal = reverseSteer;
            vertical = -1.0f;
        }
    }
    WriteAxes(horizontal, vertical);
}

}  // namespace racer
