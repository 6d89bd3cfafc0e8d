/*
 * Keeps a tree of objects consistent in two respects: which components are awake and where each
 * object stands in the world. Showing an object walks its subtree, building held-back content
 * before telling the scene about the components. Local position, rotation and scale are the stored
 * truth; setters mark cached world poses stale and readers refill them parent first. The point
 * transforms walk the local values instead. The last function fills an object list from a path in
 * loaded data.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"

namespace racer {

SceneObject::SceneObject(class Scene& scene, std::string name) : scene(&scene), name(std::move(name)) {}
SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent)
        if (!o->ownActive) return false;
    return true;
}

// Under a hidden parent, or before the scene has begun, only the flag changes. The hooks then come
// from the walk that shows the parent, or from the scene's first pass.
void SceneObject::SetActive(bool value) {
    if (ownActive == value) return;
    const bool parentActive = !parent || parent->ActiveInHierarchy();
    ownActive = value;
    if (!parentActive || !scene->HasBegun()) return;
    OnHierarchyActiveChanged(value);
}

void SceneObject::OnHierarchyActiveChanged(bool nowActive) {
    // Built before the hooks below, so what it adds becomes active with the rest.
    if (nowActive) BuildPendingContentQuietly();
    // Parents first on the way up (awake/enable), children first on the way down would match
    // some engines; the game relies on neither, so both go in tree order.
    for (auto& c : components) {
        if (nowActive) scene->ComponentBecameActive(*c);
        else scene->ComponentBecameInactive(*c);
    }
    // A child hidden by its own flag was inactive before and stays so, hence nothing below it
    // changes either.
    for (auto& child : children)
        if (child->ownActive) child->OnHierarchyActiveChanged(nowActive);
}

bool SceneObject::BuildPendingContentQuietly() {
    if (!pendingContent) return false;
    // Taken out first: built once, even if building shows or asks for this object again.
    std::unique_ptr<PendingContent> content = std::move(pendingContent);
    // Build appends, so these sizes mark where the new entries begin. Old children a, b and a
    // built c stand as a, b, c, and the rotation turns that into c, a, b.
    const std::size_t oldChildren = children.size();
    const std::size_t oldComponents = components.size();
    scene->BuildWithoutHooks([&] { content->Build(*this); });
    std::rotate(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(oldChildren), children.end());
    std::rotate(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(oldComponents), components.end());
    return true;
}

void SceneObject::BuildPendingContent() {
    const std::size_t oldChildren = children.size();
    const std::size_t oldComponents = components.size();
    if (!BuildPendingContentQuietly()) return;
    // The new components stay asleep here: the scene's pass wakes them later, or the walk that
    // shows this object does.
    if (!scene->HasBegun() || scene->InFirstInitPass() || !ActiveInHierarchy()) return;
    // New ones now stand first; wake them as if they had just been shown.
    const std::size_t newComponents = components.size() - oldComponents;
    const std::size_t newChildren = children.size() - oldChildren;
    for (std::size_t i = 0; i < newComponents; ++i) scene->ComponentBecameActive(*components[i]);
    for (std::size_t i = 0; i < newChildren; ++i)
        if (children[i]->ownActive) children[i]->OnHierarchyActiveChanged(true);
}

// An empty path gives this object itself. Of children sharing a name the first is taken, with no
// second try if the rest of the path fails below it. Hidden objects are found too.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : cur->children)
            if (c->name == part) { next = c.get(); break; }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
    if (!parent) return name;
    return parent->Path() + "/" + name;
}

SceneObject& SceneObject::CreateChild(std::string childName) {
    return scene->CreateObject(std::move(childName), this);
}

void SceneObject::AttachChild(std::unique_ptr<SceneObject> child) {
    child->parent = this;
    child->worldStale = false;  // so that the walk below reaches its whole subtree
    child->TransformChanged();
    children.push_back(std::move(child));
}

void SceneObject::CollectActiveDescendants(std::vector<SceneObject*>& out) const {
    for (const auto& c : children) {
        if (!c->ownActive) continue;
        out.push_back(c.get());
        c->CollectActiveDescendants(out);
    }
}

void SceneObject::TransformChanged() {
    if (worldStale) return;
    worldStale = true;
    for (const auto& child : children) child->TransformChanged();
}

void SceneObject::RefreshWorld() const {
    if (!parent) {
        worldPosition = localPosition;
        worldRotation = localRotation;
    } else {
        // The parent's worldRotation is read directly below, so it must be fresh first.
        parent->RefreshWorldIfStale();
        // The parents' own point transform, so the cached value is the one the walk gives.
        worldPosition = parent->TransformPoint(localPosition);
        worldRotation = parent->worldRotation * localRotation;
    }
    worldStale = false;
}

Vec3 SceneObject::Position() const {
    RefreshWorldIfStale();
    return worldPosition;
}

Quat SceneObject::Rotation() const {
    RefreshWorldIfStale();
    return worldRotation;
}

void SceneObject::SetPosition(const Vec3& world) {
    localPosition = parent ? parent->InverseTransformPoint(world) : world;
    TransformChanged();
}

void SceneObject::SetRotation(const Quat& world) {
    // Solves world = parent * local for local; normalising keeps rounding from building up over
    // repeated calls.
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * world) : world;
    inverseStale = true;
    TransformChanged();
}

void SceneObject::SetPositionAndRotation(const Vec3& world, const Quat& rotation) {
    SetPosition(world);
    SetRotation(rotation);
}

// Applies scale, rotation, offset, then the same for each ancestor. With offset (10, 0, 0), scale
// 2 and no rotation, (1, 0, 0) becomes (12, 0, 0) in the parent's space.
Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    const Vec3 p = localPosition + localRotation * (unitScale ? local : localScale * local);
    return parent ? parent->TransformPoint(p) : p;
}

// Undoes TransformPoint from the outermost ancestor inwards: (12 - 10) / 2 = 1 for the same
// figures. The scale is a divisor, so none of its components may be zero.
Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    const Vec3 inParent = parent ? parent->InverseTransformPoint(world) : world;
    if (inverseStale) {
        inverseLocalRotation = glm::inverse(localRotation);
        inverseStale = false;
    }
    const Vec3 local = inverseLocalRotation * (inParent - localPosition);
    return unitScale ? local : local / localScale;
}

Vec3 SceneObject::EulerAngles() const {
    // Yaw-pitch-roll (Y, X, Z) decomposition matching QuatFromEuler.
    const glm::mat3 m = glm::mat3_cast(Rotation());
    const Vec3 f = m[2];
    const Vec3 u = m[1];
    // The clamp stops a value that rounding pushed past 1 from making asin return NaN. A forward y
    // of 0.5 gives a pitch of -30, returned as 330.
    const float pitch = std::asin(glm::clamp(-f.y, -1.0f, 1.0f));
    const float yaw = std::atan2(f.x, f.z);
    // Roll is the angle from the up axis that pitch and yaw alone would give to the real one.
    // Looking straight up or down, yaw is arbitrary and roll makes up the difference.
    const Vec3 upNoRoll = QuatFromEuler(Vec3(glm::degrees(pitch), glm::degrees(yaw), 0.0f)) * kUp;
    const Vec3 rightNoRoll = QuatFromEuler(Vec3(glm::degrees(pitch), glm::degrees(yaw), 0.0f)) * kRight;
    const float roll = std::atan2(-glm::dot(u, rightNoRoll), glm::dot(u, upNoRoll));
    auto wrap = [](float deg) { return deg < 0.0f ? deg + 360.0f : deg; };
    return Vec3(wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll)));
}

// Owner, type and list entry are in place before the scene hears of the component, so its hooks
// can rely on them. The type is kept by address and must outlive the component.
Component& SceneObject::AdoptComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    component->owner = this;
    component->type = &type;
    Component& ref = *component;
    components.push_back(std::move(component));
    if (scene->HasBegun() && ActiveInHierarchy()) scene->ComponentBecameActive(ref);
    return ref;
}

// Components whose type does not override the hook are passed over before the active check,
// which walks the parents: most of a car's components listen to no contact.
#define RACER_SEND(Method, Hook, Bit)                                                          \
    void SceneObject::Method(const ContactReport& c) {                                         \
        for (std::size_t i = 0; i < components.size(); ++i) {                                  \
            Component* comp = components[i].get();                                            \
            if ((comp->type->hooks & (Bit)) && comp->started && comp->IsActiveAndEnabled()) \
                comp->Hook(c);                                                                 \
        }                                                                                      \
    }
// Hook and bit must name the same event, or listeners are skipped. The loop indexes and rereads
// the size each round, so a hook may append components; one not yet started hears nothing.
RACER_SEND(SendTriggerBegin, OnTriggerBegin, kHookTriggerBegin)
RACER_SEND(SendTriggerPersist, OnTriggerPersist, kHookTriggerPersist)
RACER_SEND(SendTriggerEnd, OnTriggerEnd, kHookTriggerEnd)
RACER_SEND(SendCollisionBegin, OnCollisionBegin, kHookCollisionBegin)
RACER_SEND(SendCollisionPersist, OnCollisionPersist, kHookCollisionPersist)
RACER_SEND(SendCollisionEnd, OnCollisionEnd, kHookCollisionEnd)
#undef RACER_SEND

}  // namespace racer

namespace racer {

// Lists the direct children, hidden ones included, in tree order; the pointers do not own them. On
// failure it sets e and leaves out untouched, since the list is cleared only once the parent is
// found.
bool LoadChildrenOf(std::vector<SceneObject*>& out, const FieldSource& s, std::string& e) {
    const FieldSource* path = s.Get("childrenOf");
    if (!path || !path->IsString()) {
        e = "expected an array or { \"childrenOf\": path }";
        return false;
    }
    SceneObject* parent = s.ResolveObject(path->AsString());
    if (!parent) {
        e = "no object at path \"" + path->AsString() + "\"";
        return false;
    }
    out.clear();
    for (const auto& child : parent->Children()) out.push_back(child.get());
    return true;
}

}  // namespace racer
