#include "platform/physics/PhysicsSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

namespace {

Vec3 WorldScale(const SceneObject& o) {
    Vec3 s(1.0f);
    for (const SceneObject* p = &o; p; p = p->Parent()) s *= p->LocalScale();
    return s;
}

// Pose of a point and rotation of `object` relative to the object of a body.
void RelativeTo(const SceneObject& bodyObject, const Vec3& worldPoint, const Quat& worldRotation, Vec3& p, Quat& r) {
    const Quat inv = glm::inverse(bodyObject.Rotation());
    p = inv * (worldPoint - bodyObject.Position());
    r = inv * worldRotation;
}

}  // namespace

std::string_view SceneRaycastHit::Tag() const { return object ? std::string_view(object->Tag()) : std::string_view(); }

PhysicsSystem::PhysicsSystem(Scene& s) : scene(&s), world(s.Engine().Log(), &s.Engine().Crew()) {
    dispatching.reserve(256);
}

PhysicsSystem::~PhysicsSystem() = default;

RigidBody* PhysicsSystem::FindBodyFor(const SceneObject& object) const {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (RigidBody* rb = o->GetComponent<RigidBody>()) return rb;
    return nullptr;
}

WorldBody* PhysicsSystem::EnsureBody(RigidBody& rb) {
    if (rb.body) return rb.body;
    rb.system = this;
    BodySettings s;
    s.mass = rb.mass;
    s.drag = rb.drag;
    s.angularDrag = rb.angularDrag;
    s.useGravity = rb.useGravity;
    s.isKinematic = rb.isKinematic;
    s.centerOfMass = rb.centerOfMass;
    s.position = rb.Object().Position();
    s.rotation = rb.Object().Rotation();
    s.user = &rb;
    rb.body = world.CreateBody(s);
    rb.mass = rb.body->Mass();
    rb.syncedPosition = s.position;
    rb.syncedRotation = s.rotation;
    rb.simulated = true;
    bodies.push_back(&rb);
    // As much room for a step's events as the world keeps (set-up, not the step). A contact
    // hook that wakes a body (a template copy shown) must not move the events it is read from.
    if (inDispatch) reserveAfterDispatch = true;
    else dispatching.reserve(world.Events().capacity());
    return rb.body;
}

void PhysicsSystem::SetBodySimulated(RigidBody& rb, bool on) {
    WorldBody* b = EnsureBody(rb);
    if (on && !rb.simulated) {
        b->SetPose(rb.Object().Position(), rb.Object().Rotation());
        rb.syncedPosition = rb.Object().Position();
        rb.syncedRotation = rb.Object().Rotation();
    }
    rb.stepped = false;  // woken or put to sleep: drawn where it is until a step moves it
    rb.simulated = on;
    world.SetBodySimulated(*b, on);
}

void PhysicsSystem::RemoveBody(RigidBody& rb) {
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &rb), bodies.end());
    if (!rb.body) return;
    // The body takes its colliders and wheels with it: their components lose their handles.
    for (WorldCollider* c : rb.body->Colliders()) {
        if (auto* comp = static_cast<Collider*>(c->user)) {
            comp->handle = nullptr;
            comp->attached = nullptr;
        }
    }
    for (PhysicsWheel* w : wheels) {
        if (w->wheel && &w->wheel->Body() == rb.body) {
            w->wheel = nullptr;
            w->attached = nullptr;
        }
    }
    wheels.erase(std::remove_if(wheels.begin(), wheels.end(), [](PhysicsWheel* w) { return !w->wheel; }), wheels.end());
    if (inDispatch) {
        // This step's later events may name its colliders: they fall silent now and go with
        // the body once every hook has run.
        for (WorldCollider* c : rb.body->Colliders()) {
            c->user = nullptr;
            c->SetEnabled(false);
        }
        rb.body->user = nullptr;
        pendingDestroyBodies.push_back(rb.body);
    } else {
        world.DestroyBody(rb.body);
    }
    rb.body = nullptr;
}

