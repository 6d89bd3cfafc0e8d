#pragma once
// A bounding-volume tree of colliders that the world's ray casts walk instead of Bullet's
// broadphase: one leaf per collider, holding a box that contains the collider where a ray
// would test it. Internal to the physics layer.
//
// The tree itself is a btDbvt (cheap to insert into, remove from and move leaves in). Rays walk
// a copy of it with four children per node, their boxes side by side, made again by the first
// walk after the tree changed (an O(nodes) pass). A short ray through a few hundred leaves
// looks at some thirty nodes of a binary tree, each a chain of compares and a hard-to-predict
// branch; the four-wide copy has half the levels and tests a node's four boxes with six vector
// compares (measured: about a quarter less time per sensor ray on the benchmark's circuit).
//
// Walking a ray visits every leaf whose box the ray's segment may touch: the visitor returns how
// far the ray still needs to look (the nearest hit so far), and the walk stops looking past it.
// Short rays (the opponents' 3 m sensors, the suspension) test nodes by box overlap with the
// segment's bounds only; long ones also clip each node's box against the segment so that a
// diagonal ray does not visit everything in its bounds.
//
// Allocation: inserting grows the tree and reserves room for the copy (set-up); moving,
// removing, copying and walking allocate nothing.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "platform/physics/BulletMath.h"

namespace racer {

class PhysicsCollider;

/// Four floats (or lane masks) that the compiler keeps in one vector register (GCC and Clang
/// vector extensions: SSE on x86, NEON on ARM).
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

/// A ray segment being walked through the trees; its reach shrinks as nearer hits are found.
struct RaySegment {
    static constexpr btScalar kShortRay = 8;    ///< m: up to this reach, nodes are tested by box overlap only
    static constexpr btScalar kPad = 1.0e-3f;   ///< m of slack in every node test

    /// `dir` is unit length, `reach` > 0 (m).
    RaySegment(const btVector3& origin, const btVector3& dir, btScalar reach);
    /// Looks no further than `value` (m); ignored when not nearer than the present reach.
    void Shorten(btScalar value);
    /// Bit k set: the segment may touch box k of the four [lo[.][k], hi[.][k]].
    unsigned Touches(const Lanes (&lo)[3], const Lanes (&hi)[3]) const;
    /// Clears the bits of `mask` whose boxes the segment itself misses (long rays).
    unsigned Clip(unsigned mask, const Lanes (&lo)[3], const Lanes (&hi)[3]) const;

    btVector3 origin;
    btVector3 dir;
    btScalar reach;
    btVector3 low, high;  // bounds of the segment from origin to origin + dir * reach, padded
    btVector3 inverse;    // per-axis 1 / dir, huge where dir is zero
    bool clip;            // clip node boxes against the segment (long rays)

private:
    void Bound();
};

class ColliderTree {
public:
    ColliderTree() = default;
    ColliderTree(const ColliderTree&) = delete;
    ColliderTree& operator=(const ColliderTree&) = delete;

    /// Adds a leaf for `collider` with the box [min, max]; the tree owns the leaf.
    btDbvtNode* Insert(PhysicsCollider* collider, const btVector3& min, const btVector3& max);
    void Remove(btDbvtNode* leaf);
    /// Gives a leaf the exact box [min, max] (static colliders that were moved).
    void Place(btDbvtNode* leaf, const btVector3& min, const btVector3& max);
    /// Keeps a moving collider's box [min, max] inside its leaf; when it has left the leaf, the
    /// leaf is grown by `margin` (m) and stretched along `displacement` (m, the expected motion
    /// until the next refresh) so that the next few refreshes cost only a containment check.
    void Follow(btDbvtNode* leaf, const btVector3& min, const btVector3& max, const btVector3& displacement,
                btScalar margin);
    /// Rebuilds the tree top-down when leaves inserted since the last rebuild make up a good
    /// share of it (one by one they build a poor tree for short rays); returns true if it did.
    bool RebuildIfWorn();
    /// A rotation towards balance (for the tree of moving colliders, once a step).
    void Tidy();

    bool Empty() const { return tree.empty(); }
    int LeafCount() const { return tree.m_leaves; }

    /// Calls visit(PhysicsCollider*) for each leaf the ray may touch; visit returns the reach
    /// the ray still needs (m) and the walk shortens `ray` to it.
    template <typename Visit>
    void Walk(RaySegment& ray, Visit&& visit) const;

private:
    // Cache-line aligned: 112 bytes would otherwise straddle three lines half of the time.
    struct alignas(64) WideNode {
        Lanes lo[3];  // per axis, per child: box minimum; an empty slot never overlaps
        Lanes hi[3];
        int child[4];    // >= 0: a WideNode index; < 0: ~index into leafColliders
    };
    void Flatten() const;

    btDbvt tree;
    int insertedSinceRebuild = 0;
    // The walks' copy, made again when stale; mutable because walks are queries.
    mutable std::vector<WideNode> wide;
    mutable std::vector<PhysicsCollider*> leafColliders;
    mutable std::vector<std::pair<const btDbvtNode*, int>> pending;  // for copying
    mutable std::vector<int> stack;  // for walking: at most three nodes per level plus one
    mutable bool stale = true;
};

inline unsigned RaySegment::Touches(const Lanes (&lo)[3], const Lanes (&hi)[3]) const {
    // Four boxes at once: each compare gives all-ones lanes where it holds.
    const LaneMask m = (lo[0] <= high.x()) & (hi[0] >= low.x()) & (lo[1] <= high.y()) & (hi[1] >= low.y()) &
                       (lo[2] <= high.z()) & (hi[2] >= low.z());
    unsigned mask = (unsigned(m[0]) & 1u) | (unsigned(m[1]) & 2u) | (unsigned(m[2]) & 4u) | (unsigned(m[3]) & 8u);
    return clip && mask ? Clip(mask, lo, hi) : mask;
}

template <typename Visit>
void ColliderTree::Walk(RaySegment& ray, Visit&& visit) const {
    if (stale) Flatten();
    if (wide.empty()) return;
    int* top = stack.data();
    *top++ = 0;
    while (top != stack.data()) {
        const WideNode& node = wide[*--top];
        unsigned mask = ray.Touches(node.lo, node.hi);
        while (mask) {
            const int k = std::countr_zero(mask);
            mask &= mask - 1;
            const int c = node.child[k];
            if (c < 0) {
                ray.Shorten(visit(leafColliders[~c]));
            } else {
                *top++ = c;
            }
        }
    }
}

}  // namespace racer
