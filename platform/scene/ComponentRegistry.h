#pragma once
// Every component type a scene file may name, registered once by name with its fields, and the
// generators that build objects from data files (circuits, cars) while a scene loads.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/ComponentType.h"
#include "platform/core/SceneObject.h"

namespace racer {

class Logger;

/// What a generator is given besides its own parameters.
struct SceneBuildContext {
    Logger& log;
    std::string dataDir;    ///< the data folder; file names in scene files are relative to it
    std::string sceneFile;  ///< the scene file being loaded, for messages
};

/// Builds objects below `target` from the parameters of a scene file's "generate" entry. Runs
/// before fields are read, so fields may refer to what it made (or, registered to run when
/// first shown, when its object is first active; fields referring into it are read then).
/// Returns false with `error` set.
using SceneGenerator =
    std::function<bool(SceneObject& target, const FieldSource& params, const SceneBuildContext& ctx, std::string& error)>;

/// When a scene file's generator runs.
enum class GeneratorRuns {
    AtLoad,          ///< while the scene loads (what it makes can be a template or be referred to)
    WhenFirstShown,  ///< when its object is first active in the running scene; a hidden object costs nothing
};

class ComponentRegistry {
public:
    /// Registers C under `name` (the name scene files use) and returns its type to declare
    /// fields on: registry.Register<RaceController>("RaceController").Field("laps", &RaceController::laps);
    template <typename C>
    ComponentType& Register(std::string name) {
        ComponentType& type = ComponentTypeOf<C>();
        type.name = name;
        type.fields.clear();  // registering twice redeclares, never duplicates
        type.operations.clear();
        Entry e;
        e.type = &type;
        if constexpr (std::is_default_constructible_v<C>)
            e.create = [] { return std::unique_ptr<Component>(new C()); };
        entries[std::move(name)] = std::move(e);
        return type;
    }
    void RegisterGenerator(std::string name, SceneGenerator generator, GeneratorRuns runs = GeneratorRuns::AtLoad) {
        generators[std::move(name)] = GeneratorEntry{std::move(generator), runs};
    }

    const ComponentType* FindType(std::string_view name) const;
    /// A new component of the named type, or null if unknown.
    std::unique_ptr<Component> Create(std::string_view name) const;
    const SceneGenerator* FindGenerator(std::string_view name) const;
    /// When the named generator runs (AtLoad if unknown).
    GeneratorRuns WhenGeneratorRuns(std::string_view name) const;

private:
    struct Entry {
        const ComponentType* type = nullptr;
        std::function<std::unique_ptr<Component>()> create;
    };
    std::map<std::string, Entry, std::less<>> entries;
    struct GeneratorEntry {
        SceneGenerator generate;
        GeneratorRuns runs = GeneratorRuns::AtLoad;
    };
    std::map<std::string, GeneratorEntry, std::less<>> generators;
};

}  // namespace racer
