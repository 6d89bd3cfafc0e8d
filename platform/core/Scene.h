#pragma once
// One loaded scene: its object tree, the lists of components visited each step, its routines
// and its per-scene systems (physics). Components find their partners through it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "platform/core/SceneObject.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SetupCrew.h"

namespace racer {

class Engine;

/// A per-scene service stepped by the frame loop (the physics world is one).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// After the components' fixed steps, before the fixed-step routines.
    virtual void FixedStep(float dt) { (void)dt; }
    /// After the frame hooks and routines, before late frame hooks.
    virtual void Frame() {}
};

/// The components of a scene that override one per-step hook, in the order they were enabled.
class HookList {
public:
    explicit HookList(int slot) : slot(slot) {}
    void Add(Component* c);
    void Remove(Component* c);
    /// Calls fn on each; components removed meanwhile are skipped, added ones wait for next time.
    template <typename Fn>
    void ForEach(Fn&& fn) {
        ++iterating;
        const std::size_t n = items.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = items[i]) fn(*c);
        --iterating;
        if (iterating == 0 && holes > 0) Compact();
    }
    std::size_t Size() const { return items.size() - holes; }

private:
    void Compact();
    int slot;
    std::vector<Component*> items;
    std::size_t holes = 0;
    int iterating = 0;
};

class Scene {
public:
    Scene(class Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name; }
    int BuildIndex() const { return buildIndex; }
    class Engine& Engine() const { return *engine; }

    // Objects.
    SceneObject& CreateObject(std::string objectName, SceneObject* parent = nullptr);
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots; }
    /// Object at a slash path from the root ("Road1/StartTrigger"); null if none.
    SceneObject* FindObject(std::string_view path) const;
    /// The first active object with this tag (depth-first), or null.
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    /// The one component of a type on an active object (the first in tree order), or null.
    template <typename T>
    T* Find() const;
    template <typename T>
    void FindAll(std::vector<T*>& out, bool includeInactive = false) const;

    /// Copies a template object (and everything below it) as a new root object at a world pose.
    /// References inside the template point into the copy. The copy is active if the template's
    /// own flag is. Components that cannot be copied are left out with one log line.
    SceneObject& CopyTemplate(const SceneObject& original, const Vec3& position, const Quat& rotation);

    /// Runs the first-initialisation pass (awake, enable) over every active object; after this,
    /// objects shown run their hooks at once. Called by the engine when the scene becomes active.
    void Begin();
    bool HasBegun() const { return begun; }
    /// True while Begin's first-initialisation pass runs.
    bool InFirstInitPass() const { return firstInitPass; }
    /// Runs `build` (adding objects and components) with every hook held back, as a template
    /// copy does; the caller wakes what it made.
    template <typename Fn>
    void BuildWithoutHooks(Fn&& build) {
        const bool wasBegun = begun;
        begun = false;
        build();
        begun = wasBegun;
    }
    /// Disables every component and stops every routine (the scene is being unloaded).
    void End();
    /// Expires when the scene ends: post main-thread work for this scene with it, and the work
    /// is dropped if the scene has gone by the time it would run.
    MainThreadQueue::Lifetime Lifetime() const { return alive; }
    /// While set, only this object and what lies below it take input (scripted presses, the
    /// pause key): an advertisement over the screen. Null: everything does.
    void SetModalObject(SceneObject* object) { modal = object; }
    SceneObject* ModalObject() const { return modal; }
    /// True if no modal object is set or `object` is it or lies below it.
    bool TakesInput(const SceneObject& object) const;

    // Frame-loop passes, called by the engine.
    void RunPendingStarts();
    void RunFixedStep();
    void RunFrame();
    void RunLateFrame();
    RoutineScheduler& Routines() { return routines; }

    /// The scene's system of type T, created on first use (or taken from PrepareSystem).
    template <typename T>
    T& System();
    /// Starts making the scene's system of type T on the engine's set-up crew, for a scene that
    /// will need it soon while the main thread still has other work: the physics system's
    /// Bullet pools cost a few hundred microseconds, most of them page faults. System<T>() takes
    /// it, waiting if need be. T's constructor must touch nothing but what it makes itself. Does
    /// nothing if the system exists or is being made, or the crew has no thread; FindSystem does
    /// not see a system still being made.
    template <typename T>
    void PrepareSystem();
    template <typename T>
    T* FindSystem() const;
    /// The first system that also implements T (an interface a room above offers), or null.
    template <typename T>
    T* FindSystemImplementing() const {
        for (const auto& e : systems)
            if (auto* t = dynamic_cast<T*>(e.system.get())) return t;
        return nullptr;
    }

    // Used by SceneObject and Component.
    void ComponentBecameActive(Component& c);
    void ComponentBecameInactive(Component& c);

private:
    class Engine* engine;
    std::string name;
    int buildIndex;
    bool begun = false;
    bool firstInitPass = false;
    bool ended = false;
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);
    SceneObject* modal = nullptr;
    std::vector<std::unique_ptr<SceneObject>> roots;
    HookList frameList{0};
    HookList fixedList{1};
    HookList lateList{2};
    std::vector<Component*> pendingStarts;
    RoutineScheduler routines;
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    std::vector<SystemEntry> systems;
    struct PreparedSystem {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;  // the task's until it was waited for
        SetupCrew::Ticket task;
    };
    std::vector<std::unique_ptr<PreparedSystem>> preparing;
    bool Preparing(std::type_index type) const;
    void Prepare(std::type_index type, std::function<std::unique_ptr<SceneSystem>()> make);
    /// Moves a system of `type` that PrepareSystem started into `systems` once made; null if
    /// none was started. Rethrows what its making threw.
    SceneSystem* TakePrepared(std::type_index type);
};

template <typename T>
T* Scene::Find() const {
    for (const auto& r : roots)
        if (T* t = r->GetComponentInChildren<T>(false)) return t;
    return nullptr;
}

template <typename T>
void Scene::FindAll(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& r : roots) r->GetComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T& Scene::System() {
    if (T* s = FindSystem<T>()) return *s;
    if (!preparing.empty())
        if (SceneSystem* s = TakePrepared(std::type_index(typeid(T)))) return static_cast<T&>(*s);
    systems.push_back(SystemEntry{std::type_index(typeid(T)), std::make_unique<T>(*this)});
    return static_cast<T&>(*systems.back().system);
}

template <typename T>
void Scene::PrepareSystem() {
    const std::type_index type(typeid(T));
    if (FindSystem<T>() || Preparing(type)) return;
    Prepare(type, [this] { return std::unique_ptr<SceneSystem>(std::make_unique<T>(*this)); });
}

template <typename T>
T* Scene::FindSystem() const {
    for (const auto& e : systems)
        if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.system.get());
    return nullptr;
}

}  // namespace racer
