// PhysicsWorld: ray casts over the world's own collider trees.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/ShapeRaycast.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

struct PhysicsWorld::RayState {
    btVector3 origin, dir;
    btScalar maxDistance;
    std::uint32_t mask;
    bool hitTriggers;
    const WorldBody* passThrough = nullptr;
    WorldCollider* best = nullptr;
    ShapeRayResult hit;
    /// How far the ray still needs to look (m): the nearest hit so far, else its length.
    btScalar Reach() const { return best ? hit.distance : maxDistance; }
};

void PhysicsWorld::TestRay(RayState& q, WorldCollider* c) const {
    if (!c->enabled || !c->usable || !(q.mask & (1u << c->layer))) return;
    if (c->trigger && !q.hitTriggers) return;
    if (q.passThrough && c->body == q.passThrough) return;
    const btScalar limit = q.Reach();
    const btTransform t = ShapeTransform(*c);
    ShapeRayResult r;
    bool ok = false;
    switch (c->shape) {
        case ColliderShape::Box: ok = RayBox(t, ToBt(c->halfExtents), q.origin, q.dir, limit, r); break;
        case ColliderShape::Sphere: ok = RaySphere(t, c->radius, q.origin, q.dir, limit, r); break;
        case ColliderShape::Capsule:
            ok = RayCapsule(t, c->radius, c->halfSegment, c->direction, q.origin, q.dir, limit, r);
            break;
        case ColliderShape::Mesh: {
            ok = RayMesh(t, *c->grid, q.origin, q.dir, limit, r);
            break;
        }
    }
    if (ok && (!q.best || r.distance < q.hit.distance)) {
        q.best = c;
        q.hit = r;
    }
}

namespace {

bool MakeRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, btVector3& o, btVector3& d,
             btScalar& length) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0.0f)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    o = ToBt(origin);
    d = ToBt(direction / len);
    length = std::min(maxDistance, PhysicsWorld::kMaxRayDistance);
    return true;
}

void Fill(const WorldCollider* c, const ShapeRayResult& r, const btVector3& o, const btVector3& d, RaycastHit& out) {
    out.collider = const_cast<WorldCollider*>(c);
    out.user = c->user;
    out.distance = static_cast<float>(r.distance);
    out.point = ToGlm(o + d * r.distance);
    out.normal = ToGlm(r.normal);
}

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           std::uint32_t layerMask, RaycastHit& out, const WorldBody* passThrough) const {
    RayState q;
    if (!MakeRay(origin, direction, maxDistance, q.origin, q.dir, q.maxDistance)) return false;
    q.mask = layerMask;
    q.hitTriggers = queriesHitTriggers;
    q.passThrough = passThrough;
    RaySegment ray(q.origin, q.dir, q.maxDistance);
    auto visit = [this, &q](WorldCollider* c) {
        TestRay(q, c);
        return q.Reach();
    };
    // Cars first: a near hit there shortens the walks of the bigger trees.
    for (const ColliderTree* tree : {moving.get(), staticSolids.get(), staticMeshes.get()})
        if (tree->MayHold(layerMask)) tree->Walk(ray, visit);
    if (q.hitTriggers && staticTriggers->MayHold(layerMask)) staticTriggers->Walk(ray, visit);
    if (!q.best) return false;
    Fill(q.best, q.hit, q.origin, q.dir, out);
    return true;
}

bool PhysicsWorld::RaycastGround(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 RaycastHit& out) const {
    RayState q;
    if (!MakeRay(origin, direction, maxDistance, q.origin, q.dir, q.maxDistance)) return false;
    q.mask = ~0u;
    q.hitTriggers = false;
    RaySegment ray(q.origin, q.dir, q.maxDistance);
    auto visit = [this, &q](WorldCollider* c) {
        TestRay(q, c);
        return q.Reach();
    };
    staticSolids->Walk(ray, visit);
    staticMeshes->Walk(ray, visit);
    if (!q.best) return false;
    Fill(q.best, q.hit, q.origin, q.dir, out);
    return true;
}

}  // namespace racer
