/*
 * Searches the scene depth first for a component by registered type name, then looks up and runs
 * that component's operations by name.
 */
#include "ads/ScreenLink.h"

#include <functional>
#include <string>

#include "platform/core/ComponentType.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace racer {

namespace {
// An object's own components are tested before its children, so a match on a parent wins over a
// deeper one.
Component* FindByTypeName(const SceneObject& object, std::string_view name) {
    for (const auto& c : object.Components())
        if (c->Type().name == name) return c.get();
    for (const auto& child : object.Children())
        if (Component* found = FindByTypeName(*child, name)) return found;
    return nullptr;
}
}  // namespace

void ScreenLink::Find(const Component& owner) {
    // Covers a scene without roots, where the loop assigns nothing.
    component = nullptr;
    for (const auto& root : owner.Scene().Roots())
        if ((component = FindByTypeName(*root, typeName))) return;
}

bool ScreenLink::Call(std::string_view operation, const Component& who, std::string_view hook) const {
    const auto* op = component ? component->Type().FindOperation(operation) : nullptr;
    if (!op) {
        who.Log(std::string(who.Type().name) + ": " + std::string(hook) + ": no " + typeName +
                (component ? " operation " + std::string(operation) : std::string(" in the scene")));
        return false;
    }
    (*op)(*component);
    return true;
}

}  // namespace racer
