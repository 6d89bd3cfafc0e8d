#pragma once
// Paints a car body in a random colour when the scene starts: the second material of the
// object's mesh renderer gets three random 8-bit channels (0..254 each) and full opacity.
// With fewer than two materials (or no renderer) it logs one line and leaves the object as is.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class RandomMaterialColor final : public Component {
public:
    std::vector<Vec4> carMaterials;  ///< main colours of this object's own materials, taken at start
    std::uint8_t randomColorR = 0;   ///< 0..254
    std::uint8_t randomColorG = 0;   ///< 0..254
    std::uint8_t randomColorB = 0;   ///< 0..254

    void OnStart() override;
};

}  // namespace racer
