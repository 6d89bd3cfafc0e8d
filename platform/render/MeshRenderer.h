#pragma once
// What an object looks like: a mesh in the object's local space and a tint. Plain data, so game
// code and generators can attach looks without linking the GL renderer; the window's scene
// drawer uploads each mesh once (by `meshVersion`) and draws it with the object's transform.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/MeshData.h"

namespace racer {

class MeshRenderer final : public Component {
public:
    /// A built-in shape used when `mesh` is empty: "box" (size = full extents), "cylinder"
    /// (size.x = diameter, size.y = width, axis along X: wheels), "tree" (size.y = height),
    /// "car" (size = width, height, length), or "" for nothing.
    std::string shape;
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};  ///< multiplies the vertex colours
    bool emissive = false;              ///< drawn unlit at full brightness (brake lights)
    bool visible = true;

    /// A mesh made in code (road ribbon, terrain); shared between copies of a template.
    std::shared_ptr<const MeshData> mesh;
    int meshVersion = 0;  ///< bump after replacing `mesh`

    void SetMesh(std::shared_ptr<const MeshData> data) {
        mesh = std::move(data);
        ++meshVersion;
    }
};

}  // namespace racer
