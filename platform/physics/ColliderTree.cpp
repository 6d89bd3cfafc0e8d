#include "platform/physics/ColliderTree.h"

#include <cassert>
#include <cmath>

#include "platform/physics/WorldCollider.h"

namespace racer {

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

ColliderTree::~ColliderTree() = default;  // the feed's destructor waits for its worker

btDbvtNode* ColliderTree::Insert(WorldCollider* collider, const btVector3& min, const btVector3& max) {
    if (feed) Settle();
    return InsertNow(collider, min, max);
}

void ColliderTree::InsertSoon(WorldCollider* collider, const btVector3& min, const btVector3& max, SetupCrew* crew) {
    if (!feed && crew && tree.m_leaves >= kFeedAfter) {
        feed = std::make_unique<SetupFeed<FedLeaf>>(
            *crew, [this](FedLeaf& item) { item.leaf = InsertNow(item.collider, item.min, item.max); });
        if (!feed->Started()) feed.reset();
    }
    if (!feed) {
        collider->leaf = InsertNow(collider, min, max);
        return;
    }
    collider->leafComing = true;
    feed->Push({collider, min, max});
}

void ColliderTree::Settle() const {
    if (!feed) return;
    std::unique_ptr<SetupFeed<FedLeaf>> finishing = std::move(feed);
    for (const FedLeaf& item : finishing->Finish()) {
        item.collider->leaf = item.leaf;
        item.collider->leafComing = false;
    }
}

btDbvtNode* ColliderTree::InsertNow(WorldCollider* collider, const btVector3& min, const btVector3& max) {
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
    if (feed) Settle();
    assert(leaf && "ColliderTree::Remove: no leaf");
    tree.remove(leaf);
    stale = true;
}

void ColliderTree::Place(btDbvtNode* leaf, const btVector3& min, const btVector3& max) {
    if (feed) Settle();
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    tree.update(leaf, box);
    stale = true;
}

void ColliderTree::Follow(btDbvtNode* leaf, const btVector3& min, const btVector3& max, const btVector3& displacement,
                          btScalar margin) {
    if (feed) Settle();
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    // Returns false at once, changing nothing, while the box stays inside the leaf.
    if (tree.update(leaf, box, displacement, margin)) stale = true;
}

bool ColliderTree::RebuildIfWorn() {
    if (feed) Settle();
    // Below a handful of insertions a tree is not worth rebuilding (nor the rebuild's allocation).
    if (insertedSinceRebuild < 8 || 4 * insertedSinceRebuild < tree.m_leaves) return false;
    tree.optimizeTopDown(kBottomUpBelow);
    insertedSinceRebuild = 0;
    stale = true;
    return true;
}

void ColliderTree::Tidy() {
    if (feed) Settle();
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
    layers = 0;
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
                leafColliders.push_back(static_cast<WorldCollider*>(e->data));
                layers |= 1u << leafColliders.back()->Layer();
            } else {
                w.child[k] = static_cast<int>(wide.size());
                pending.emplace_back(e, w.child[k]);
                wide.emplace_back();  // `w` is not used after this
            }
        }
    }
    // A walk pushes at most three more nodes than it pops at each level.
    stack.resize(3 * wide.size() + 4);
    BuildGrid();
}

