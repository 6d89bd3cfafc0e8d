#pragma once
// Ribbons: static triangle meshes laid along one closed strip (a road, the ground beside it, a
// sheet over it) whose maker numbers their triangles by stretch, the pieces of the strip in
// order round the loop. A ray whose caller keeps a hint from one cast to the next (a wheel's
// ground ray, a car's sensors) then tests only the triangles that lie near the stretch it is
// over, found from the hint by looking a few stretches forwards and backwards, instead of
// walking each mesh's grid. Any other ray, and any ray the ribbon cannot place, walks the grid
// as before. Both ways give the same answer to the bit (see RayRibbon::Raycast).
//
// The stretches only guide: the triangles a window lists are worked out from the meshes' own
// stored triangles and grids when the ribbon is made, so wrong or missing stretch numbers cost
// speed, never exactness.
#include <vector>

class btVector3;

namespace racer {

class WorldCollider;
class TriangleGrid;
struct ShapeRayResult;

/// Kept by the caller of a ray from one cast to the next: where on which ribbon it was last.
/// A fresh hint (or one from another ribbon) only costs one look over the whole ribbon.
struct RayHint {
    const void* ribbon = nullptr;  ///< the ribbon `window` belongs to
    int window = -1;               ///< that ribbon's window the last cast lay in
    int wait = 0;                  ///< casts left before the whole ribbon is looked over again
};

/// What PhysicsWorld::AddRibbon needs.
struct RibbonSettings {
    struct Mesh {
        WorldCollider* collider = nullptr;   ///< a static triangle mesh of the world
        std::vector<int> stretchOfTriangle;  ///< per triangle of its mesh: its stretch, 0..stretchCount-1
    };
    std::vector<Mesh> meshes;
    int stretchCount = 0;  ///< stretches round the loop; the last joins the first
};

/// Internal to the physics layer (PhysicsWorld owns its ribbons).
///
/// Window w covers stretches w and w + 1 (so a ray across the join between two still lies in
/// one window): a rectangle on the grid's two axes, turned along the strip there, and cut into
/// cells along and across. Each cell lists the triangles of each mesh that come near it,
/// whatever their stretch (where the strip passes close to itself, the other pass's triangles
/// too); a ray whose bounds on the two axes lie in one cell tests those, else the window's whole
/// list.
class RayRibbon {
public:
    /// Casts looked over the whole ribbon in vain skip it for this many casts.
    static constexpr int kRetryAfter = 16;
    /// Windows either side of the hint's that a cast looks at before looking over the ribbon.
    static constexpr int kNearWindows = 2;
    /// m: a cell's size along and across the strip (a wheel's ray lies in one; a road triangle
    /// spans a few).
    static constexpr float kCellSize = 2.5f;
    static constexpr int kMaxCells = 32;  ///< each way
    /// m: what a band lists is worked out for the band grown by this much (plus the triangles' own
    /// padding), so that rounding in a ray's crossing point never loses a triangle.
    static constexpr float kListingMargin = 0.05f;

    struct Mesh {
        WorldCollider* collider;
        const TriangleGrid* grid;                    // the collider's, in the world frame
        const std::vector<int>* stretchOfTriangle;
    };
    /// Set-up (allocates). Stretch numbers out of range are ignored.
    RayRibbon(const std::vector<Mesh>& meshes, int stretchCount);

    /// The ray against one of the ribbon's meshes, as RayMesh would answer for a mesh in the
    /// world frame: 1 hit, 0 no hit, -1 the ribbon cannot tell (the ray lies in no window, or two
    /// triangles tie for the nearest crossing, where the grid's order decides): ask RayMesh.
    int Raycast(int mesh, const btVector3& origin, const btVector3& dir, float maxDistance, ShapeRayResult& out,
                RayHint& hint) const;
    /// The collider is going away: its mesh is no longer asked for.
    void Forget(const WorldCollider* collider);
    const std::vector<WorldCollider*>& Colliders() const { return colliders; }
    int WindowCount() const { return static_cast<int>(windows.size()); }
    /// Triangles of a mesh listed for a window's cell (cell == CellCount: the whole window).
    int ListedCount(int mesh, int window, int cell) const;
    int CellCount(int window) const { return windows[window].count[0] * windows[window].count[1]; }

private:
    struct Window {
        float centre[2];     // on the grid's two axes
        float along[2];      // unit, the strip's direction; across is it turned a quarter
        float low[2], high[2];  // extent along and across from the centre; empty: low > high
        float inverseCell[2];  // cells per metre along and across
        int count[2];          // cells along and across
        int firstList;         // index of its first cell's list in listStart (cells + 1 lists)
    };
    struct Footprint {
        float low[2], high[2];  // of the ray's segment, along and across a window
    };
    /// Where the segment lies in window w's frame; false if outside its rectangle.
    bool Holds(int w, const float (&from)[2], const float (&to)[2], Footprint& at) const;
    /// The window holding the segment, from the hint; -1 if none.
    int Find(const float (&from)[2], const float (&to)[2], RayHint& hint, Footprint& at) const;

    int axis[2] = {0, 2};
    std::vector<Window> windows;
    std::vector<WorldCollider*> colliders;     // per mesh (null once forgotten)
    std::vector<const TriangleGrid*> grids;    // per mesh
    std::vector<std::vector<int>> listStart;   // per mesh, per list (window after window): first entry; one more at the end
    std::vector<std::vector<int>> listed;      // per mesh: triangle indices, list after list
};

}  // namespace racer
