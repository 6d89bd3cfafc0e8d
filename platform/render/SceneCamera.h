#pragma once
// The lens of a scene's camera object: registered for scene files as "Camera". The window's
// scene drawer views the scene from the first active, enabled one (in scene order), placed at
// its object's world position and rotation; the camera components (chase, orbit) move that
// object. Plain data, so scenes and game code need not link the renderer.
#include "platform/core/Component.h"

namespace racer {

class SceneCamera final : public Component {
public:
    float fieldOfView = 60.0f;  ///< degrees, vertical, 1..179
    float nearClip = 0.3f;      ///< m, > 0
    float farClip = 1000.0f;    ///< m, > nearClip
};

}  // namespace racer
