/*
 * Drives two kinds of car through four physics wheels: one follows waypoints, the other the input
 * axes. In each fixed step the waypoint car sets its steering and braking flag, then motor torque,
 * then brake torque; the order matters because the later stages read the flag and the last one
 * overrides the motor torque. Collision callbacks change drag and can switch that car into
 * reverse, which its next drive stage acts on. Once per frame the visible wheels are matched to
 * the physics wheels, and the waypoint car's slow time is counted towards a reset.
 */
#include "vehicles/AICar.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/InputAxes.h"
#include "platform/physics/PhysicsWheel.h"
#include "platform/physics/RigidBody.h"

namespace racer {

namespace {

constexpr float kSlowSpeed = 2.0f;           // m/s: below this a car counts as crawling or stuck
constexpr float kSharpSteer = 8.0f;          // degrees: gentler turns never brake
constexpr float kBrakeSpeed = 15.0f;         // m/s: slower cars never brake for a turn
constexpr float kBumpAngularDrag = 20.0f;    // while touching something: no spinning round
constexpr float kWallDrag = 2.5f;
constexpr float kCarWallDrag = 1.5f;
constexpr float kFreeAngularDrag = 0.05f;

// The search starts at the object itself, so the nearest body up the hierarchy wins; a null object
// gives null.
RigidBody* BodyAbove(const SceneObject* object) {
    for (const SceneObject* o = object; o; o = o->Parent())
        if (auto* body = o->GetComponent<RigidBody>()) return body;
    return nullptr;
}

void FollowWheels(const std::array<PhysicsWheel*, 4>& wheels, const std::array<SceneObject*, 4>& meshes) {
    for (int i = 0; i < 4; ++i) {
        if (!wheels[i] || !meshes[i]) continue;
        Vec3 position;
        Quat rotation;
        wheels[i]->GetWorldPose(position, rotation);
        meshes[i]->SetPositionAndRotation(position, rotation);
    }
}

}  // namespace

float AICar::RoundedSpeed(float raw) {
    // Halves go to the even neighbour, as the default floating-point rounding mode does.
    return std::nearbyint(raw);
}

// A radius of 0.35 at 500 rpm gives 63. Negative rpm gives a negative estimate, which stays under
// any positive topSpeed.
float AICar::SpeedEstimate(float radius, float rpm) { return RoundedSpeed(radius * 6.0f * rpm * 60.0f / 1000.0f); }

void AICar::OnStart() {
    // Without a body, resets, turn braking, downforce and collision responses are all skipped, but
    // the motor torque still works.
    body = physicsWheels[0] ? BodyAbove(&physicsWheels[0]->Object()) : nullptr;
    if (body) body->SetCenterOfMass(m_CentreOfMassOffset);
    else Log("AICar on \"" + Object().Name() + "\": physicsWheels[0] has no rigid body above it");
    GetPath();
    if (path.empty()) Log("AICar on \"" + Object().Name() + "\": pathGroup holds no waypoints; the car stays put");
}

// Clearing first means a null group leaves an empty path, which callers must check before
// indexing.
void AICar::CollectPath(SceneObject* group) {
    path.clear();
    if (group) group->CollectActiveDescendants(path);
}

void AICar::GetPath() { CollectPath(pathGroup); }

void AICar::GetPath2() { CollectPath(pathGroup2); }

void AICar::OnFrame() {
    UpdatesMeshesPositionErotation();
    CarWaypointReset();
}

void AICar::UpdatesMeshesPositionErotation() { FollowWheels(physicsWheels, tireMesh); }

void AICar::CarWaypointReset() {
    if (!body || path.empty()) return;
    if (glm::length(body->Velocity()) >= kSlowSpeed) return;  // the counter keeps what it had
    // Separate slow spells add up: 3 s now and 2 s later reach the default limit of 5 s.
    reseCarWayointtCounter += Time().FrameDelta();
    if (reseCarWayointtCounter < resetCarWaitWaypoint) return;
    const int count = static_cast<int>(path.size());
    // With 10 waypoints, target 3 gives 2, while target 0 or an index out of range gives 9, the
    // last one.
    const int previous = currentPathObj > 0 && currentPathObj <= count ? currentPathObj - 1 : count - 1;
    Object().SetPosition(path[static_cast<std::size_t>(previous)]->Position());
    reseCarWayointtCounter = 0.0f;
    const Vec3 angles = Object().EulerAngles();
    // Zeroing the roll sets a tipped car upright while it keeps its pitch and heading.
    Object().SetLocalRotation(QuatFromEuler(Vec3(angles.x, angles.y, 0.0f)));
}

void AICar::OnFixedStep() {
    if (path.empty()) return;
    GetSteer();
    Move();
    Breaking();
}

void AICar::GetSteer() {
    if (currentPathObj < 0 || currentPathObj >= static_cast<int>(path.size())) currentPathObj = 0;
    const Vec3 waypoint = path[static_cast<std::size_t>(currentPathObj)]->Position();
    // Taking the car's own height keeps a waypoint far above or below from stretching the
    // distance.
    const Vec3 target(waypoint.x, Object().Position().y, waypoint.z);
    const Vec3 local = Object().InverseTransformPoint(target);
    const float distance = glm::length(local);
    // The ratio is the sine of the bearing: a waypoint 30 to the side and 40 ahead is 50 away, so
    // a maxSteer of 20 gives 12 degrees. The guard avoids dividing zero by zero.
    const float newSteer = distance > 0.0f ? maxSteer * local.x / distance : 0.0f;
    if (physicsWheels[0]) physicsWheels[0]->steerAngle = newSteer;
    if (physicsWheels[1]) physicsWheels[1]->steerAngle = newSteer;

    const bool reached = distance <= distFromPath;
    if (reached) {
        ++currentPathObj;
        if (currentPathObj >= static_cast<int>(path.size())) {
            currentPathObj = 0;
            // Each finished circuit draws one of the two groups with equal chance for the next.
            if (std::uniform_int_distribution<int>(0, 1)(pathChoice) == 0) GetPath();
            else GetPath2();
            // An empty second group would leave nothing to drive to: keep to the first.
            if (path.empty()) GetPath();
        }
    }

    const float speed = body ? glm::length(body->Velocity()) : 0.0f;
    // Braking starts only in a step that reaches a waypoint, say at 12 degrees and 20 m/s, and
    // then holds until the steering or the speed drops below its threshold.
    if (std::fabs(newSteer) < kSharpSteer || speed < kBrakeSpeed) isBreaking = false;
    else if (reached) isBreaking = true;
}

void AICar::Move() {
    if (!isRunning) {
        driveBackwards();
        return;
    }
    for (PhysicsWheel* wheel : physicsWheels) {
        if (!wheel) continue;
        // Each wheel is judged by its own spin, and the field ends the step holding the last
        // fitted wheel's value.
        currentSpeed = SpeedEstimate(wheel->Radius(), wheel->Rpm());
        wheel->motorTorque = currentSpeed < topSpeed && !isBreaking ? maxTorque : 0.0f;
        AddDownForce();
    }
}

void AICar::AddDownForce() {
    if (!body) return;
    const Vec3 down = -Object().Up();
    body->AddRelativeForce(down * m_Downforce * glm::length(body->Velocity()));
}

void AICar::driveBackwards() {
    for (PhysicsWheel* wheel : physicsWheels) {
        if (!wheel) continue;
        wheel->motorTorque = -maxTorque;
        // The first back-up counts from timer's starting value, later ones from resetTimer: with
        // four wheels, 5 s lasts about 1.25 s.
        timer -= Time().FixedDelta();
        if (timer <= 0.0f) {
            isRunning = true;
            timer = resetTimer;
            wheel->motorTorque = 0.0f;
        }
    }
}

void AICar::Breaking() {
    if (breakLights) breakLights->SetActive(isBreaking);
    for (PhysicsWheel* wheel : physicsWheels) {
        if (!wheel) continue;
        wheel->brakeTorque = isBreaking ? breakForce : 0.0f;
        // This must follow Move, whose drive or reverse torque would otherwise work against the
        // brakes.
        if (isBreaking) wheel->motorTorque = 0.0f;
    }
}

void AICar::OnCollisionBegin(const ContactReport& contact) {
    if (!body) return;
    const std::string_view tag = contact.OtherTag();
    if (tag == "COM" || tag == "Player" || tag == "WALL") {
        // A contact at higher speed only adds drag, and the car keeps driving forwards.
        if (glm::length(body->Velocity()) < kSlowSpeed) isRunning = false;
        body->SetAngularDrag(kBumpAngularDrag);
    }
    if (tag == "WALL" || tag == "WallCollider") body->SetDrag(kWallDrag);
}

// Leaving the contact does not end a back-up; only the countdown in driveBackwards sets isRunning
// again.
void AICar::OnCollisionEnd(const ContactReport&) {
    if (!body) return;
    body->SetAngularDrag(kFreeAngularDrag);
    body->SetDrag(0.0f);
}

void Car::OnStart() {
    m_carBody = BodyAbove(&Object());
    if (m_carBody) m_carBody->SetCenterOfMass(Vec3(0.0f, centerOfMass, 0.0f));
    else Log("Car on \"" + Object().Name() + "\": no rigid body on the car object");
}

void Car::UpdatesMeshesPositionErotation() { FollowWheels(physicsWheels, tireMesh); }

void Car::OnFixedStep() {
    const float steer = Input().GetAxis("Horizontal") * sterringControl;
    if (physicsWheels[0]) physicsWheels[0]->steerAngle = steer;
    if (physicsWheels[1]) physicsWheels[1]->steerAngle = steer;
    const bool braking = Input().GetButton("Jump");
    for (PhysicsWheel* wheel : physicsWheels) {
        if (!wheel) continue;
        currentSpeed = AICar::SpeedEstimate(wheel->Radius(), wheel->Rpm());
        wheel->motorTorque = currentSpeed < topSpeed ? maxTorque : 0.0f;
        // Braking leaves the motor torque on, unlike in AICar::Breaking.
        wheel->brakeTorque = braking ? breakForce : 0.0f;
    }
}

void Car::OnCollisionBegin(const ContactReport& contact) {
    if (m_carBody && contact.OtherTag() == "WALL") m_carBody->SetDrag(kCarWallDrag);
}

void Car::OnCollisionEnd(const ContactReport&) {
    if (m_carBody) m_carBody->SetDrag(0.0f);
}

}  // namespace racer