void PhysicsSystem::EnableCollider(Collider& c) {
    SceneObject& o = c.Object();
    const Vec3 scale = WorldScale(o);
    const Vec3 shapePosition = o.Position() + o.Rotation() * (c.center * scale);
    if (!c.handle) {
        ColliderSettings s;
        c.FillShape(s, scale);
        RigidBody* rb = FindBodyFor(o);
        if (rb) {
            s.body = EnsureBody(*rb);
            RelativeTo(rb->Object(), shapePosition, o.Rotation(), s.position, s.rotation);
        } else {
            s.position = shapePosition;
            s.rotation = o.Rotation();
        }
        s.isTrigger = c.isTrigger;
        s.layer = o.Layer();
        s.user = &c;
        c.handle = world.CreateCollider(s);
        c.attached = rb;
        return;
    }
    c.handle->SetLayer(o.Layer());
    if (!c.attached) c.handle->SetPose(shapePosition, o.Rotation());
    c.handle->SetEnabled(true);
}

void PhysicsSystem::DisableCollider(Collider& c) {
    if (c.handle) c.handle->SetEnabled(false);
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (!c.handle) return;
    c.handle->user = nullptr;
    if (inDispatch) {
        c.handle->SetEnabled(false);
        pendingDestroy.push_back(c.handle);
    } else {
        world.DestroyCollider(c.handle);
    }
    c.handle = nullptr;
}

void PhysicsSystem::EnableWheel(PhysicsWheel& w) {
    if (w.wheel) {
        w.wheel->SetEnabled(true);
        return;
    }
    SceneObject& o = w.Object();
    RigidBody* rb = FindBodyFor(o);
    if (!rb) {
        scene->Engine().Log().Info("physics: wheel collider on \"" + o.Path() + "\" has no rigid body; it does nothing");
        return;
    }
    WorldBody* body = EnsureBody(*rb);
    WheelSettings s;
    w.CopySettings(s);
    Quat unused;
    RelativeTo(rb->Object(), o.Position() + o.Rotation() * (w.center * WorldScale(o)), o.Rotation(), s.position, unused);
    s.user = &w;
    w.wheel = world.CreateWheel(*body, s);
    w.attached = rb;
    wheels.push_back(&w);
}

void PhysicsSystem::DisableWheel(PhysicsWheel& w) {
    if (w.wheel) w.wheel->SetEnabled(false);
}

void PhysicsSystem::RemoveWheel(PhysicsWheel& w) {
    wheels.erase(std::remove(wheels.begin(), wheels.end(), &w), wheels.end());
    if (w.wheel) world.DestroyWheel(w.wheel);
    w.wheel = nullptr;
}

void PhysicsSystem::FixedStep(float dt) {
    // Teleports: game code moved a body's object since the last step.
    for (RigidBody* rb : bodies) {
        if (!rb->simulated) continue;
        const Vec3 p = rb->Object().Position();
        const Quat q = rb->Object().Rotation();
        if (p != rb->syncedPosition || q != rb->syncedRotation) {
            rb->body->SetPose(p, q);
            rb->syncedPosition = p;
            rb->syncedRotation = q;
        }
    }
    for (PhysicsWheel* w : wheels) {
        WorldWheel& wheel = *w->wheel;
        w->CopySettings(wheel.settings);
        wheel.settings.radius = std::max(0.01f, wheel.settings.radius);
        wheel.settings.mass = std::max(0.01f, wheel.settings.mass);
        wheel.settings.suspensionDistance = std::max(0.0f, wheel.settings.suspensionDistance);
        wheel.settings.targetPosition = std::clamp(wheel.settings.targetPosition, 0.0f, 1.0f);
        wheel.motorTorque = w->motorTorque;
        wheel.brakeTorque = w->brakeTorque;
        wheel.SetSteerAngle(w->steerAngle);
    }

    world.Step(dt);

    for (RigidBody* rb : bodies) {
        if (!rb->simulated || rb->isKinematic) continue;
        SceneObject& o = rb->Object();
        // The pose the step started from (after any teleport above), for drawing between the two.
        rb->stepFromPosition = rb->syncedPosition;
        rb->stepFromRotation = rb->syncedRotation;
        rb->stepped = true;
        o.SetPositionAndRotation(rb->body->Position(), rb->body->Rotation());
        rb->syncedPosition = o.Position();
        rb->syncedRotation = o.Rotation();
    }

    // Hooks may show, hide, copy or switch off anything: work from a copy that nothing grows
    // while they run, and destroy what they removed afterwards.
    dispatching.assign(world.Events().begin(), world.Events().end());
    inDispatch = true;
    for (std::size_t i = 0; i < dispatching.size(); ++i) {
        const WorldContact e = dispatching[i];
        Dispatch(e);
    }
    inDispatch = false;
    for (WorldCollider* c : pendingDestroy) world.DestroyCollider(c);
    pendingDestroy.clear();
    for (WorldBody* b : pendingDestroyBodies) world.DestroyBody(b);
    pendingDestroyBodies.clear();
    if (reserveAfterDispatch) {
        reserveAfterDispatch = false;
        dispatching.reserve(world.Events().capacity());
    }
}

