#pragma once
// A brake light: the renderer draws it as an emissive quad while its object is shown. The car's
// user control shows and hides the objects; this component only says how the light looks.
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Math.h"

namespace racer {

class BrakeLight final : public Component {
public:
    Vec4 color{1.0f, 0.08f, 0.05f, 1.0f};  ///< r g b a, 0..1
    Vec2 size{0.3f, 0.12f};                 ///< m, width and height of the lamp
    float intensity = 1.0f;                 ///< 0.. brightness multiplier

    /// Shown when its object is active in the scene.
    bool IsLit() const { return Object().ActiveInHierarchy() && IsEnabled(); }
};

}  // namespace racer
