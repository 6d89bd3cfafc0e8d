/*
 * Copies the name of the first switched-on child to the label whenever that child changes.
 */
#include "menus/ShowroomCarName.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace racer {

void ShowroomCarName::OnFrame() {
    if (!label || !cars) return;
    const SceneObject* onDisplay = nullptr;
    for (const auto& car : cars->Children())
        if (car->OwnActive()) {
            onDisplay = car.get();
            break;
        }
    // With no car on at first, both are null and the label keeps its text.
    if (onDisplay == shown) return;
    shown = onDisplay;
    label->text = onDisplay ? onDisplay->Name() : std::string();
}

}  // namespace racer