void PhysicsSystem::Dispatch(const WorldContact& e) {
    auto* ca = static_cast<Collider*>(e.a->user);
    auto* cb = static_cast<Collider*>(e.b->user);
    if (!ca || !cb) return;
    // A hook earlier in this dispatch may have switched a collider off (or hidden its object):
    // its pairs are dropped without a word, as when that happens between steps.
    if (!e.a->IsEnabled() || !e.b->IsEnabled()) return;
    // Trigger hooks name the other collider's object; collision hooks the other body's object
    // when it has one (the car, not the child its collider sits on), as game code expects.
    auto otherObject = [&e](Collider* c) -> SceneObject* {
        if (!e.trigger && c->AttachedRigidBody()) return &c->AttachedRigidBody()->Object();
        return &c->Object();
    };
    ContactReport toA;
    toA.otherCollider = cb;
    toA.otherObject = otherObject(cb);
    toA.point = e.point;
    toA.normal = e.normal;
    toA.relativeVelocity = e.relativeVelocity;
    ContactReport toB;
    toB.otherCollider = ca;
    toB.otherObject = otherObject(ca);
    toB.point = e.point;
    toB.normal = -e.normal;
    toB.relativeVelocity = -e.relativeVelocity;

    auto send = [&e](SceneObject& o, const ContactReport& c) {
        switch (e.phase) {
            case ContactPhase::Begin: e.trigger ? o.SendTriggerBegin(c) : o.SendCollisionBegin(c); break;
            case ContactPhase::Persist: e.trigger ? o.SendTriggerPersist(c) : o.SendCollisionPersist(c); break;
            case ContactPhase::End: e.trigger ? o.SendTriggerEnd(c) : o.SendCollisionEnd(c); break;
        }
    };
    auto tell = [&send](Collider* self, const ContactReport& c) {
        SceneObject& own = self->Object();
        send(own, c);
        if (RigidBody* rb = self->AttachedRigidBody(); rb && &rb->Object() != &own) send(rb->Object(), c);
    };
    tell(ca, toA);
    // A's hooks may have removed B's collider (or its body) meanwhile: then B hears nothing.
    if (e.b->user != cb) return;
    tell(cb, toB);
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                            SceneRaycastHit& out, const RigidBody* passThrough, RayHint* hint) const {
    RaycastHit hit;
    const WorldBody* through = passThrough ? passThrough->Body() : nullptr;
    if (!world.Raycast(origin, direction, maxDistance, layerMask, hit, through, hint)) return false;
    return Report(hit, out);
}

bool PhysicsSystem::Raycast(const RayTargets& targets, const Vec3& origin, const Vec3& direction, float maxDistance,
                            std::uint32_t layerMask, SceneRaycastHit& out, const RigidBody* passThrough,
                            RayHint* hint) const {
    RaycastHit hit;
    const WorldBody* through = passThrough ? passThrough->Body() : nullptr;
    if (!world.Raycast(targets, origin, direction, maxDistance, layerMask, hit, through, hint)) return false;
    return Report(hit, out);
}

bool PhysicsSystem::Report(const RaycastHit& hit, SceneRaycastHit& out) {
    auto* c = static_cast<Collider*>(hit.user);
    if (!c) return false;
    out.collider = c;
    out.object = &c->Object();
    out.point = hit.point;
    out.normal = hit.normal;
    out.distance = hit.distance;
    return true;
}

void PhysicsSystem::GatherRayTargets(const Vec3& low, const Vec3& high, std::uint32_t layerMask,
                                     const RigidBody* passThrough, RayTargets& out) const {
    world.GatherRayTargets(low, high, layerMask, passThrough ? passThrough->Body() : nullptr, out);
}

}  // namespace racer
