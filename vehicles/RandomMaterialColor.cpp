#include "vehicles/RandomMaterialColor.h"

#include <random>

#include "platform/core/SceneObject.h"
#include "platform/render/MaterialSlots.h"

namespace racer {

namespace {
std::mt19937& ColourRandom() {
    // Colours are looks only, never part of a race's state, so a fresh seed per run is fine.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}
}  // namespace

void RandomMaterialColor::OnStart() {
    // 255 itself never comes out: the range is 0..254 on purpose.
    std::uniform_int_distribution<int> channel(0, 254);
    randomColorR = static_cast<std::uint8_t>(channel(ColourRandom()));
    randomColorG = static_cast<std::uint8_t>(channel(ColourRandom()));
    randomColorB = static_cast<std::uint8_t>(channel(ColourRandom()));

    MaterialSlots* slots = Object().GetComponent<MaterialSlots>();
    carMaterials.clear();
    if (slots)
        for (int i = 0; i < slots->MaterialCount(); ++i) carMaterials.push_back(slots->MaterialColor(i));
    if (carMaterials.size() < 2) {
        Log("RandomMaterialColor on \"" + Object().Name() + "\": the mesh renderer has fewer than two materials");
        return;
    }
    const Vec4 colour(randomColorR / 255.0f, randomColorG / 255.0f, randomColorB / 255.0f, 1.0f);
    carMaterials[1] = colour;
    slots->SetMaterialColor(1, colour);
}

}  // namespace racer
