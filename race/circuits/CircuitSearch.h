#pragma once
// The spatial questions BuildCircuitLayout asks of its own geometry: does a closed outline
// cross itself or another, how much room does another stretch of road running alongside
// leave a sample, does a box reach a stretch of road other than its own. Trying every pair
// costs the square of the sample count (a 2.5 km circuit has some 800 samples); the search
// here bins segments and points in a grid on the ground plane so each one meets only its
// neighbours, and answers exactly as trying every pair would, to the bit. Each answer is
// built from the pairwise tests below, which are shared with the tests' exhaustive forms.
//
// Set-up code only: a search allocates its grids.
#include <optional>
#include <string>
#include <vector>

#include "race/circuits/CircuitLayout.h"

namespace racer {

/// True if two segments cross on the ground plane (x, z), proper crossings and touching
/// alike; segments whose bounds are apart never do.
bool FlatSegmentsMeet(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

/// Narrows `limit` (run-off left in x, right in y, metres) of sample `a` by what sample `b`
/// leaves if it belongs to another stretch of road running alongside: its road, its own
/// run-off and both barriers (`keep` metres beyond `barrierGap`). `length`: the circuit's.
void NarrowRunOffLimit(const CentreSample& a, const CentreSample& b, float length, float keep, float barrierGap,
                       Vec2& limit);

/// True if sample distance `distance` lies outside the stretch [from - 3, to + 3] metres
/// along a circuit of `length` metres (from and to may run past the length).
bool OnAnotherStretch(float distance, float from, float to, float length);

/// Road point `side` (0 left edge, 1 centre, 2 right edge) of a sample, half a metre above
/// the road: what a brake zone must not reach on another stretch.
Vec3 RoadPoint(const CentreSample& s, int side);

/// Items (segments or points) binned by their bounds on the ground plane in square cells.
/// An item whose closed bounds overlap a query's closed bounds shares at least one cell
/// with it (the cell of a coordinate never decreases as the coordinate grows), so a visit
/// of the query's cells meets every such item; it may meet others too, and an item that
/// spans several cells once per shared cell.
class FlatGrid {
public:
    /// Bounds on the ground plane, metres.
    struct Bounds {
        float minX, minZ, maxX, maxZ;
    };
    /// Bins `items` in cells of about `cellSize` metres (larger where the items spread so
    /// far that the cells would outnumber them several times).
    void Build(const std::vector<Bounds>& items, float cellSize);
    /// Calls `visit(item)` for the items of every cell the query overlaps, until it returns
    /// true; returns whether it did.
    template <class Visit>
    bool VisitNear(const Bounds& query, Visit&& visit) const {
        if (cellStart_.empty()) return false;
        const int x0 = Column(query.minX), x1 = Column(query.maxX);
        const int z0 = Row(query.minZ), z1 = Row(query.maxZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const int cell = z * columns_ + x;
                for (int at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at)
                    if (visit(items_[at])) return true;
            }
        return false;
    }

private:
    int Column(float x) const { return Cell((x - originX_) * inverseCell_, columns_); }
    int Row(float z) const { return Cell((z - originZ_) * inverseCell_, rows_); }
    // Clamped before the conversion, so far-off or non-finite queries land in edge cells.
    static int Cell(float scaled, int count) {
        if (!(scaled >= 0.0f)) return 0;
        if (scaled >= static_cast<float>(count - 1)) return count - 1;
        return static_cast<int>(scaled);
    }

    float originX_ = 0.0f, originZ_ = 0.0f, inverseCell_ = 1.0f;
    int columns_ = 1, rows_ = 1;
    std::vector<int> cellStart_;  ///< items of cell c: items_[cellStart_[c] .. cellStart_[c + 1])
    std::vector<int> items_;
};

/// The builder's searches. The default answers through grids; a test may override them
/// with exhaustive forms to compare every output of the builder.
class CircuitSearch {
public:
    virtual ~CircuitSearch() = default;

    /// The centre line (and widths) of the layout being built are final; the questions
    /// that follow are about it. Drops what the search kept of an earlier layout.
    virtual void BeginLayout(const CircuitLayout& layout);
    /// Smallest i whose segment (i, i + 1) of the closed polyline meets a segment j > i
    /// more than `skip` segments away round the loop; -1 if none.
    virtual int FirstSelfCrossing(const std::vector<Vec3>& loop, int skip);
    /// Smallest i whose segment of closed polyline `first` meets any segment of `second`; -1.
    virtual int FirstCrossing(const std::vector<Vec3>& first, const std::vector<Vec3>& second);
    /// Fills `limit` (one per sample) with the least of NarrowRunOffLimit over every other
    /// sample, starting from the largest float. Values at or above `relevant` metres may
    /// come out as any value at or above it: the caller never lets more run-off than that.
    virtual void RunOffLimits(const CircuitLayout& layout, float keep, float relevant, std::vector<Vec2>& limit);
    /// True if a road point of a sample on another stretch than [from, to] lies in `box`.
    virtual bool ReachesAnotherStretch(const CircuitLayout& layout, const OrientedBox& box, float from, float to);

private:
    // Road points of the layout being built, binned on the first ReachesAnotherStretch.
    std::vector<Vec3> roadPoints_;
    FlatGrid roadGrid_;
};

/// BuildCircuitLayout asking its spatial questions of `search`.
std::optional<CircuitLayout> BuildCircuitLayout(const CircuitDefinition& definition, std::string& error,
                                                CircuitSearch& search);

}  // namespace racer
