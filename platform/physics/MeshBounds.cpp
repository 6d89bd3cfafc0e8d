#include "platform/physics/MeshBounds.h"

namespace racer {

namespace {

// A concave shape's collision margin when it is made; its bounds are worked out then.
constexpr btScalar kNewMeshShapeMargin = btScalar(0);

}  // namespace

void VertexBounds(const float* vertices, int vertexCount, btVector3& low, btVector3& high) {
    auto vertex = [vertices](int i) { return btVector3(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]); };
    // btVector3's own min and max, in the grid's order: they settle a tie of 0 and -0 their way.
    low = high = vertex(0);
    for (int i = 1; i < vertexCount; ++i) {
        low.setMin(vertex(i));
        high.setMax(vertex(i));
    }
}

void BulletMeshBounds(const float* vertices, const int* indices, int triangleCount, btVector3& low, btVector3& high) {
    // Bullet's support search, along each axis and against it: the dot product with the axis
    // (exactly the coordinate, or its negation) must beat the best so far, which starts very
    // low with the origin as the answer; a tie keeps the earlier corner (which shows only in a
    // low bound of 0 or -0). The axes are independent, so one walk over the corners serves all.
    btScalar bestUp[3], up[3], bestDown[3], down[3];
    for (int axis = 0; axis < 3; ++axis) {
        bestUp[axis] = bestDown[axis] = -BT_LARGE_FLOAT;
        up[axis] = down[axis] = 0;
    }
    const int corners = 3 * triangleCount;
    for (int k = 0; k < corners; ++k) {
        const float* v = vertices + 3 * indices[k];
        for (int axis = 0; axis < 3; ++axis) {
            const btScalar x = v[axis];
            if (x > bestUp[axis]) {
                bestUp[axis] = x;
                up[axis] = x;
            }
            if (-x > bestDown[axis]) {
                bestDown[axis] = -x;
                down[axis] = x;
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        high[axis] = up[axis] + kNewMeshShapeMargin;
        low[axis] = down[axis] - kNewMeshShapeMargin;
    }
}

}  // namespace racer
