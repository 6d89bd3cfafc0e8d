/*
 * Turns scene files into live scenes in two stages: parsing, which needs no engine, and building,
 * which takes the parsed document and makes the objects. Building itself goes twice over the
 * content: objects and components are created first and component fields are read afterwards, so a
 * field can name an object that comes later in the file. Generators that wait until their object
 * is first shown are stored with copies of their JSON, and fields that point into their content
 * are handed to them to be read then. The build order maps scene indices to names and files and
 * drives both stages.
 */
#include "platform/scene/SceneLoader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/scene/JsonFields.h"

namespace racer {

namespace {

using Json = nlohmann::json;

// Limits of a scene file, far beyond the shipped scenes (a few levels of children, positions
// within a few kilometres, rotations within a turn, scales of a few hundred).
constexpr int kMaxObjectDepth = 64;
// These bound the magnitude of each coordinate, so both signs are covered; ReadVec3 applies them.
constexpr double kMaxPosition = 1e6;  // m
constexpr double kMaxAngle = 1e5;     // degrees
constexpr double kMaxScale = 1e5;

// Travels between the two stages as a shared_ptr<void>, so Build must be given only what Parse or
// ParseText returned.
struct ParsedScene {
    // Must stay alive and unchanged while a Builder works, because pending components keep
    // addresses inside it.
    Json doc;
    std::string file;
};

// What resolving object paths ran into: a path into content not built yet (a generator that
// runs when its object is first shown).
struct ResolveNotes {
    // One ResolveNotes is shared by a field and all the values nested in it, so a path found deep
    // in an array still reports to whoever began the read.
    bool buildPending = false;            // build such content on the spot (a generator's own parameters)
    SceneObject* pendingOnPath = nullptr;  // else: the object whose content the path needs
};

// The first object along `path` whose content is still to be built, or null.
SceneObject* PendingObjectOnPath(const Scene& scene, std::string_view path) {
    // Tests the proper prefixes from the outside in: for "A/B/C" it looks at "A" and then "A/B",
    // not at the full path.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        SceneObject* o = scene.FindObject(path.substr(0, slash));
        // With this prefix absent and nothing pending before it, no later build can supply the
        // path.
        if (!o) return nullptr;
        if (o->HasPendingContent()) return o;
    }
    return nullptr;
}

// One JSON value as a field source; children are made on demand and kept so references stay valid.
class JsonField final : public FieldSource {
public:
    // Holds references only: the JSON value, the scene and the notes must outlive this source and
    // the children it makes.
    JsonField(const Json& value, const Scene& scene, ResolveNotes& notes) : value(value), scene(scene), notes(notes) {}
    bool IsNumber() const override { return value.is_number(); }
    bool IsBool() const override { return value.is_boolean(); }
    bool IsString() const override { return value.is_string(); }
    bool IsArray() const override { return value.is_array(); }
    bool IsNull() const override { return value.is_null(); }
    bool IsObject() const override { return value.is_object(); }
    // A value of the wrong type reads as 0, and likewise as false, empty text or size 0 below, so
    // a loader has to ask the Is functions to tell a mismatch from a real zero.
    double AsNumber() const override { return value.is_number() ? value.get<double>() : 0.0; }
    bool AsBool() const override { return value.is_boolean() && value.get<bool>(); }
    std::string AsString() const override { return value.is_string() ? value.get<std::string>() : std::string(); }
    std::size_t Size() const override { return value.is_array() ? value.size() : 0; }
    // Each call adds a wrapper, even for an index asked for before. An index past the end throws
    // from value.at.
    const FieldSource& At(std::size_t index) const override {
        children.push_back(std::make_unique<JsonField>(value.at(index), scene, notes));
        return *children.back();
    }
    // Null means the key is absent or this is not an object; a key present with a JSON null gives
    // a source whose IsNull is true.
    const FieldSource* Get(std::string_view key) const override {
        if (!value.is_object()) return nullptr;
        auto it = value.find(std::string(key));
        if (it == value.end()) return nullptr;
        children.push_back(std::make_unique<JsonField>(*it, scene, notes));
        return children.back().get();
    }
    // Gives the object if it exists. Otherwise it either builds the pending content on the path
    // and tries again, or notes which object is in the way and gives null, as notes.buildPending
    // says.
    SceneObject* ResolveObject(const std::string& path) const override {
        if (SceneObject* found = scene.FindObject(path)) return found;
        SceneObject* pending = PendingObjectOnPath(scene, path);
        if (!pending) return nullptr;
        if (!notes.buildPending) {
            notes.pendingOnPath = pending;
            return nullptr;
        }
        pending->BuildPendingContent();
        return ResolveObject(path);  // the path may lead into further content still to build
    }

private:
    const Json& value;
    const Scene& scene;
    ResolveNotes& notes;
    // Mutable because At and Get are const. The wrappers live on the heap, so references handed
    // out survive the vector's growth.
    mutable std::vector<std::unique_ptr<JsonField>> children;
};

// A field naming an object inside content not built yet, read again once it is built.
struct DeferredField {
    Component* component;
    const FieldInfo* field;
    // A copy, since the parsed document may be gone by the time the content is built.
    Json value;
    std::string where;  // for messages
};

// Declared ahead because Builder::LoadFields calls it, while its body needs GeneratedContent,
// which in turn uses Builder.
bool DeferField(SceneObject& pending, DeferredField deferred);

// A component already in the scene whose fields are still to be read. It owns nothing: json points
// into the document or into the stored eachChild value.
struct PendingComponent {
    Component* component;
    const Json* json;
    SceneObject* object;
};

// Creates objects and components first and loads fields second. LoadFields does not empty the
// pending list, so it is meant to run once per Builder, after all the creating is done.
class Builder {
public:
    Builder(const ComponentRegistry& registry, Logger& log, const std::string& dataDir, const std::string& file)
        : registry(registry), log(log), context{log, dataDir, file}, file(file) {}

