#pragma once
// The chase camera: stays `distance` metres behind the object tagged "Target" and `height`
// metres above it, turns with the target's heading and follows its height with damping, and
// always looks at it. It runs in the late frame step, after every component's frame step, so it
// sees the target where that frame left it, and follows the target where it is drawn (between
// the last two fixed steps, platform/core/DrawnPose.h) so that the car sits still in the
// picture; it uses the scaled frame time, so it holds still while the game is paused.
//
// When no object is tagged "Target" the camera stays where it is until one appears; while the
// engine draws nothing (headless) it stays where it is too.
#include "platform/core/Component.h"

namespace racer {

class SceneObject;

class SmoothFollow final : public Component {
public:
    SceneObject* target = nullptr;  ///< the followed object, found by the tag "Target" (not owned)
    float distance = 7.0f;         ///< m, horizontal distance behind the target
    float height = 1.0f;           ///< m above the target
    float heightDamping = 2.5f;    ///< 1/s, rate of the height following
    float rotationDamping = 2.5f;  ///< 1/s, rate of the heading following

    void OnStart() override;
    void OnLateFrame() override;
};

/// a + (b − a)·t with t limited to 0..1.
float LerpClamped(float a, float b, float t);
/// a + d·t with d = b − a brought into −180..180 degrees (the shorter way round), t in 0..1.
float LerpAngle(float a, float b, float t);

}  // namespace racer
