#pragma once
// A place's sky, light and fog, and the kind of trees that grow there: plain data that a scene
// generator puts on the object of a place (a circuit's road). The scene drawer lights each frame
// by the first active one it meets and grows the trees beside a path by the one on the path's
// parent; a scene without one gets the drawer's default daylight and pines.
#include "platform/core/Component.h"
#include "platform/render/Renderer.h"

namespace racer {

/// What grows beside a path.
enum class TreeKind { Pine = 0, Broadleaf = 1, Cactus = 2, SnowPine = 3 };
inline constexpr int kTreeKindCount = 4;

class Atmosphere final : public Component {
public:
    Environment environment;                     ///< sky, sun, ambient and fog
    TreeKind trees = TreeKind::Pine;
    glm::vec4 foliage{0.16f, 0.42f, 0.18f, 1.0f};  ///< leaves, cactus skin
    float treeShare = 1.0f;                      ///< 0..1 of the drawer's usual number of trees
};

}  // namespace racer
