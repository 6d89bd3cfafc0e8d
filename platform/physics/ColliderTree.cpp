#include "platform/physics/ColliderTree.h"

#include <cassert>

namespace racer {

RaySegment::RaySegment(const btVector3& o, const btVector3& d, btScalar r)
    : origin(o), dir(d), reach(r), clip(r > kShortRay) {
    for (int i = 0; i < 3; ++i) inverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
    Bound();
}

void RaySegment::Bound() {
    // Padded so that rounding in the end point never drops a shape the exact test would hit.
    const btVector3 end = origin + dir * reach;
    const btVector3 pad(kPad, kPad, kPad);
    low = origin;
    low.setMin(end);
    low -= pad;
    high = origin;
    high.setMax(end);
    high += pad;
}

void RaySegment::Shorten(btScalar value) {
    if (!(value < reach)) return;
    reach = value;
    Bound();
}

unsigned RaySegment::Clip(unsigned mask, const Lanes (&lo)[3], const Lanes (&hi)[3]) const {
    for (int k = 0; k < 4; ++k) {
        if (!(mask & (1u << k))) continue;
        // Slab test: the segment [0, reach] against the three pairs of planes of the padded box.
        btScalar enter = 0, leave = reach + kPad;
        for (int i = 0; i < 3; ++i) {
            btScalar t0 = (lo[i][k] - kPad - origin[i]) * inverse[i];
            btScalar t1 = (hi[i][k] + kPad - origin[i]) * inverse[i];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (enter > leave) mask &= ~(1u << k);
    }
    return mask;
}

btDbvtNode* ColliderTree::Insert(PhysicsCollider* collider, const btVector3& min, const btVector3& max) {
    btDbvtNode* leaf = tree.insert(btDbvtVolume::FromMM(min, max), collider);
    ++insertedSinceRebuild;
    stale = true;
    // Room for the copy (fewer wide nodes than leaves, plus one) and for the walk's and the
    // copy's stacks, so that neither copying nor walking allocates.
    const auto leaves = static_cast<std::size_t>(tree.m_leaves);
    if (wide.capacity() < leaves + 1) {
        wide.reserve(2 * leaves + 1);
        leafColliders.reserve(2 * leaves);
        pending.reserve(2 * leaves + 1);
        stack.reserve(6 * leaves + 4);
    }
    return leaf;
}

void ColliderTree::Remove(btDbvtNode* leaf) {
    assert(leaf && "ColliderTree::Remove: no leaf");
    tree.remove(leaf);
    stale = true;
}

void ColliderTree::Place(btDbvtNode* leaf, const btVector3& min, const btVector3& max) {
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    tree.update(leaf, box);
    stale = true;
}

void ColliderTree::Follow(btDbvtNode* leaf, const btVector3& min, const btVector3& max, const btVector3& displacement,
                          btScalar margin) {
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    // Returns false at once, changing nothing, while the box stays inside the leaf.
    if (tree.update(leaf, box, displacement, margin)) stale = true;
}

bool ColliderTree::RebuildIfWorn() {
    // Below a handful of insertions a tree is not worth rebuilding (nor the rebuild's allocation).
    if (insertedSinceRebuild < 8 || 4 * insertedSinceRebuild < tree.m_leaves) return false;
    tree.optimizeTopDown();
    insertedSinceRebuild = 0;
    stale = true;
    return true;
}

void ColliderTree::Tidy() {
    if (tree.m_leaves < 3) return;
    tree.optimizeIncremental(1);
    stale = true;
}

namespace {

btScalar Size(const btDbvtVolume& v) {
    const btVector3 e = v.Maxs() - v.Mins();
    return e.x() + e.y() + e.z();
}

}  // namespace

void ColliderTree::Flatten() const {
    wide.clear();
    leafColliders.clear();
    pending.clear();
    stale = false;
    if (!tree.m_root) return;
    wide.emplace_back();
    pending.emplace_back(tree.m_root, 0);
    while (!pending.empty()) {
        const auto [node, index] = pending.back();
        pending.pop_back();
        // Up to four entries: the node's children, the biggest inner ones opened in turn.
        const btDbvtNode* entries[4] = {node, nullptr, nullptr, nullptr};
        int count = 1;
        while (count < 4) {
            int open = -1;
            for (int k = 0; k < count; ++k)
                if (entries[k]->isinternal() && (open < 0 || Size(entries[k]->volume) > Size(entries[open]->volume)))
                    open = k;
            if (open < 0) break;
            const btDbvtNode* inner = entries[open];
            entries[open] = inner->childs[0];
            entries[count++] = inner->childs[1];
        }
        for (int k = 0; k < 4; ++k) {
            WideNode& w = wide[index];
            if (k >= count) {
                for (int axis = 0; axis < 3; ++axis) {
                    w.lo[axis][k] = BT_LARGE_FLOAT;
                    w.hi[axis][k] = -BT_LARGE_FLOAT;
                }
                w.child[k] = 0;
                continue;
            }
            const btDbvtNode* e = entries[k];
            for (int axis = 0; axis < 3; ++axis) {
                w.lo[axis][k] = e->volume.Mins()[axis];
                w.hi[axis][k] = e->volume.Maxs()[axis];
            }
            if (e->isleaf()) {
                w.child[k] = ~static_cast<int>(leafColliders.size());
                leafColliders.push_back(static_cast<PhysicsCollider*>(e->data));
            } else {
                w.child[k] = static_cast<int>(wide.size());
                pending.emplace_back(e, w.child[k]);
                wide.emplace_back();  // `w` is not used after this
            }
        }
    }
    // A walk pushes at most three more nodes than it pops at each level.
    stack.resize(3 * wide.size() + 4);
}

}  // namespace racer
