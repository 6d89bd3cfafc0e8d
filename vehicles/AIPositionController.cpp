/*
 * Turns the driver's target node, polled every frame, into a lap count, with a latch so that many
 * frames on node 1 add one lap.
 */
#include "vehicles/AIPositionController.h"

#include "platform/core/SceneObject.h"
#include "vehicles/CarPropEngine.h"

namespace racer {

void AIPositionController::OnStart() {
    carControl = Object().GetComponent<CarPropEngine>();
    if (!carControl) Log("AIPositionController on \"" + Object().Name() + "\": no CarPropEngine on the object");
}

void AIPositionController::OnFrame() {
    if (!carControl) return;
    const int node = carControl->currentNode;
    if (node == 1 && !hasIncreasedLap) {
        ++currentAILap;
        hasIncreasedLap = true;
    }
    // Other nodes leave the latch alone.
    if (node == 2 && hasIncreasedLap) hasIncreasedLap = false;
}

}  // namespace racer