    // Returns false so that a caller can log and give up in one statement.
    bool Fail(const std::string& where, const std::string& what) {
        log.Info("scene " + file + ": " + where + ": " + what);
        return false;
    }

    // An absent key is a success that leaves out at the caller's default.
    bool ReadVec3(const Json& o, const char* key, Vec3& out, const std::string& where, double limit) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
            !(*it)[2].is_number())
            return Fail(where + ": field " + key, "expected an array of 3 numbers");
        // Checked at double width and before the float reads below, so a number too large for a
        // float is refused rather than converted.
        for (const Json& c : *it)
            if (!(std::fabs(c.get<double>()) <= limit))
                return Fail(where + ": field " + key, "expected numbers within -" + LimitText(limit) + ".." +
                                                          LimitText(limit) + ", not " + it->dump());
        out = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        return true;
    }

    static std::string LimitText(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    // Depth-first, parent before children. The top list has depth 0, so 64 levels are allowed; an
    // empty list one level further still passes. Depth above 0 implies a parent, which the depth
    // message relies on. A failure leaves the objects made so far in the scene, and Build then
    // drops the scene.
    bool CreateObjects(Scene& scene, const Json& list, SceneObject* parent, int depth = 0) {
        if (!list.is_array()) return Fail(parent ? "object " + parent->Path() : "scene", "\"objects\"/\"children\" must be an array");
        // Deeper trees are damage, not design: each level costs stack here and in every
        // walk of the tree (paths, searches, starts).
        if (depth >= kMaxObjectDepth && !list.empty())
            return Fail("object " + parent->Name(), "children nested more than " + std::to_string(kMaxObjectDepth) +
                                                        " levels deep");
        for (const Json& o : list) {
            if (!o.is_object() || !o.contains("name") || !o["name"].is_string())
                return Fail(parent ? "object " + parent->Path() : "scene", "an object without a \"name\"");
            SceneObject& obj = scene.CreateObject(o["name"].get<std::string>(), parent);
            const std::string where = "object " + obj.Path();
            if (o.contains("tag")) {
                if (!o["tag"].is_string()) return Fail(where + ": field tag", "expected a string");
                obj.SetTag(o["tag"].get<std::string>());
            }
            if (o.contains("layer")) {
                // Compared at full width: an int read would wrap 4294967296 to layer 0.
                const Json& layer = o["layer"];
                // The unsigned case comes first because is_number_integer is true for it as well,
                // and a value above the signed range would wrap in the int64 read.
                const bool inRange = layer.is_number_unsigned() ? layer.get<std::uint64_t>() <= 31
                                     : layer.is_number_integer() && layer.get<std::int64_t>() >= 0 &&
                                           layer.get<std::int64_t>() <= 31;
                if (!inRange) return Fail(where + ": field layer", "expected a whole number 0..31, not " + layer.dump());
                obj.SetLayer(static_cast<int>(layer.get<std::int64_t>()));
            }
            // What an object gets when the file leaves these out: the parent's origin, no rotation
            // and unit scale.
            Vec3 p(0.0f), r(0.0f), s(1.0f);
            if (!ReadVec3(o, "position", p, where, kMaxPosition) || !ReadVec3(o, "rotation", r, where, kMaxAngle) ||
                !ReadVec3(o, "scale", s, where, kMaxScale))
                return false;
            obj.SetLocalPosition(p);
            obj.SetLocalRotation(QuatFromEuler(r));
            obj.SetLocalScale(s);
            if (o.contains("active")) {
                if (!o["active"].is_boolean()) return Fail(where + ": field active", "expected true or false");
                obj.SetActive(o["active"].get<bool>());
            }
            // Runs before components, eachChild and children. At the eachChild step the object's
            // children are therefore the generated ones, and children listed in the file do not
            // get those components.
            if (o.contains("generate")) {
                const Json& g = o["generate"];
                if (!g.is_object() || !g.contains("type") || !g["type"].is_string())
                    return Fail(where + ": generate", "expected an object with a \"type\"");
                const std::string typeName = g["type"].get<std::string>();
                const SceneGenerator* gen = registry.FindGenerator(typeName);
                if (!gen) return Fail(where + ": generate", "unknown generator \"" + typeName + "\"");
                if (registry.WhenGeneratorRuns(typeName) == GeneratorRuns::WhenFirstShown) {
                    // A malformed eachChild is passed on as null here; ValidEachChild below then
                    // reports it and the load fails.
                    const Json* each = o.contains("eachChild") && o["eachChild"].is_object() ? &o["eachChild"] : nullptr;
                    obj.SetPendingContent(MakeGeneratedContent(*gen, g, each));
                } else {
                    // The generator runs now and its parameters cannot be read again later, so
                    // content they refer to is built on the spot.
                    ResolveNotes notes{.buildPending = true};
                    JsonField params(g, scene, notes);
                    std::string error;
                    if (!(*gen)(obj, params, context, error)) return Fail(where + ": generate", error);
                }
            }
            if (o.contains("components") && !AddComponents(obj, o["components"], where)) return false;
            if (o.contains("eachChild")) {
                if (!ValidEachChild(o["eachChild"], where)) return false;
                // Content built when first shown gets them then.
                if (!obj.HasPendingContent() && !AddEachChild(obj, 0, o["eachChild"])) return false;
            }
            // Last, so that listed children follow the generated ones and stay out of eachChild.
            if (o.contains("children") && !CreateObjects(scene, o["children"], &obj, depth + 1)) return false;
        }
        return true;
    }

    // Checks the outer shape only. The component list itself is checked by AddComponents, which
    // for postponed content happens when that content is built.
    bool ValidEachChild(const Json& each, const std::string& where) {
        if (!each.is_object() || !each.contains("components"))
            return Fail(where + ": eachChild", "expected an object with \"components\"");
        return true;
    }

    // Components for every object a generator made below `obj` (a car list's cars, from child
    // `firstChild` on), so they need not be listed car by car.
    bool AddEachChild(SceneObject& obj, std::size_t firstChild, const Json& each) {
        // The size and the child are fetched anew each round, so no reference into the list is
        // held while components are added. Only direct children are visited.
        for (std::size_t i = firstChild; i < obj.Children().size(); ++i) {
            SceneObject& child = *obj.Children()[i];
            if (!AddComponents(child, each["components"], "object " + child.Path())) return false;
        }
        return true;
    }

    // Defined after GeneratedContent, which must be a complete type there.
    std::unique_ptr<PendingContent> MakeGeneratedContent(const SceneGenerator& generate, const Json& params,
                                                        const Json* eachChild);

    // Creates and attaches the components but reads nothing except type and enabled; the other
    // fields wait for LoadFields, because the objects they name may not exist yet.
    bool AddComponents(SceneObject& obj, const Json& comps, const std::string& where) {
        if (!comps.is_array()) return Fail(where + ": components", "expected an array");
        for (const Json& c : comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return Fail(where, "a component without a \"type\"");
            const std::string typeName = c["type"].get<std::string>();
            const ComponentType* type = registry.FindType(typeName);
            auto comp = registry.Create(typeName);
            if (!type || !comp) return Fail(where, "unknown component \"" + typeName + "\"");
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean())
                    return Fail(where + ": component " + typeName + ": field enabled", "expected true or false");
                comp->SetEnabled(c["enabled"].get<bool>());
            }
            Component& added = obj.AdoptComponent(std::move(comp), *type);
            // Keeps the address of the JSON element, so comps must not be a temporary and must
            // outlast LoadFields.
            pending.push_back(PendingComponent{&added, &c, &obj});
        }
        return true;
    }

    // Reads fields in the order the components were made, and within one component in the sorted
    // order of the keys, not the order in the file.
    bool LoadFields(Scene& scene) {
        for (const PendingComponent& p : pending) {
            const ComponentType& type = p.component->Type();
            const std::string where = "object " + p.object->Path() + ": component " + type.name;
            for (auto it = p.json->begin(); it != p.json->end(); ++it) {
                // Both were used when the component was created.
                if (it.key() == "type" || it.key() == "enabled") continue;
                const FieldInfo* field = type.FindField(it.key());
                if (!field) return Fail(where, "unknown field \"" + it.key() + "\"");
                // Fresh for each field, so a pending object noted for one is not taken for the
                // cause of another's failure.
                ResolveNotes notes;
                JsonField src(*it, scene, notes);
                std::string error;
                // A path into pending content resolves to null; if the loader treats that as a
                // failure, the note decides below whether to defer the field or report it.
                if (field->load(*p.component, src, error)) continue;
                // Into content built when first shown: read again then, left unset until.
                if (notes.pendingOnPath &&
                    DeferField(*notes.pendingOnPath, DeferredField{p.component, field, *it, where + ": field " + it.key()}))
                    continue;
                return Fail(where + ": field " + it.key(), error);
            }
        }
        return true;
    }

