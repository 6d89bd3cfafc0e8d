// PhysicsWorld: trigger pairs, tested by the world itself on the poses at the start of a step.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

#include "platform/physics/BulletMath.h"
#include "platform/physics/ColliderTree.h"
#include "platform/physics/ShapeOverlap.h"

namespace racer {

using bt::ToBt;

OverlapShape PhysicsWorld::ShapeOf(const WorldCollider& c) const {
    const btTransform t = ShapeTransform(c);
    switch (c.shape) {
        case ColliderShape::Box: return OverlapShape::Box(t, ToBt(c.halfExtents));
        case ColliderShape::Sphere: return OverlapShape::Sphere(t.getOrigin(), c.radius);
        case ColliderShape::Capsule: return OverlapShape::Capsule(t, c.radius, c.halfSegment, c.direction);
        case ColliderShape::Mesh: break;
    }
    return OverlapShape::Mesh(t, *c.grid);
}

void PhysicsWorld::FindTriggerPairs() {
    found.clear();
    const btVector3 slop(kContactSlop, kContactSlop, kContactSlop);
    for (auto& owned : bodies) {
        WorldBody& b = *owned;
        for (WorldCollider* c : b.colliders) {
            if (!c->enabled || !c->usable) continue;
            // A solid on a body is part of the body's shape, so only while the body is simulated.
            if (!c->trigger && !(b.simulated && c->childIndex >= 0)) continue;
            const OverlapShape self = ShapeOf(*c);
            const btVector3 low = self.low - slop, high = self.high + slop;
            auto test = [this, c, &self](WorldCollider* o) {
                if (o->body == c->body || !o->enabled || !o->usable) return;
                Pair p;
                p.a = c->id < o->id ? c : o;
                p.b = c->id < o->id ? o : c;
                p.key = PairKey(p.a->id, p.b->id);
                p.trigger = true;
                p.witness = -1;
                if (o->shape == ColliderShape::Mesh) {
                    // Last step's triangle first (the pairs of last step are sorted by key).
                    auto last = std::lower_bound(touching.begin(), touching.end(), p.key,
                                                 [](const Pair& x, std::uint64_t key) { return x.key < key; });
                    if (last != touching.end() && last->key == p.key) p.witness = last->witness;
                }
                if (!ShapesOverlap(self, ShapeOf(*o), kContactSlop, &p.witness)) return;
                p.point = p.normal = p.relativeVelocity = glm::vec3(0.0f);
                found.push_back(p);
            };
            // Every collider on a body meets the static trigger volumes; a trigger on a body also
            // meets static solids and the other bodies' colliders (two triggers on two bodies
            // find each other twice; UpdateContacts keeps one).
            staticTriggers->ForEachOverlapping(low, high, test);
            if (!c->trigger) continue;
            staticSolids->ForEachOverlapping(low, high, test);
            staticMeshes->ForEachOverlapping(low, high, test);
            moving->ForEachOverlapping(low, high, test);
        }
    }
}

}  // namespace racer
