/*
 * Looks up registered component types and generators by name while scenes are built. Unknown names
 * yield null or a default, leaving the caller to report them.
 */
#include "platform/scene/ComponentRegistry.h"

namespace racer {

const ComponentType* ComponentRegistry::FindType(std::string_view name) const {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second.type;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = entries.find(name);
    // A type without a default constructor is registered with an empty `create`, so FindType can
    // succeed for a name that yields null here.
    if (it == entries.end() || !it->second.create) return nullptr;
    return it->second.create();
}

const SceneGenerator* ComponentRegistry::FindGenerator(std::string_view name) const {
    auto it = generators.find(name);
    return it == generators.end() ? nullptr : &it->second.generate;
}

GeneratorRuns ComponentRegistry::WhenGeneratorRuns(std::string_view name) const {
    auto it = generators.find(name);
    return it == generators.end() ? GeneratorRuns::AtLoad : it->second.runs;
}

}  // namespace racer
