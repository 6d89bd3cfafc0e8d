#include "platform/physics/WorldWheel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/WorldBody.h"
#include "platform/physics/PhysicsWorld.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Below this forward speed the tyre is solved as if at rest: static friction, the slip fully
// stopped within the grip limit, so a car at rest neither jitters nor creeps.
constexpr double kStaticSpeed = 0.05;  // m/s
// Reported slips are measured against at least this speed, so they stay readable near rest.
constexpr double kSlipReferenceSpeed = 1.0;  // m/s
// Anti-lock brakes work above this rolling speed, and pass this share of the tyre's peak grip.
constexpr double kAntiLockSpeed = 2.0;  // m/s
constexpr double kAntiLockShare = 0.9;

// std::fmod(angle, 2 pi), without the library call in the usual cases: fmod gives its first
// argument back exactly whenever that is smaller than the divisor, and between one and two
// divisors it is the difference, which a subtraction then makes exactly too (Sterbenz: x - y
// has no rounding error when y / 2 <= x <= 2 y). A spinning wheel crosses 2 pi every few steps.
double WrapAngle(double angle) {
    const double size = std::fabs(angle);
    if (size < kTwoPi) return angle;
    if (size < 2.0 * kTwoPi) return std::copysign(size - kTwoPi, angle);
    return std::fmod(angle, kTwoPi);
}

double ClampTorque(float t) {
    if (std::isnan(t)) return 0.0;
    return std::clamp(static_cast<double>(t), -double(WorldWheel::kMaxTorque), double(WorldWheel::kMaxTorque));
}

struct TyreSolve {
    double force;          // N along the slip direction
    double slip;           // the slip the tyre is left at, for the contact report
    double sliding = 0.0;  // N the tyre slides with when past its peak; 0 while it grips
};

// Force that a tyre passes for a slip velocity u0 (m/s), solved semi-implicitly: k is how much
// one newton over the step reduces the slip velocity (m/s per N), speed the rolling speed that
// slip is measured against, load the normal force. On the rising part of the curve the force
// is found from the slip it leaves behind, F = a (u0 - F k) / speed, which is the force that
// stops the slip in one step at rest (static friction) and the explicit curve at speed. Beyond
// the peak the tyre slides with the curve's value, never more than stops the slip.
TyreSolve Solve(double u0, double k, double speed, double load, const FrictionCurve& curve) {
    const double reportSpeed = std::max(speed, kSlipReferenceSpeed);
    const double peak = load * curve.Peak();
    // No grip at all (a curve whose peak is 0 included): no force, and the slip as it is.
    if (load <= 0.0 || curve.stiffness <= 0.0f || !(k > 0.0) || !(peak > 0.0)) return {0.0, u0 / reportSpeed};
    const double es = std::max(1e-4, double(curve.extremumSlip));
    const double a = peak / es;  // N per unit slip on the rising part
    const double solved = speed < kStaticSpeed ? u0 / k : a * u0 / (speed + a * k);
    if (std::fabs(solved) <= peak) return {solved, solved / a};
    const double slip = speed < kStaticSpeed ? 1e9 : u0 / speed;
    const double sliding = load * curve.Evaluate(static_cast<float>(std::min(std::fabs(slip), 1e9)));
    const double f = std::copysign(std::min(sliding, std::fabs(u0) / k), u0);
    return {f, std::copysign(std::max(es, std::fabs(u0 - f * k) / reportSpeed), u0), sliding};
}

}  // namespace

WorldWheel::WorldWheel(PhysicsWorld& w, WorldBody& b, const WheelSettings& s) : settings(s), world(&w), body(&b) {
    if (!std::isfinite(settings.radius) || settings.radius < 0.01f) {
        w.Log().Info("physics: wheel radius must be at least 0.01 m; using 0.5");
        settings.radius = 0.5f;
    }
    if (!std::isfinite(settings.mass) || settings.mass < 0.01f) {
        w.Log().Info("physics: wheel mass must be at least 0.01 kg; using 20");
        settings.mass = 20.0f;
    }
    settings.suspensionDistance = std::max(0.0f, settings.suspensionDistance);
    settings.targetPosition = std::clamp(settings.targetPosition, 0.0f, 1.0f);
}

float WorldWheel::Rpm() const { return static_cast<float>(spin * 60.0 / kTwoPi); }

bool WorldWheel::GetGroundHit(WheelContact& out) const {
    if (!grounded) return false;
    out = contact;
    return true;
}

void WorldWheel::SetEnabled(bool on) {
    settings.enabled = on;
    if (!on) {
        grounded = false;
        contact = WheelContact{};
        compression = 0.0f;
    }
}

glm::vec3 WorldWheel::WorldPosition() const {
    const glm::quat r = body->Rotation();
    const glm::vec3 mount = body->Position() + r * settings.position;
    return mount - (r * glm::vec3(0.0f, 1.0f, 0.0f)) * (settings.suspensionDistance - compression);
}

