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
    const int corners = 3 * triangleCount;
    for (int axis = 0; axis < 3; ++axis) {
        // Bullet's support search: the dot product with the axis (exactly the coordinate, or
        // its negation) must beat the best so far, which starts very low with the origin as
        // the answer; a tie keeps the earlier corner (it matters only for 0 against -0).
        btScalar bestUp = -BT_LARGE_FLOAT, up = 0;
        btScalar bestDown = -BT_LARGE_FLOAT, down = 0;
        for (int k = 0; k < corners; ++k) {
            const btScalar x = vertices[3 * indices[k] + axis];
            if (x > bestUp) {
                bestUp = x;
                up = x;
            }
            if (-x > bestDown) {
                bestDown = -x;
                down = x;
            }
        }
        high[axis] = up + kNewMeshShapeMargin;
        low[axis] = down - kNewMeshShapeMargin;
    }
}

}  // namespace racer
