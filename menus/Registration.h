#pragma once
// Registers the menus' components (main menu, audio switches, showroom, circuit selection) and
// the scene-file generator "ShowroomCars":
//   { "name": "Cars", "generate": { "type": "ShowroomCars" } }
// which builds every car of cars/cars.json, in car-index order, as a looks-only car carrying its
// CarPossessionStatus (car number, price) and CarStats (ratings) from the car file, each switched
// off until the showroom puts it on display. The race scene builds its templates from the same
// list, so a car index means the same car in both.
#include "vehicles/cars/CarBuilder.h"

namespace racer {

class ComponentRegistry;

void RegisterMenuComponents(ComponentRegistry& registry, MeshSink meshSink = {});

}  // namespace racer
