#pragma once
// A button's or toggle's binding to a no-argument operation of a component, as a scene file
// writes it: { "target": "Canvas/Panel", "component": "GameController", "operation": "PauseGame" }.
#include <string>
#include <vector>

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"

namespace racer {

struct UiAction {
    SceneObject* target = nullptr;
    std::string component;  ///< registered type name of a component on the target
    std::string operation;  ///< registered operation of that type

    /// Calls the operation; false (and nothing called) if the target, component or operation is
    /// missing. The caller logs.
    bool Invoke() const {
        if (!target) return false;
        for (const auto& c : target->Components()) {
            if (c->Type().name != component) continue;
            if (const auto* op = c->Type().FindOperation(operation)) {
                (*op)(*c);
                return true;
            }
        }
        return false;
    }
};

/// Runs every action in order, logging the ones that cannot run.
void InvokeActions(const std::vector<UiAction>& actions, Logger& log, const std::string& who);

template <>
struct FieldTraits<UiAction> {
    static bool Load(UiAction& v, const FieldSource& s, std::string& e) {
        const FieldSource* t = s.Get("target");
        const FieldSource* c = s.Get("component");
        const FieldSource* o = s.Get("operation");
        if (!s.IsObject() || !t || !c || !o || !t->IsString() || !c->IsString() || !o->IsString()) {
            e = "expected { \"target\": path, \"component\": type, \"operation\": name }";
            return false;
        }
        v.target = s.ResolveObject(t->AsString());
        if (!v.target) { e = "no object at path \"" + t->AsString() + "\""; return false; }
        v.component = c->AsString();
        v.operation = o->AsString();
        return true;
    }
    static void Remap(UiAction& v, const ObjectRemap& m) { FieldTraits<SceneObject*>::Remap(v.target, m); }
};

}  // namespace racer
