#include "platform/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Engine.h"

namespace racer {

void HookList::Add(Component* c) {
    c->hookSlot[slot] = static_cast<int>(items.size());
    items.push_back(c);
}

void HookList::Remove(Component* c) {
    const int i = c->hookSlot[slot];
    if (i < 0) return;
    items[static_cast<std::size_t>(i)] = nullptr;
    c->hookSlot[slot] = -1;
    ++holes;
    if (iterating == 0) Compact();
}

void HookList::Compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < items.size(); ++r) {
        if (!items[r]) continue;
        items[w] = items[r];
        items[w]->hookSlot[slot] = static_cast<int>(w);
        ++w;
    }
    items.resize(w);
    holes = 0;
}

Scene::Scene(class Engine& engine, std::string name, int buildIndex)
    : engine(&engine), name(std::move(name)), buildIndex(buildIndex), routines(engine.Time()) {}

Scene::~Scene() {
    routines.StopEverything();
    // A system still being made is waited for: its task writes into this scene's list.
    for (const auto& p : preparing) Engine().Crew().Wait(p->task);
    // Objects go before systems: a component's destructor may still unregister from its system.
    roots.clear();
    systems.clear();
    preparing.clear();
}

bool Scene::Preparing(std::type_index type) const {
    return std::any_of(preparing.begin(), preparing.end(), [type](const auto& p) { return p->type == type; });
}

void Scene::Prepare(std::type_index type, std::function<std::unique_ptr<SceneSystem>()> make) {
    auto entry = std::make_unique<PreparedSystem>(PreparedSystem{type, nullptr, nullptr});
    PreparedSystem* slot = entry.get();
    std::function<void()> work = [slot, make = std::move(make)] { slot->system = make(); };
    slot->task = Engine().Crew().Post(work);
    if (slot->task) preparing.push_back(std::move(entry));  // else made on first use, as always
}

SceneSystem* Scene::TakePrepared(std::type_index type) {
    auto it = std::find_if(preparing.begin(), preparing.end(), [type](const auto& p) { return p->type == type; });
    if (it == preparing.end()) return nullptr;
    std::unique_ptr<PreparedSystem> entry = std::move(*it);
    preparing.erase(it);
    if (std::exception_ptr failure = Engine().Crew().Wait(entry->task)) std::rethrow_exception(failure);
    systems.push_back(SystemEntry{type, std::move(entry->system)});
    return systems.back().system.get();
}

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(objectName));
    SceneObject& ref = *obj;
    if (parent) parent->AttachChild(std::move(obj));
    else roots.push_back(std::move(obj));
    // A new object is active by default; in a running scene it has no components yet, so there
    // is nothing to wake until components are added (AdoptComponent does that).
    return ref;
}

SceneObject* Scene::FindObject(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& r : roots) {
        if (r->Name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

namespace {
SceneObject* FindTagBelow(const SceneObject& o, std::string_view tag) {
    if (!o.OwnActive()) return nullptr;
    if (o.Tag() == tag) return const_cast<SceneObject*>(&o);
    for (const auto& c : o.Children())
        if (SceneObject* f = FindTagBelow(*c, tag)) return f;
    return nullptr;
}
void FindAllTagBelow(const SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out) {
    if (!o.OwnActive()) return;
    if (o.Tag() == tag) out.push_back(const_cast<SceneObject*>(&o));
    for (const auto& c : o.Children()) FindAllTagBelow(*c, tag, out);
}
}  // namespace

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& r : roots)
        if (SceneObject* f = FindTagBelow(*r, tag)) return f;
    return nullptr;
}

void Scene::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (const auto& r : roots) FindAllTagBelow(*r, tag, out);
}

namespace {
void BuildPendingBelow(SceneObject& o) {
    o.BuildPendingContent();
    for (std::size_t i = 0; i < o.Children().size(); ++i) BuildPendingBelow(*o.Children()[i]);
}

void CopyTree(Scene& scene, const SceneObject& from, SceneObject* parent, ObjectRemap& map,
              std::vector<std::pair<const Component*, Component*>>& copies, SceneObject*& top) {
    SceneObject& to = scene.CreateObject(from.Name(), parent);
    if (!top) top = &to;
    to.SetTag(from.Tag());
    to.SetLayer(from.Layer());
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    map[&from] = &to;
    for (const auto& child : from.Children()) CopyTree(scene, *child, &to, map, copies, top);
    // Flags are set by the caller once the whole tree exists, so no hook sees half a copy.
    for (const auto& c : from.Components()) copies.emplace_back(c.get(), nullptr);
}
}  // namespace

