// PhysicsWorld: solid pairs from Bullet's manifolds, merged with the trigger pairs into begin,
// persist and end events.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/physics/BulletMath.h"
#include "platform/physics/DynamicsWorld.h"

namespace racer {

using bt::ToGlm;

// The object's user index tells whether its user pointer is a collider itself or a body owning
// several. For a body the contact's child index picks the collider; when that index is out of
// range, a lone child is still certain, and otherwise null makes UpdateContacts skip the manifold.
WorldCollider* PhysicsWorld::ResolveCollider(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == bt::kColliderObject) return static_cast<WorldCollider*>(o->getUserPointer());
    const auto* b = static_cast<const WorldBody*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->childColliders.size())) return b->childColliders[childIndex];
    if (b->childColliders.size() == 1) return b->childColliders[0];
    return nullptr;
}

// Appends to the trigger pairs FindTriggerPairs left in found, so that must have run earlier in
// the same step, and the simulation in between.
void PhysicsWorld::UpdateContacts() {
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        // One point stands for the whole manifold: the one with the least distance, which is the
        // deepest when they overlap.
        int best = 0;
        for (int k = 1; k < n; ++k)
            if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
        const btManifoldPoint& pt = m->getContactPoint(best);
        if (pt.getDistance() > kContactSlop) continue;
        WorldCollider* c0 = ResolveCollider(m->getBody0(), pt.m_index0);
        WorldCollider* c1 = ResolveCollider(m->getBody1(), pt.m_index1);
        if (!c0 || !c1 || c0 == c1 || !c0->enabled || !c1->enabled) continue;
        Pair p;
        // The lower id is always a, so a pair has the same key whichever way round Bullet holds
        // it. With ids 9 and 4, a is collider 4 and the normal is turned.
        const bool swap = c1->id < c0->id;
        p.a = swap ? c1 : c0;
        p.b = swap ? c0 : c1;
        p.key = PairKey(p.a->id, p.b->id);
        p.trigger = c0->trigger || c1->trigger;
        p.witness = -1;
        p.point = p.normal = p.relativeVelocity = glm::vec3(0.0f);
        if (!p.trigger) {
            const btVector3 at = pt.getPositionWorldOnB();
            // Bullet's normal points from body1 towards body0; ours from b towards a.
            const btVector3 nB = pt.m_normalWorldOnB;
            p.point = ToGlm(at);
            p.normal = ToGlm(swap ? -nB : nB);
            const glm::vec3 va = p.a->body ? p.a->body->PointVelocity(p.point) : glm::vec3(0.0f);
            const glm::vec3 vb = p.b->body ? p.b->body->PointVelocity(p.point) : glm::vec3(0.0f);
            p.relativeVelocity = vb - va;
        }
        found.push_back(p);
    }
    // The merge below and next step's binary search in FindTriggerPairs both need the keys sorted,
    // and the merge needs each key once.
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    found.erase(std::unique(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                found.end());

    // Merge last step's pairs with this step's: both = persist, new = begin, gone = end.
    events.clear();
    // With keys 3, 5 in touching and 5, 8 in found, this emits End 3, Persist 5, Begin 8.
    std::size_t i = 0, j = 0;
    auto emit = [this](ContactPhase phase, const Pair& p) {
        WorldContact e;
        e.phase = phase;
        e.trigger = p.trigger;
        e.a = p.a;
        e.b = p.b;
        // An ended pair comes from last step's list, so its point, normal and velocity are left at
        // their defaults.
        if (phase != ContactPhase::End) {
            e.point = p.point;
            e.normal = p.normal;
            e.relativeVelocity = p.relativeVelocity;
        }
        events.push_back(e);
    };
    while (i < touching.size() || j < found.size()) {
        if (j == found.size() || (i < touching.size() && touching[i].key < found[j].key)) {
            emit(ContactPhase::End, touching[i++]);
        } else if (i == touching.size() || found[j].key < touching[i].key) {
            emit(ContactPhase::Begin, found[j++]);
        } else {
            emit(ContactPhase::Persist, found[j]);
            ++i;
            ++j;
        }
    }
    // This step's pairs become the ones to compare with next step, trigger witnesses included.
    touching.swap(found);
}

}  // namespace racer
