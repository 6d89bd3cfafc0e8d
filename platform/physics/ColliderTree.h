#pragma once
// A bounding-volume tree of colliders that the world's ray casts and trigger tests walk instead
// of Bullet's broadphase: one leaf per collider, holding a box that contains the collider where
// a ray or an overlap test would find it. Internal to the physics layer.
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
// Static trees of many leaves also keep a grid of them (see the private notes) that short rays
// and small boxes use instead of the walk: the same leaves are visited, each once.
//
// During set-up a static tree may take its leaves from a feed (SetupFeed.h): InsertSoon hands a
// leaf to a worker thread and the collider gets it when the tree settles, which every other
// operation on the tree does first. The tree is the same as if each leaf had been inserted at once.
//
// Allocation: inserting grows the tree and reserves room for the copy (set-up); moving,
// removing, copying and walking allocate nothing. The grid is made again with the copy, after
// the static colliders changed; it allocates only when it needs more room than any grid of the
// tree before it.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/BoxLanes.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/SetupFeed.h"

namespace racer {

class WorldCollider;

/// Bit k set: box k of the four [lo[.][k], hi[.][k]] overlaps the box [low, high].
inline unsigned BoxMask(const Lanes (&lo)[3], const Lanes (&hi)[3], const btVector3& low, const btVector3& high) {
    // Four boxes at once: each compare gives all-ones lanes where it holds.
    const LaneMask m = (lo[0] <= high.x()) & (hi[0] >= low.x()) & (lo[1] <= high.y()) & (hi[1] >= low.y()) &
                       (lo[2] <= high.z()) & (hi[2] >= low.z());
    return LaneBits(m);
}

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
    btVector3 inverse;    // per-axis 1 / dir, huge where dir is zero; set only when clip
    bool clip;            // clip node boxes against the segment (long rays)

private:
    void Bound();
};

class ColliderTree {
public:
    /// Rebuilds split top-down until this many leaves, then merge bottom-up (Bullet's default of
    /// 128 costs some 20 million instructions for a circuit's 400 barriers; the walks it makes
    /// are no faster).
    static constexpr int kBottomUpBelow = 16;

    /// Trees of many leaves that rarely change (static colliders) also keep a grid of their
    /// leaves (below) once they hold at least this many.
    static constexpr int kGridLeaves = 64;

    /// Leaves that InsertSoon inserts at once before it starts a feed: a small tree is not worth
    /// a thread.
    static constexpr int kFeedAfter = 64;

    /// `gridded`: keep the grid for short queries (trees whose leaves move every step should not).
    explicit ColliderTree(bool gridded = false) : withGrid(gridded) {}
    /// Waits for a feed still running; its leaves are dropped with the tree.
    ~ColliderTree();
    ColliderTree(const ColliderTree&) = delete;
    ColliderTree& operator=(const ColliderTree&) = delete;

    /// Adds a leaf for `collider` with the box [min, max]; the tree owns the leaf.
    btDbvtNode* Insert(WorldCollider* collider, const btVector3& min, const btVector3& max);
    /// Set-up of a static tree: adds a leaf for `collider` with the box [min, max], at once
    /// or on the tree's feed thread; either way `collider->leaf` is set by the time the tree has
    /// settled, and until then `collider->leafComing` is true. `crew`: where a feed may run
    /// (null: none is started); it must outlive the tree.
    void InsertSoon(WorldCollider* collider, const btVector3& min, const btVector3& max, SetupCrew* crew);
    /// Waits for the feed's leaves and gives each collider its own; costs nothing without a
    /// feed. Every other operation on the tree calls it first.
    void Settle() const;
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

    bool Empty() const {
        if (feed) Settle();
        return tree.empty();
    }
    /// Whether any leaf is on a layer of `mask` (bit n: layer n): a ray that skips all of the
    /// tree's layers need not walk it.
    bool MayHold(std::uint32_t mask) const {
        if (feed) Settle();
        if (stale) Flatten();
        return (layers & mask) != 0;
    }
    /// A leaf's collider changed its layer.
    void LayersChanged() {
        if (feed) Settle();
        stale = true;
    }
    int LeafCount() const {
        if (feed) Settle();
        return tree.m_leaves;
    }

