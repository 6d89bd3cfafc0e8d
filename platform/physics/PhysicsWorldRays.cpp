// PhysicsWorld: ray casts over the world's own collider trees.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/ShapeRaycast.h"
#include "platform/physics/TriangleGrid.h"

namespace racer {

using bt::ToBt;
using bt::ToGlm;

struct PhysicsWorld::RayState {
    btVector3 origin, dir;
    btScalar maxDistance;
    std::uint32_t mask;
    bool hitTriggers;
    const WorldBody* passThrough = nullptr;
    RayHint* hint = nullptr;  // the caller's, for ribbons
    WorldCollider* best = nullptr;
    ShapeRayResult hit;
    /// How far the ray still needs to look (m): the nearest hit so far, else its length.
    btScalar Reach() const { return best ? hit.distance : maxDistance; }
    /// Sets the ray up as every cast does; false for a ray that cannot be cast (a direction of
    /// no length, a reach of none, anything not finite).
    bool Begin(const glm::vec3& from, const glm::vec3& direction, float length, std::uint32_t layerMask,
               bool triggers, const WorldBody* through, RayHint* rayHint);
};

namespace {

// What no ray of the mask, triggers setting and pass-through body can hit, whatever its path.
[[gnu::always_inline]] inline bool OutOfReach(const WorldCollider& c, std::uint32_t mask, bool hitTriggers,
                                              const WorldBody* passThrough) {
    if (!c.IsEnabled() || !(mask & (1u << c.Layer()))) return true;
    if (c.IsTrigger() && !hitTriggers) return true;
    return passThrough && c.Body() == passThrough;
}

}  // namespace

// Inline: the walks' TestRay and the gathered targets' casts both test every collider they meet.
[[gnu::always_inline]] inline bool PhysicsWorld::HitOf(RayState& q, WorldCollider& collider, btScalar limit,
                                                       ShapeRayResult& r) const {
    WorldCollider* c = &collider;
    if (!c->usable || OutOfReach(*c, q.mask, q.hitTriggers, q.passThrough)) return false;
    const btTransform t = ShapeTransform(*c);
    bool ok = false;
    switch (c->shape) {
        case ColliderShape::Box: ok = RayBox(t, ToBt(c->halfExtents), q.origin, q.dir, limit, r); break;
        case ColliderShape::Sphere: ok = RaySphere(t, c->radius, q.origin, q.dir, limit, r); break;
        case ColliderShape::Capsule:
            ok = RayCapsule(t, c->radius, c->halfSegment, c->direction, q.origin, q.dir, limit, r);
            break;
        case ColliderShape::Mesh: {
            // A ribbon answers from the triangles near the hint's stretch, with the same limit
            // the grid walk would get (the fraction, hence the distance's bits, depend on it).
            // Its meshes are in the world frame (a mesh moved off it leaves the ribbon).
            int answer = -1;
            if (c->ribbon && q.hint)
                answer = c->ribbon->Raycast(c->ribbonMesh, q.origin, q.dir, limit, r, *q.hint);
            ok = answer < 0 ? RayMesh(t, *c->grid, q.origin, q.dir, limit, r) : answer == 1;
            break;
        }
    }
    return ok;
}

void PhysicsWorld::TestRay(RayState& q, WorldCollider* c) const {
    ShapeRayResult r;
    if (HitOf(q, *c, q.Reach(), r) && (!q.best || r.distance < q.hit.distance)) {
        q.best = c;
        q.hit = r;
    }
}

namespace {

[[gnu::always_inline]] inline bool MakeRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, btVector3& o, btVector3& d,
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

bool PhysicsWorld::RayState::Begin(const glm::vec3& from, const glm::vec3& direction, float length,
                                   std::uint32_t layerMask, bool triggers, const WorldBody* through,
                                   RayHint* rayHint) {
    if (!MakeRay(from, direction, length, origin, dir, maxDistance)) return false;
    mask = layerMask;
    hitTriggers = triggers;
    passThrough = through;
    hint = rayHint;
    return true;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           std::uint32_t layerMask, RaycastHit& out, const WorldBody* passThrough,
                           RayHint* hint) const {
    RayState q;
    if (!q.Begin(origin, direction, maxDistance, layerMask, queriesHitTriggers, passThrough, hint)) return false;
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

void PhysicsWorld::GatherRayTargets(const glm::vec3& low, const glm::vec3& high, std::uint32_t layerMask,
                                    const WorldBody* passThrough, RayTargets& out) const {
    // A ray's walk visits only leaves whose boxes meet the ray's own bounds, which lie inside
    // this box: a collider left out here is one no such ray visits, or one TestRay passes over.
    const btVector3 lo = ToBt(low), hi = ToBt(high);
    out.count = 0;
    out.usable = true;
    auto gather = [&](WorldCollider* c) {
        if (!c->usable || OutOfReach(*c, layerMask, queriesHitTriggers, passThrough)) return;
        if (c->shape == ColliderShape::Mesh || out.count == RayTargets::kMost || !c->leaf) {
            out.usable = false;
            return;
        }
        out.colliders[out.count] = c;
        out.low[out.count] = ToGlm(c->leaf->volume.Mins());
        out.high[out.count] = ToGlm(c->leaf->volume.Maxs());
        ++out.count;
    };
    for (const ColliderTree* tree : {moving.get(), staticSolids.get(), staticMeshes.get()})
        if (out.usable && tree->MayHold(layerMask)) tree->ForEachOverlapping(lo, hi, gather);
    if (out.usable && queriesHitTriggers && staticTriggers->MayHold(layerMask))
        staticTriggers->ForEachOverlapping(lo, hi, gather);
}

bool PhysicsWorld::Raycast(const RayTargets& targets, const glm::vec3& origin, const glm::vec3& direction,
                           float maxDistance, std::uint32_t layerMask, RaycastHit& out,
                           const WorldBody* passThrough, RayHint* hint) const {
    if (!targets.usable) return Raycast(origin, direction, maxDistance, layerMask, out, passThrough, hint);
    if (targets.NothingInReach()) return false;
    RayState q;
    if (!q.Begin(origin, direction, maxDistance, layerMask, queriesHitTriggers, passThrough, hint)) return false;
    // No meshes: a box's, sphere's or capsule's hit distance does not depend on how far the ray
    // still looks, so the walk's nearest hit is the nearest of all, tested with the whole
    // reach, whatever the order. Only where two hits come so close that rounding in the walk's
    // shortened reach could tell them apart (or they tie, and the walk's order picks one) does
    // the walk answer. As in the walks, only colliders whose bounds meet the ray's are tested.
    const RaySegment ray(q.origin, q.dir, q.maxDistance);
    btScalar second = BT_LARGE_FLOAT;  // the next nearest hit's distance
    for (int i = 0; i < targets.count; ++i) {
        if (BoxesApart(ToBt(targets.low[i]), ToBt(targets.high[i]), ray.low, ray.high)) continue;
        ShapeRayResult r;
        if (!HitOf(q, *targets.colliders[i], q.maxDistance, r)) continue;
        if (!q.best || r.distance < q.hit.distance) {
            if (q.best) second = q.hit.distance;
            q.best = targets.colliders[i];
            q.hit = r;
        } else {
            second = std::min(second, r.distance);
        }
    }
    if (q.best && second - q.hit.distance <= kTargetsTieDistance)
        return Raycast(origin, direction, maxDistance, layerMask, out, passThrough, hint);
    if (!q.best) return false;
    Fill(q.best, q.hit, q.origin, q.dir, out);
    return true;
}

bool PhysicsWorld::RaycastGround(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                 RaycastHit& out, RayHint* hint) const {
    RayState q;
    if (!q.Begin(origin, direction, maxDistance, ~0u, false, nullptr, hint)) return false;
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

const RayRibbon* PhysicsWorld::AddRibbon(const RibbonSettings& settings) {
    std::vector<RayRibbon::Mesh> meshes;
    for (const RibbonSettings::Mesh& m : settings.meshes) {
        WorldCollider* c = m.collider;
        // Only a static mesh given in world coordinates: the ribbon's windows are world regions.
        const bool fits = c && c->shape == ColliderShape::Mesh && !c->body && c->grid && !c->ribbon &&
                          IsWorldPose(ShapeTransform(*c)) &&
                          (meshes.empty() || (c->grid->Axis(0) == meshes[0].grid->Axis(0) &&
                                              c->grid->Axis(1) == meshes[0].grid->Axis(1)));
        if (!fits) {
            log.Info("physics: a collider given for a ribbon is not a static world-space mesh like the others; its "
                     "rays walk its own grid");
            continue;
        }
        meshes.push_back({c, c->grid.get(), &m.stretchOfTriangle});
    }
    auto& ribbon = ribbons.emplace_back(std::make_unique<RayRibbon>(meshes, settings.stretchCount));
    for (int i = 0; i < static_cast<int>(meshes.size()); ++i) {
        meshes[i].collider->ribbon = ribbon.get();
        meshes[i].collider->ribbonMesh = i;
    }
    return ribbon.get();
}

void PhysicsWorld::RemoveRibbon(const RayRibbon* ribbon) {
    auto it = std::find_if(ribbons.begin(), ribbons.end(), [ribbon](const auto& r) { return r.get() == ribbon; });
    if (it == ribbons.end()) return;
    for (WorldCollider* c : (*it)->Colliders())
        if (c && c->ribbon == ribbon) {
            c->ribbon = nullptr;
            c->ribbonMesh = -1;
        }
    ribbons.erase(it);
}

}  // namespace racer
