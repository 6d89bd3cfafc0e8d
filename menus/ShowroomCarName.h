#pragma once
// The name of the showroom car on display, on a label of the showroom panel: the car objects are
// named after their cars (the car list's display names), and the showroom shows one at a time.
#include "platform/core/Component.h"

namespace racer {

class Label;
class SceneObject;

class ShowroomCarName final : public Component {
public:
    Label* label = nullptr;        ///< editor: where the name goes (not owned)
    SceneObject* cars = nullptr;   ///< editor: the object whose children are the showroom cars (not owned)

    /// Follows the car on display; writes the label only when the car changes.
    void OnFrame() override;

private:
    const SceneObject* shown = nullptr;
};

}  // namespace racer