glm::quat WorldWheel::WorldRotation() const {
    return body->Rotation() * glm::angleAxis(glm::radians(steerAngle), glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::angleAxis(spinAngle, glm::vec3(1.0f, 0.0f, 0.0f));
}

void WorldWheel::CastSuspension(float dt) {
    grounded = false;
    contact = WheelContact{};
    compression = 0.0f;
    if (!settings.enabled) return;
    btRigidBody& rb = *body->body;
    const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
    const btVector3 up = basis.getColumn(1);
    const btVector3 mount = rb.getWorldTransform().getOrigin() + basis * ToBt(settings.position - body->centerOfMass);
    const float reach = settings.suspensionDistance + settings.radius;
    RaycastHit hit;
    if (!world->RaycastGround(ToGlm(mount), ToGlm(-up), reach, hit, &groundHint)) return;

    const double travel = settings.suspensionDistance;
    // Past full compression the spring keeps pushing (a stiff bump stop would be the next step).
    const double raw = travel + settings.radius - hit.distance;
    compression = static_cast<float>(std::clamp(raw, 0.0, travel));
    const btVector3 point = ToBt(hit.point);
    const btVector3 rel = point - rb.getCenterOfMassPosition();
    const btVector3 v = ToBt(body->predictedVelocity) + ToBt(body->predictedAngularVelocity).cross(rel);
    const double rate = -double(v.dot(up));  // m/s, > 0 while compressing
    double damping = double(settings.damper) * rate;
    // The damper cannot more than stop this corner's share of the body in one step.
    const double share = double(body->mass) / double(std::max<std::size_t>(1, body->wheels.size()));
    const double limit = share * std::fabs(rate) / dt;
    damping = std::clamp(damping, -limit, limit);
    const double load = double(settings.spring) * (raw - double(settings.targetPosition) * travel) + damping;

    grounded = true;
    contact.point = hit.point;
    contact.normal = hit.normal;
    contact.force = static_cast<float>(std::max(0.0, load));
    contact.collider = hit.collider;
    ++body->groundedWheels;
}

void WorldWheel::ApplyForces(float dtf) {
    const double dt = dtf;
    const double r = settings.radius;
    const double inertia = 0.5 * double(settings.mass) * r * r;
    const double motor = ClampTorque(motorTorque);
    const double brake = std::max(0.0, ClampTorque(brakeTorque));

    // Spin after the motor and the bearing drag (implicit in the drag so it cannot overshoot).
    double w = (double(spin) + dt * motor / inertia) / (1.0 + dt * std::max(0.0f, settings.wheelDampingRate) / inertia);
    // The brake takes spin away up to its torque and never reverses it; compared as impulses
    // so the largest float torque stays finite.
    const double brakeImpulse = dt * brake;  // N·m·s
    bool locked = std::fabs(w) * inertia <= brakeImpulse;
    if (locked) w = 0.0;
    else w -= std::copysign(brakeImpulse / inertia, w);

    if (!grounded) {
        spin = static_cast<float>(std::clamp(w, -double(kMaxSpin), double(kMaxSpin)));
        spinAngle = static_cast<float>(WrapAngle(double(spinAngle) + spin * dt));
        return;
    }

    btRigidBody& rb = *body->body;
    const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
    if (steerAngle != trigSteer) {  // the angle changes seldom: its sine and cosine are kept
        const auto bits = std::bit_cast<std::uint32_t>(steerAngle);
        if (bits == body->steerBits) {
            steerSin = body->steerSin;
            steerCos = body->steerCos;
        } else {
            const double steer = double(steerAngle) * (kTwoPi / 360.0);
            steerSin = std::sin(steer);
            steerCos = std::cos(steer);
            body->steerBits = bits;
            body->steerSin = steerSin;
            body->steerCos = steerCos;
        }
        trigSteer = steerAngle;
    }
    const btVector3 heading = basis * btVector3(btScalar(steerSin), 0, btScalar(steerCos));
    const btVector3 n = ToBt(contact.normal);
    btVector3 f = heading - n * heading.dot(n);
    if (f.length2() < btScalar(1e-8)) f = basis.getColumn(2) - n * basis.getColumn(2).dot(n);
    f.normalize();
    const btVector3 s = n.cross(f);  // to the wheel's right
    const btVector3 point = ToBt(contact.point);
    const btVector3 rel = point - rb.getCenterOfMassPosition();
    const btVector3 v = ToBt(body->predictedVelocity) + ToBt(body->predictedAngularVelocity).cross(rel);
    const double vf = v.dot(f), vs = v.dot(s);
    const double speed = std::fabs(vf);


    // Each grounded wheel takes an equal share of the body's mass. The linear share alone (not
    // the effective mass at the contact) makes the wheels together stop the body's sliding
    // exactly, so a braked car on a slope holds; the turn this leaves out is small at rest.
    const double wheelsDown = std::max(1, body->groundedWheels);
    const double invMassF = double(rb.getInvMass()) * wheelsDown;
    const double invMassS = invMassF;
    const double load = contact.force;

    // Forward: the slip velocity is the tyre surface's speed over the ground. A locked wheel
    // only has the body to move; a free one also turns.
    // Anti-lock brakes: a brake that would take a wheel at speed slower than the spin of the
    // tyre's peak braking slip eases off and holds it at that spin instead of locking it.
    double antiLockSpin = 0.0;
    bool antiLocked = false;
    if (settings.antiLock && brake > 0.0 && speed > kAntiLockSpeed) {
        const double peakSlip = std::max(1e-4, double(settings.forwardFriction.extremumSlip)) * kAntiLockShare;
        antiLockSpin = vf * (1.0 - std::min(peakSlip, 1.0)) / r;
        antiLocked = (vf > 0.0 && w < antiLockSpin) || (vf < 0.0 && w > antiLockSpin);
    }
    const double freeK = dt * (invMassF + r * r / inertia);
    // A wheel the brake holds (locked, or at the anti-lock spin) only has the body to move.
    TyreSolve fx{0.0, 0.0};
    bool held = false;
    if (antiLocked) {
        fx = Solve(antiLockSpin * r - vf, dt * invMassF, speed, load, settings.forwardFriction);
        antiLocked = std::fabs(fx.force) * r <= brake;  // a weak brake cannot hold it there
        if (antiLocked) {
            w = antiLockSpin;
            locked = false;
        }
    }
    const double u0 = w * r - vf;
    if (!antiLocked) {
        fx = Solve(u0, locked ? dt * invMassF : freeK, speed, load, settings.forwardFriction);
        held = locked && std::fabs(fx.force) * r <= brake;
        if (locked && !held) fx = Solve(u0, freeK, speed, load, settings.forwardFriction);
    }
    // Sideways: the tyre resists the contact point's sideways speed.
    const double ks = dt * invMassS;
    TyreSolve fy = Solve(-vs, ks, speed, load, settings.sidewaysFriction);

    // Friction ellipse: both directions share one grip budget.
    double Fx = fx.force, Fy = fy.force;
    const double maxX = load * settings.forwardFriction.Peak(), maxY = load * settings.sidewaysFriction.Peak();
    const double slide = std::sqrt(u0 * u0 + vs * vs);
    if (fx.sliding > 0.0 && slide > kStaticSpeed) {
        // A tyre sliding lengthways (locked by the brake, or spun by the motor) has no grip left
        // to hold the car sideways: its one sliding force points against the patch's slip
        // velocity. So a locked rear axle lets the tail swing out, as a real one does, instead
        // of keeping most of its cornering grip.
        Fx = std::copysign(std::min(std::fabs(Fx), fx.sliding * std::fabs(u0) / slide), Fx);
        Fy = std::copysign(std::min(std::fabs(Fy), fx.sliding * std::fabs(vs) / slide), Fy);
    } else if (maxX > 0.0 && maxY > 0.0) {
        const double e = (Fx / maxX) * (Fx / maxX) + (Fy / maxY) * (Fy / maxY);
        if (e > 1.0) {
            const double scale = 1.0 / std::sqrt(e);
            Fx *= scale;
            Fy *= scale;
        }
    } else {
        if (maxX <= 0.0) Fx = 0.0;
        if (maxY <= 0.0) Fy = 0.0;
    }

    // The tyre force turns the wheel back (reaction torque -Fx r).
    if (held) {
        w = 0.0;
    } else if (antiLocked) {
        w = antiLockSpin;
    } else if (locked) {
        // The brake slips: the wheel turns with what the tyre torque exceeds it by.
        w = std::copysign(std::max(0.0, std::fabs(Fx) * r - brake) * dt / inertia, -Fx);
    } else {
        const double before = w;
        w -= dt * Fx * r / inertia;
        // While braking the tyre may stop the wheel but the brake keeps it from reversing.
        if (brake > 0.0 && before != 0.0 && std::signbit(w) != std::signbit(before)) w = 0.0;
    }
    if (!std::isfinite(w)) w = 0.0;
    spin = static_cast<float>(std::clamp(w, -double(kMaxSpin), double(kMaxSpin)));
    spinAngle = static_cast<float>(WrapAngle(double(spinAngle) + spin * dt));

    contact.forwardDir = ToGlm(f);
    contact.sidewaysDir = ToGlm(s);
    contact.forwardSlip = static_cast<float>(fx.slip);
    contact.sidewaysSlip = static_cast<float>(-fy.slip);  // the solve was for the tyre's resistance

    const btVector3 force = n * btScalar(load) + f * btScalar(Fx) + s * btScalar(Fy);
    if (std::isfinite(force.x()) && std::isfinite(force.y()) && std::isfinite(force.z())) rb.applyForce(force, rel);
}

}  // namespace racer