SceneObject& Scene::CopyTemplate(const SceneObject& original, const Vec3& position, const Quat& rotation) {
    // A copy is of the whole template, content not yet shown included.
    BuildPendingBelow(const_cast<SceneObject&>(original));
    ObjectRemap map;
    std::vector<std::pair<const Component*, Component*>> copies;
    SceneObject* top = nullptr;
    // Build the tree inactive so that components are attached without hooks running.
    const bool wasBegun = begun;
    begun = false;
    CopyTree(*this, original, nullptr, map, copies, top);
    top->SetPositionAndRotation(position, rotation);
    for (auto& [from, to] : copies) {
        const ComponentType& type = from->Type();
        if (!type.clone) {
            engine->Log().Info("instantiate: component " + type.name + " on " + from->Object().Path() +
                               " cannot be copied; left out");
            continue;
        }
        SceneObject* target = map[&from->Object()];
        to = &target->AdoptComponent(std::unique_ptr<Component>(type.clone(*from)), type);
    }
    for (auto& [from, to] : copies) {
        if (!to) continue;
        for (const FieldInfo& f : to->Type().fields)
            if (f.remap) f.remap(*to, map);
    }
    for (auto& [from, to] : map) to->ownActive = from->ownActive;
    top->ownActive = original.ownActive;
    begun = wasBegun;
    if (begun && top->OwnActive()) {
        // Wake the copy's components as the first-initialisation pass would.
        top->ownActive = false;
        top->SetActive(true);
    }
    return *top;
}

void Scene::Begin() {
    if (begun) return;
    begun = true;
    firstInitPass = true;
    // Every component of the scene wakes (and is enabled) before any of them starts. The walk
    // goes in tree order and wakes each object's components as it reaches them, so content
    // that waits for its first showing is built at its place in the order, and not at all
    // for an object an earlier awake hid (the race set-up switches roads off).
    std::vector<SceneObject*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    std::vector<Component*> active;
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->ActiveInHierarchy()) continue;
        o->BuildPendingContentQuietly();
        const std::size_t first = active.size();
        for (auto& c : o->components) active.push_back(c.get());
        for (std::size_t i = first; i < active.size(); ++i) {
            Component* c = active[i];
            if (!c->owner->ActiveInHierarchy()) break;  // an awake just hid its own object
            if (!c->awoken) {
                c->awoken = true;
                c->OnFirstInit();
            }
        }
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) stack.push_back(it->get());
    }
    firstInitPass = false;
    for (Component* c : active)
        if (c->IsActiveAndEnabled() && !c->hooksRegistered) ComponentBecameActive(*c);
}

bool Scene::TakesInput(const SceneObject& object) const {
    if (!modal) return true;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o == modal) return true;
    return false;
}

void Scene::End() {
    if (ended) return;
    ended = true;
    alive.reset();
    routines.StopEverything();
    for (auto& r : roots)
        if (r->OwnActive()) r->OnHierarchyActiveChanged(false);
}

void Scene::ComponentBecameActive(Component& c) {
    if (!c.owner->ActiveInHierarchy()) return;
    if (!c.awoken) {
        c.awoken = true;
        c.OnFirstInit();
        if (!c.owner->ActiveInHierarchy()) return;  // its awake hid the object again
    }
    if (!c.enabled || c.hooksRegistered) return;
    c.hooksRegistered = true;
    const std::uint32_t hooks = c.type->hooks;
    if (hooks & kHookFrame) frameList.Add(&c);
    if (hooks & kHookFixedStep) fixedList.Add(&c);
    if (hooks & kHookLateFrame) lateList.Add(&c);
    if (!c.started && !c.startPending) {
        c.startPending = true;
        pendingStarts.push_back(&c);
    }
    c.OnBecameActive();
}

void Scene::ComponentBecameInactive(Component& c) {
    if (c.hooksRegistered) {
        c.hooksRegistered = false;
        frameList.Remove(&c);
        fixedList.Remove(&c);
        lateList.Remove(&c);
        c.OnBecameInactive();
    }
    // Routines end with the object, not with the component's enabled flag.
    if (!c.owner->ActiveInHierarchy()) routines.StopAll(c);
}

void Scene::RunPendingStarts() {
    // Starts may show objects whose components then join the list: loop until it is empty.
    for (std::size_t i = 0; i < pendingStarts.size(); ++i) {
        Component* c = pendingStarts[i];
        c->startPending = false;
        if (c->started) continue;
        if (!c->IsActiveAndEnabled()) continue;  // started when it is next enabled
        c->started = true;
        c->OnStart();
    }
    pendingStarts.clear();
}

void Scene::RunFixedStep() {
    RunPendingStarts();
    fixedList.ForEach([](Component& c) { c.OnFixedStep(); });
    // Shown during the hooks above: started before the physics reports its first contacts.
    RunPendingStarts();
    const float dt = engine->Time().FixedDelta();
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i].system->FixedStep(dt);
    routines.RunFixedStepPass();
}

void Scene::RunFrame() {
    RunPendingStarts();
    frameList.ForEach([](Component& c) { c.OnFrame(); });
    routines.RunFramePass();
    for (std::size_t i = 0; i < systems.size(); ++i) systems[i].system->Frame();
}

void Scene::RunLateFrame() {
    RunPendingStarts();  // shown during the frame: started before its first late frame
    lateList.ForEach([](Component& c) { c.OnLateFrame(); });
}

}  // namespace racer
