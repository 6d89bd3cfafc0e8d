#pragma once
// Drives a car along a node path through the same named axes a player uses ("Horizontal",
// "Vertical", "Jump", as the autopilot input source), so everything downstream of the input is
// exercised exactly as in play. Used by `racer --autopilot`, the attract mode and the benchmarks.
//
// Each fixed step it finds where the car is along the path, steers at a point a speed-dependent
// distance ahead, and picks a target speed from the tightest corner it can still brake for
// (corner speed from the radius of the path, braking distance from a steady deceleration). When
// the car makes no progress for stuckSeconds while its controls are on, it backs out for
// reverseSeconds with the steering turned the other way, then drives on.
//
// The car is found by carTag ("Player") and the path by pathTag ("PlayerPath"); the nodes are
// the path's active descendants depth first. Both are looked for again while missing, so the
// component may be added before the race set-up places the car. Buffers are sized when the path
// is found; nothing allocates per step after that.
//
// Known limitations: the node positions are read once (paths do not move); the car's own
// steering limit is read from its CarController when it has one.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class CarController;
class SceneObject;
class RigidBody;

class Autopilot final : public Component {
public:
    std::string carTag = "Player";       ///< tag of the car to drive
    std::string pathTag = "PlayerPath";  ///< tag of the path object whose descendants are the nodes
    float lookAheadMin = 6.0f;           ///< m, steering target distance at rest, > 0
    float lookAheadTime = 0.45f;         ///< s, extra steering target distance per m/s of speed
    float lookAheadMax = 24.0f;          ///< m, >= lookAheadMin
    float steerAngleFallback = 30.0f;    ///< degrees of full lock when the car has no CarController
    float cornerGrip = 7.0f;             ///< m/s², sideways acceleration taken in a corner, > 0
    float brakeDeceleration = 5.0f;      ///< m/s², deceleration planned for braking, > 0
    float cornerSample = 6.0f;           ///< m, spacing of the three path points that measure a radius, > 0
    float minTargetSpeed = 6.0f;         ///< m/s, never plans slower than this
    float maxTargetSpeed = 90.0f;        ///< m/s, never plans faster than this
    float throttleGain = 0.6f;           ///< axis per m/s below the target speed
    float brakeGain = 0.4f;              ///< axis per m/s above the target speed
    float stuckSeconds = 2.0f;           ///< s of game time without progress before backing out
    float stuckProgress = 1.5f;          ///< m of progress along the path that counts as moving
    float reverseSeconds = 1.5f;         ///< s of game time spent backing out

    void OnStart() override;
    void OnFixedStep() override;
    void OnBecameInactive() override;

    /// The car being driven, or null while none is found (not owned).
    SceneObject* Car() const { return car; }
    /// Number of nodes of the path in use (0 while none is found).
    int NodeCount() const { return static_cast<int>(nodes.size()); }
    /// m, length of the closed path.
    float PathLength() const { return pathLength; }
    /// m along the path since the first step, counting laps (negative when going backwards).
    float Progress() const { return progress; }
    /// Whole laps of the path driven since the first step.
    int Laps() const;
    /// m/s the autopilot aims for this step.
    float TargetSpeed() const { return targetSpeed; }
    bool IsReversing() const { return reverseTimer > 0.0f; }
    /// Times the autopilot has backed out since it started.
    int BackOutCount() const { return backOuts; }
    /// The axes written in the last step.
    float Steering() const { return steering; }
    float Throttle() const { return throttle; }

    /// The point at a distance along the closed path (any value; wraps), world m.
    Vec3 PointAt(float distance) const;
    /// m/s to aim for at `along` m along the path at `currentSpeed` m/s: the slowest corner
    /// ahead that the car can still brake for, within min/maxTargetSpeed.
    float PlanSpeed(float along, float currentSpeed) const;

private:
    bool Acquire();
    bool BuildPath();
    float Locate(const Vec3& position);
    /// PointAt, its search for the path piece started at `piece` (a guess, any value) and
    /// `piece` left at the one found: the same point, cheaper for points close together.
    Vec3 PointNear(float distance, int& piece) const;
    void WriteAxes(float horizontal, float vertical);

    SceneObject* car = nullptr;
    CarController* controller = nullptr;
    RigidBody* body = nullptr;
    SceneObject* pathObject = nullptr;
    SceneObject* rejectedPath = nullptr;  // found with fewer than two nodes
    std::vector<Vec3> nodes;        // node positions, world m
    std::vector<float> cumulative;  // m from node 0 to node i; one more entry: the whole loop
    float pathLength = 0.0f;
    int segment = 0;                // the path piece from node segment to the next one
    bool located = false;
    float lastAlong = 0.0f;         // m along the path at the previous step, 0..pathLength
    float progress = 0.0f;
    float bestProgress = 0.0f;
    float stuckTimer = 0.0f;
    float reverseTimer = 0.0f;
    float reverseSteer = 0.0f;
    int backOuts = 0;
    float targetSpeed = 0.0f;
    float steering = 0.0f;
    float throttle = 0.0f;
    Vec3 lastPosition{0.0f};        // for the speed of a car without a rigid body
    float searchTimer = 0.0f;       // s until the next look for a missing car or path
};

}  // namespace racer