void ColliderTree::BuildGrid() const {
    gridBuilt = false;
    const int leaves = static_cast<int>(leafColliders.size());
    if (!withGrid || leaves < kGridLeaves) return;
    // The leaves' boxes, in leaf order, from the copy's nodes.
    gridEntries.resize(static_cast<std::size_t>(leaves));
    for (const WideNode& w : wide)
        for (int k = 0; k < 4; ++k) {
            if (w.child[k] >= 0 || w.lo[0][k] > w.hi[0][k]) continue;
            GridEntry& e = gridEntries[~w.child[k]];
            e.low = btVector3(w.lo[0][k], w.lo[1][k], w.lo[2][k]);
            e.high = btVector3(w.hi[0][k], w.hi[1][k], w.hi[2][k]);
            e.leaf = ~w.child[k];
        }
    btVector3 low = gridEntries[0].low, high = gridEntries[0].high;
    double sum = 0;
    for (const GridEntry& e : gridEntries) {
        low.setMin(e.low);
        high.setMax(e.high);
    }
    const btVector3 extent = high - low;
    const int thin = extent.minAxis();
    gridAxis[0] = thin == 0 ? 1 : 0;
    gridAxis[1] = thin == 2 ? 1 : 2;
    for (const GridEntry& e : gridEntries)
        sum += std::max(e.high[gridAxis[0]] - e.low[gridAxis[0]], e.high[gridAxis[1]] - e.low[gridAxis[1]]);
    // Cells about a leaf's size (a barrier: a few metres), at most 1 << 16 of them.
    const double span0 = extent[gridAxis[0]], span1 = extent[gridAxis[1]];
    const double size = std::max({sum / leaves, std::sqrt(span0 * span1 / 65536.0), span0 / 1024.0, span1 / 1024.0, 0.01});
    gridInverseCell = static_cast<btScalar>(1.0 / size);
    for (int k = 0; k < 2; ++k) {
        gridOrigin[k] = low[gridAxis[k]];
        gridCount[k] = std::max(1, static_cast<int>(std::ceil(extent[gridAxis[k]] * gridInverseCell)) + 1);
    }
    const std::size_t cells = static_cast<std::size_t>(gridCount[0]) * static_cast<std::size_t>(gridCount[1]);
    // Two passes over the leaves: count each cell's entries, then place them; the wide leaves
    // go after all the cells.
    gridStart.assign(cells + 1, 0);
    auto cellsOf = [this](const GridEntry& e, int (&r)[4]) {
        for (int k = 0; k < 2; ++k) {
            r[2 * k] = std::max(GridCell(e.low[gridAxis[k]], k), 0);
            r[2 * k + 1] = std::min(GridCell(e.high[gridAxis[k]], k), gridCount[k] - 1);
        }
        return r[1] - r[0] < 2 * kGridSpan && r[3] - r[2] < 2 * kGridSpan;
    };
    int wideLeaves = 0;
    for (const GridEntry& e : gridEntries) {
        int r[4];
        if (!cellsOf(e, r)) {
            ++wideLeaves;
            continue;
        }
        for (int j = r[2]; j <= r[3]; ++j)
            for (int i = r[0]; i <= r[1]; ++i) ++gridStart[static_cast<std::size_t>(j) * gridCount[0] + i + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) gridStart[c + 1] += gridStart[c];
    gridWide = gridStart[cells];
    std::vector<GridEntry>& placed = gridPlaced;
    placed.resize(static_cast<std::size_t>(gridWide + wideLeaves));
    std::vector<int>& fill = gridFill;
    fill.assign(gridStart.begin(), gridStart.end() - 1);
    int nextWide = gridWide;
    for (const GridEntry& e : gridEntries) {
        int r[4];
        if (!cellsOf(e, r)) {
            placed[nextWide++] = e;
            continue;
        }
        for (int j = r[2]; j <= r[3]; ++j)
            for (int i = r[0]; i <= r[1]; ++i) placed[fill[static_cast<std::size_t>(j) * gridCount[0] + i]++] = e;
    }
    // Clear cells: none listed, and none under a wide leaf's cells (a query box that meets a
    // leaf's box has cells that meet the leaf's cells: GridCell never decreases).
    gridClear.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) gridClear[c] = gridStart[c + 1] == gridStart[c];
    for (int e = gridWide; e < nextWide; ++e) {
        int r[4];
        cellsOf(placed[e], r);
        for (int j = r[2]; j <= r[3]; ++j)
            for (int i = r[0]; i <= r[1]; ++i) gridClear[static_cast<std::size_t>(j) * gridCount[0] + i] = 0;
    }
    gridEntries.swap(placed);  // the old list's room is kept for the next build
    leafStamp.assign(static_cast<std::size_t>(leaves), 0);
    stamp = 0;
    gridBuilt = true;
}

}  // namespace racer