private:
    const ComponentRegistry& registry;
    Logger& log;
    SceneBuildContext context;
    std::string file;
    std::vector<PendingComponent> pending;
};

// A generator's run put off until its object is first shown, with what the scene file said
// around it: the components for every object it makes, and the fields that refer into it.
class GeneratedContent final : public PendingContent {
public:
    // The JSON is held by value because the scene document may be freed before Build runs. The
    // registry is held by reference and must outlive this content.
    GeneratedContent(const ComponentRegistry& registry, const SceneBuildContext& context, SceneGenerator generate,
                     Json params, Json eachChild)
        : registry(registry), context(context), generate(std::move(generate)), params(std::move(params)),
          eachChild(std::move(eachChild)) {}

    void Defer(DeferredField field) { deferred.push_back(std::move(field)); }

    // Runs the generator, gives the objects it made their components and fields, and last reads
    // the fields that were waiting for them. The order matters, since a waiting field may name any
    // of these objects.
    void Build(SceneObject& target) override {
        // Failures here come after the scene has loaded: one line each, and play goes on with
        // what was made.
        const std::string where = "object " + target.Path();
        // Taken before generating so that earlier children are left alone: with 2 children before
        // and 3 made, AddEachChild covers indices 2 to 4.
        const std::size_t firstChild = target.Children().size();
        ResolveNotes notes{.buildPending = true};
        JsonField source(params, target.Scene(), notes);
        std::string error;
        Builder builder(registry, context.log, context.dataDir, context.sceneFile);
        // A failed generator skips the per-child components, but the waiting fields are still
        // tried against whatever it made.
        if (!generate(target, source, context, error)) builder.Fail(where + ": generate", error);
        else if (!eachChild.is_null()) builder.AddEachChild(target, firstChild, eachChild) && builder.LoadFields(target.Scene());
        for (DeferredField& d : deferred) {
            ResolveNotes again;
            JsonField value(d.value, target.Scene(), again);
            if (d.field->load(*d.component, value, error)) continue;
            // The path may lead on into other unbuilt content, as "A/B/C" does when A is built now
            // and B still waits; the field then moves to that object. The target itself is
            // excluded because deferring to it could add to the very list this loop is walking.
            if (again.pendingOnPath && again.pendingOnPath != &target && DeferField(*again.pendingOnPath, std::move(d)))
                continue;
            builder.Fail(d.where, error);
        }
        deferred.clear();
    }

private:
    const ComponentRegistry& registry;
    SceneBuildContext context;
    SceneGenerator generate;
    Json params;
    // A JSON null when the scene file gave none.
    Json eachChild;
    std::vector<DeferredField> deferred;
};

