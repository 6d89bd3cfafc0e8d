#pragma once
// Scene files (JSON) into scenes, and the build order of data/build.json as the engine's scene
// provider.
//
// A scene file:
//   { "objects": [ { "name": "Road1", "tag": "", "layer": 0, "active": true,
//                    "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees), "scale": [1, 1, 1],
//                    "generate": { "type": "Circuit", "file": "circuits/easy.json" },
//                    "components": [ { "type": "RaceController", "enabled": true, "laps": 3,
//                                      "playerCar": "Cars/Car1" } ],
//                    "children": [ ... ] } ] }
// References name objects by slash path from the scene root; a component reference names the
// object that carries it. A list of objects may also be written { "childrenOf": "PlayerCars" }:
// the direct children of that object in order (the cars a car list generated). An object's
// "eachChild": { "components": [ ... ] } adds those components to every object its generator
// made below it. A load that fails (unknown component or field, a missing reference,
// a field of the wrong type) leaves nothing half built and logs one line naming file, object
// and field.
//
// A generator registered to run when first shown (GeneratorRuns::WhenFirstShown, the
// circuits) leaves its object empty with the run pending; "eachChild" waits for it too. A
// field naming an object inside is left unset and read again when it is built; a generator
// parameter naming one has it built at once.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

class SceneLoader {
public:
    SceneLoader(const ComponentRegistry& registry, Logger& log, std::string dataDir)
        : registry(registry), log(log), dataDir(std::move(dataDir)) {}

    /// Reads and parses a scene file (safe on another thread). Null if it cannot be read or
    /// parsed (logged). A file that does not exist gives an empty document (logged).
    std::shared_ptr<void> Parse(const std::string& relativeFile) const;
    /// Parses JSON text directly (tests).
    std::shared_ptr<void> ParseText(const std::string& text, const std::string& fileLabel) const;
    /// Builds a scene from a parsed document on the main thread; null on failure (logged).
    std::unique_ptr<Scene> Build(Engine& engine, const std::string& sceneName, int buildIndex,
                                 const std::shared_ptr<void>& parsed) const;

    const std::string& DataDir() const { return dataDir; }

private:
    const ComponentRegistry& registry;
    Logger& log;
    std::string dataDir;
};

/// The scenes of data/build.json in build order.
class BuildOrder final : public SceneProvider {
public:
    struct Entry {
        int index;
        std::string name;
        std::string file;  // relative to the data folder
    };
    BuildOrder(SceneLoader& loader, Logger& log) : loader(loader), log(log) {}
    /// Reads data/build.json; false (logged) if it is missing or malformed.
    bool Load(const std::string& buildFile);
    void SetEntries(std::vector<Entry> list) { entries = std::move(list); }
    const std::vector<Entry>& Entries() const { return entries; }
    /// The data folder the scenes are read from.
    const std::string& DataDir() const { return loader.DataDir(); }

    int SceneCount() const override { return static_cast<int>(entries.size()); }
    int IndexOf(std::string_view name) const override;
    std::string NameOf(int index) const override;
    std::shared_ptr<void> Prepare(int index) override;
    std::unique_ptr<Scene> Build(Engine& engine, int index, std::shared_ptr<void> prepared) override;

private:
    SceneLoader& loader;
    Logger& log;
    std::vector<Entry> entries;
};

}  // namespace racer
