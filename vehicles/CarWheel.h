#pragma once
// Makes a visible wheel follow its physics wheel: every rendered frame the object takes the
// wheel's world position and rotation.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class PhysicsWheel;

class CarWheel final : public Component {
public:
    PhysicsWheel* targetWheel = nullptr;  ///< editor: the physics wheel to follow (not owned)
    Vec3 wheelPosition{0.0f};              ///< world m, last position read from targetWheel
    Quat wheelRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world, last rotation read from targetWheel

    void OnFrame() override;
};

}  // namespace racer