    /// Calls visit(WorldCollider*) for each leaf the ray may touch; visit returns the reach
    /// the ray still needs (m) and the walk shortens `ray` to it. Inlined into the casts (some
    /// ten walks per car a step): a call's register saves were 1% of a race's instructions.
    template <typename Visit>
    [[gnu::always_inline]] inline void Walk(RaySegment& ray, Visit&& visit) const;
    /// Calls visit(WorldCollider*) for each leaf whose box overlaps [low, high]; `visit` must
    /// not change this tree.
    template <typename Visit>
    void ForEachOverlapping(const btVector3& low, const btVector3& high, Visit&& visit) const;

private:
    // Cache-line aligned: 112 bytes would otherwise straddle three lines half of the time.
    struct alignas(64) WideNode {
        Lanes lo[3];  // per axis, per child: box minimum; an empty slot never overlaps
        Lanes hi[3];
        int child[4];    // >= 0: a WideNode index; < 0: ~index into leafColliders
    };
    btDbvtNode* InsertNow(WorldCollider* collider, const btVector3& min, const btVector3& max);
    struct FedLeaf {
        WorldCollider* collider;
        btVector3 min, max;          // the leaf's box
        btDbvtNode* leaf = nullptr;  // set by the feed's worker
    };
    void Flatten() const;
    void BuildGrid() const;
    /// Cell coordinate along grid axis k of a world position (may lie outside 0..count-1).
    int GridCell(btScalar value, int k) const;
    /// The cell range [i0, i1] x [j0, j1] of a box, clamped to the grid; false if the box covers
    /// more than kGridSpan cells each way (a long query walks the tree instead) or no grid.
    bool GridRange(const btVector3& low, const btVector3& high, int (&range)[4]) const;
    /// Every leaf listed in the grid cells of `range` (and every wide leaf) whose box meets
    /// low..high, once each.
    template <typename OnLeaf>
    void ForEachGridLeaf(const int (&range)[4], const btVector3& low, const btVector3& high, OnLeaf&& onLeaf) const;
    /// A new mark for the leaves one query meets (after four billion queries the marks restart).
    unsigned NextStamp() const {
        if (++stamp == 0) {
            std::fill(leafStamp.begin(), leafStamp.end(), 0u);
            stamp = 1;
        }
        return stamp;
    }

    // The grid: the two widest world axes of the leaves' bounds cut into square cells, each
    // listing the leaves whose boxes overlap it. A short ray or a small box looks at the few
    // cells under its bounds instead of walking the tree from the root. Leaves wider than
    // kGridSpan cells are listed apart and looked at by every query. Made with the walks' copy.
    static constexpr int kGridSpan = 3;
    struct GridEntry {
        btVector3 low, high;  // the leaf's box
        int leaf;             // index into leafColliders
    };
    const bool withGrid;
    mutable bool gridBuilt = false;
    mutable int gridAxis[2] = {0, 2};
    mutable btScalar gridOrigin[2] = {0, 0};
    mutable btScalar gridInverseCell = 1;
    mutable int gridCount[2] = {0, 0};
    mutable std::vector<int> gridStart;           // per cell (row-major, i along gridAxis[0]); one more at the end
    // Per cell: no leaf is listed there and no wide leaf's box reaches over it, so a query
    // whose cells are all clear meets nothing (most of a circuit's ground, away from barriers).
    mutable std::vector<unsigned char> gridClear;
    mutable std::vector<GridEntry> gridEntries;   // cell after cell, then the wide leaves
    mutable int gridWide = 0;                     // index of the first wide leaf in gridEntries
    mutable std::vector<unsigned> leafStamp;      // per leaf: the query that last met it
    mutable std::vector<GridEntry> gridPlaced;    // scratch for building, kept with its room
    mutable std::vector<int> gridFill;
    mutable unsigned stamp = 0;

    // Set-up only: the worker that inserts leaves handed over by InsertSoon; the tree below is
    // the worker's until Settle has waited for it. Mutable because queries settle the tree first.
    mutable std::unique_ptr<SetupFeed<FedLeaf>> feed;
    btDbvt tree;
    int insertedSinceRebuild = 0;
    // The walks' copy, made again when stale; mutable because walks are queries.
    mutable std::vector<WideNode> wide;
    mutable std::vector<WorldCollider*> leafColliders;
    mutable std::vector<std::pair<const btDbvtNode*, int>> pending;  // for copying
    mutable std::vector<int> stack;  // for walking: at most three nodes per level plus one
    mutable bool stale = true;
    mutable std::uint32_t layers = 0;  // union of the leaves' layer bits, made with the copy
};