std::unique_ptr<PendingContent> Builder::MakeGeneratedContent(const SceneGenerator& generate, const Json& params,
                                                             const Json* each) {
    return std::make_unique<GeneratedContent>(registry, context, generate, params, each ? *each : Json());
}

// False when the object has no pending content or content of another kind, which cannot hold
// fields; the caller then reports the field as an error.
bool DeferField(SceneObject& pending, DeferredField deferred) {
    auto* content = dynamic_cast<GeneratedContent*>(pending.Pending());
    if (!content) return false;
    content->Defer(std::move(deferred));
    return true;
}

}  // namespace

// A missing file and a malformed one end differently: the first gives a valid document without
// objects, which builds an empty scene, and the second gives null, which Build passes on as a
// failure.
std::shared_ptr<void> SceneLoader::Parse(const std::string& relativeFile) const {
    const std::string path = dataDir + "/" + relativeFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log.Info("scene " + relativeFile + ": file not found; loading an empty scene");
        auto parsed = std::make_shared<ParsedScene>();
        parsed->doc = Json::object();
        parsed->file = relativeFile;
        return parsed;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseText(text.str(), relativeFile);
}

// The label stands in for a file name in this and later messages; nothing is opened under it.
std::shared_ptr<void> SceneLoader::ParseText(const std::string& text, const std::string& fileLabel) const {
    auto parsed = std::make_shared<ParsedScene>();
    parsed->file = fileLabel;
    // The parser's message names the line and column of the fault.
    std::string error;
    std::optional<Json> doc = ParseJsonObject(text, error);
    if (!doc) {
        log.Info("scene " + fileLabel + ": " + error);
        return nullptr;
    }
    parsed->doc = std::move(*doc);
    return parsed;
}

