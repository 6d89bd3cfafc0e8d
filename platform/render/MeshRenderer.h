#pragma once
// What an object looks like: a mesh in the object's local space and a tint. Plain data, so game
// code and generators can attach looks without linking the GL renderer; the window's scene
// drawer uploads each mesh once (by `meshVersion`) and draws it with the object's transform.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/MaterialSlots.h"
#include "platform/render/MeshData.h"

namespace racer {

/// Game code that recolours or blinks a mesh finds this component through MaterialSlots: it has
/// one material, whose main colour is the tint.
class MeshRenderer final : public Component, public MaterialSlots {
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

    int MaterialCount() const override { return 1; }
    Vec4 MaterialColor(int) const override { return tint; }
    void SetMaterialColor(int index, const Vec4& color) override {
        if (index == 0) tint = color;
    }
};

}  // namespace racer
