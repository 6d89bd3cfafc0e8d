#pragma once
// What an object looks like: a mesh in the object's local space and a tint. Plain data, so game
// code and generators can attach looks without linking the GL renderer; the window's scene
// drawer uploads each mesh once (by `meshVersion`) and draws it with the object's transform.
// A generated mesh may be handed over to be made on first use (LazyMesh): the drawer's first
// look at the object makes it, so a run that draws nothing never does.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/LazyMesh.h"
#include "platform/render/MaterialSlots.h"
#include "platform/render/MeshData.h"

namespace racer {

/// Game code that recolours or blinks a mesh finds this component through MaterialSlots: it has
/// one material, whose main colour is the tint.
class MeshRenderer final : public Component, public MaterialSlots {
public:
    /// A built-in shape used when there is no mesh: "box" (size = full extents), "cylinder"
    /// (size.x = diameter, size.y = width, axis along X: wheels), "tree" (size.y = height),
    /// "car" (size = width, height, length), or "" for nothing.
    std::string shape;
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};  ///< multiplies the vertex colours
    bool emissive = false;              ///< drawn unlit at full brightness (brake lights)
    bool visible = true;

    int meshVersion = 0;  ///< bumped by every SetMesh

    /// The mesh made in code (road ribbon, terrain, a car's body), shared between copies of a
    /// template; made now if it was handed over to be made on first use and is not made yet.
    /// Null when there is none (the shape is drawn) or making it failed (one log line naming
    /// this object; it then draws nothing). Owned jointly by its holders.
    const std::shared_ptr<const MeshData>& Mesh() const;
    /// True when a mesh was given or is to be made; asking this makes nothing.
    bool HasMesh() const { return mesh || lazy; }
    /// False while the mesh is still to be made (it was handed over lazily and nobody asked).
    bool MeshIsMade() const { return !lazy || lazy->IsMade(); }

    void SetMesh(std::shared_ptr<const MeshData> data) {
        mesh = std::move(data);
        lazy.reset();
        ++meshVersion;
    }
    /// Hands over how to make the mesh; made by the first Mesh() of any renderer sharing it.
    void SetMesh(std::shared_ptr<LazyMesh> maker) {
        mesh.reset();
        lazy = std::move(maker);
        ++meshVersion;
    }

    int MaterialCount() const override { return 1; }
    Vec4 MaterialColor(int) const override { return tint; }
    void SetMaterialColor(int index, const Vec4& color) override {
        if (index == 0) tint = color;
    }

private:
    // The made mesh, kept here too so asking again is one test; a copy takes both, so copies
    // share one mesh whether it was made before or after copying.
    mutable std::shared_ptr<const MeshData> mesh;
    std::shared_ptr<LazyMesh> lazy;
};

}  // namespace racer