// Null for a failed parse or any error in the content, so a caller gets a complete scene or none.
std::unique_ptr<Scene> SceneLoader::Build(Engine& engine, const std::string& sceneName, int buildIndex,
                                          const std::shared_ptr<void>& prepared) const {
    if (!prepared) return nullptr;
    const auto& parsed = *static_cast<const ParsedScene*>(prepared.get());
    auto scene = std::make_unique<Scene>(engine, sceneName, buildIndex);
    Builder builder(registry, log, dataDir, parsed.file);
    // Named rather than a temporary because objects below is a reference that may bind to it. Both
    // branches are const lvalues, so the document's list is not copied either.
    const Json empty = Json::array();
    const Json& objects = parsed.doc.contains("objects") ? parsed.doc["objects"] : empty;
    // Fields are read only once all the listed objects exist.
    if (!builder.CreateObjects(*scene, objects, nullptr) || !builder.LoadFields(*scene)) return nullptr;
    return scene;
}

// Works on a local list and replaces entries at the very end, so a failed load keeps the previous
// build order.
bool BuildOrder::Load(const std::string& buildFile) {
    std::ifstream in(buildFile, std::ios::binary);
    if (!in) {
        log.Info("build order: cannot read " + buildFile);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Exceptions are switched off, so malformed text comes back as a discarded value and is
    // reported with the same line as a missing array.
    const Json doc = Json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        log.Info("build order: " + buildFile + " has no \"scenes\" array");
        return false;
    }
    std::vector<Entry> list;
    for (const Json& s : doc["scenes"]) {
        // The null default makes an absent key fail the type test instead of throwing.
        if (!s.is_object() || !s.value("name", Json()).is_string() || !s.value("file", Json()).is_string() ||
            !s.value("index", Json()).is_number_integer()) {
            log.Info("build order: " + buildFile + ": each scene needs index, name and file");
            return false;
        }
        list.push_back(Entry{s["index"].get<int>(), s["name"].get<std::string>(), s["file"].get<std::string>()});
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Makes each index equal its position, which lets the functions below use it directly as a
        // subscript. Indices 0, 1, 1 fail at the third entry.
        if (list[i].index != static_cast<int>(i)) {
            log.Info("build order: " + buildFile + ": indices must run 0, 1, 2, ... in order");
            return false;
        }
    }
    entries = std::move(list);
    return true;
}

// An exact match; the first entry wins if a name is listed twice, and -1 means there is none.
int BuildOrder::IndexOf(std::string_view name) const {
    for (const auto& e : entries)
        if (e.name == name) return e.index;
    return -1;
}

std::string BuildOrder::NameOf(int index) const {
    return index >= 0 && index < SceneCount() ? entries[static_cast<std::size_t>(index)].name : std::string();
}

// The first stage for a scene in the list. Null means a bad index or malformed JSON, and Build
// accepts that null and returns null in turn.
std::shared_ptr<void> BuildOrder::Prepare(int index) {
    if (index < 0 || index >= SceneCount()) return nullptr;
    return loader.Parse(entries[static_cast<std::size_t>(index)].file);
}

// The name comes from index but the content from prepared, so index must be the one given to
// Prepare.
std::unique_ptr<Scene> BuildOrder::Build(Engine& engine, int index, std::shared_ptr<void> prepared) {
    if (index < 0 || index >= SceneCount()) return nullptr;
    return loader.Build(engine, entries[static_cast<std::size_t>(index)].name, index, prepared);
}

}  // namespace racer
