#pragma once
// A brake light: a lamp the scene drawer shows lit while its object is shown and dark while it is
// hidden. The car's user control shows and hides the objects; this component only says how the
// light looks. (Effects sits above render: the drawer knows lamps, not brake lights.)
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Math.h"
#include "platform/render/Lamp.h"

namespace racer {

class BrakeLight final : public Component, public Lamp {
public:
    Vec4 color{1.0f, 0.08f, 0.05f, 1.0f};  ///< r g b a, 0..1
    Vec2 size{0.3f, 0.12f};                 ///< m, width and height of the lamp
    float intensity = 1.0f;                 ///< 0.. brightness multiplier

    /// Shown when its object is active in the scene.
    bool IsLit() const { return Object().ActiveInHierarchy() && IsEnabled(); }

    Vec4 LampColor() const override { return color; }
    Vec2 LampSize() const override { return size; }
    float LampIntensity() const override { return intensity; }
};

}  // namespace racer
