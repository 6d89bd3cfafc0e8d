#pragma once
// The materials of an object's mesh renderer as the game may recolour them: a list of main
// colours, one per material slot. The renderer's mesh component (MeshRenderer, one slot: its
// tint) implements it; game code finds it on an object by type and needs nothing else of the
// renderer.
#include "platform/core/Math.h"

namespace racer {

class MaterialSlots {
public:
    virtual ~MaterialSlots() = default;
    /// Number of material slots, >= 0.
    virtual int MaterialCount() const = 0;
    /// Main colour of slot `index` (0 <= index < MaterialCount()), r g b a in 0..1.
    virtual Vec4 MaterialColor(int index) const = 0;
    /// Sets the main colour of slot `index` of this object's own materials (not shared ones).
    virtual void SetMaterialColor(int index, const Vec4& color) = 0;
};

}  // namespace racer