// Inline: a walk shortens the segment at every leaf it visits, and a sensor or suspension ray
// is made many hundred times a step.
inline RaySegment::RaySegment(const btVector3& o, const btVector3& d, btScalar r)
    : origin(o), dir(d), reach(r), clip(r > kShortRay) {
    // Only long rays clip node boxes against the segment (three divisions short rays skip).
    if (clip)
        for (int i = 0; i < 3; ++i) inverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
    Bound();
}

inline void RaySegment::Bound() {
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

inline void RaySegment::Shorten(btScalar value) {
    if (!(value < reach)) return;
    reach = value;
    Bound();
}

inline unsigned RaySegment::Touches(const Lanes (&lo)[3], const Lanes (&hi)[3]) const {
    const unsigned mask = BoxMask(lo, hi, low, high);
    return clip && mask ? Clip(mask, lo, hi) : mask;
}

inline int ColliderTree::GridCell(btScalar value, int k) const {
    const btScalar c = (value - gridOrigin[k]) * gridInverseCell;
    if (!(c > btScalar(-1))) return -1;
    if (!(c < btScalar(gridCount[k]))) return gridCount[k];
    return static_cast<int>(c);
}

inline bool ColliderTree::GridRange(const btVector3& low, const btVector3& high, int (&range)[4]) const {
    if (!gridBuilt) return false;
    for (int k = 0; k < 2; ++k) {
        const int a = GridCell(low[gridAxis[k]], k), b = GridCell(high[gridAxis[k]], k);
        if (b - a >= kGridSpan) return false;
        range[2 * k] = std::max(a, 0);
        range[2 * k + 1] = std::min(b, gridCount[k] - 1);
    }
    return true;
}

template <typename OnLeaf>
void ColliderTree::ForEachGridLeaf(const int (&range)[4], const btVector3& low, const btVector3& high,
                                   OnLeaf&& onLeaf) const {
    // Each leaf once per query (a leaf is listed in every cell it overlaps). `low` and `high`
    // are read at each entry, so a caller may shrink them from inside onLeaf.
    bool clear = true;
    for (int j = range[2]; j <= range[3] && clear; ++j)
        for (int i = range[0]; i <= range[1]; ++i) clear &= gridClear[j * gridCount[0] + i] != 0;
    if (clear) return;
    const unsigned query = NextStamp();
    auto meet = [&](const GridEntry& e) {
        if (BoxesApart(e.low, e.high, low, high)) return;
        if (leafStamp[e.leaf] == query) return;
        leafStamp[e.leaf] = query;
        onLeaf(leafColliders[e.leaf]);
    };
    for (int j = range[2]; j <= range[3]; ++j)
        for (int i = range[0]; i <= range[1]; ++i) {
            const int c = j * gridCount[0] + i;
            for (int e = gridStart[c]; e < gridStart[c + 1]; ++e) meet(gridEntries[e]);
        }
    for (int e = gridWide; e < static_cast<int>(gridEntries.size()); ++e) meet(gridEntries[e]);
}

template <typename Visit>
void ColliderTree::Walk(RaySegment& ray, Visit&& visit) const {
    if (feed) Settle();
    if (stale) Flatten();
    if (wide.empty()) return;
    int range[4];
    if (!ray.clip && GridRange(ray.low, ray.high, range)) {
        // The ray's bounds shrink as it finds hits: the grid walk reads them as they are.
        ForEachGridLeaf(range, ray.low, ray.high, [&](WorldCollider* c) { ray.Shorten(visit(c)); });
        return;
    }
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
                const btScalar before = ray.reach;
                ray.Shorten(visit(leafColliders[~c]));
                // A hit: the node's other boxes may now lie beyond it (the ground under a road).
                if (ray.reach < before && mask) mask &= ray.Touches(node.lo, node.hi);
            } else {
                *top++ = c;
            }
        }
    }
}

template <typename Visit>
void ColliderTree::ForEachOverlapping(const btVector3& low, const btVector3& high, Visit&& visit) const {
    if (feed) Settle();
    if (stale) Flatten();
    if (wide.empty()) return;
    int range[4];
    if (GridRange(low, high, range)) {
        ForEachGridLeaf(range, low, high, visit);
        return;
    }
    int* top = stack.data();
    *top++ = 0;
    while (top != stack.data()) {
        const WideNode& node = wide[*--top];
        unsigned mask = BoxMask(node.lo, node.hi, low, high);
        while (mask) {
            const int k = std::countr_zero(mask);
            mask &= mask - 1;
            const int c = node.child[k];
            if (c < 0) visit(leafColliders[~c]);
            else *top++ = c;
        }
    }
}

}  // namespace racer
