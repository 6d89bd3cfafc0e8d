#pragma once
// A scene object: name, tag, physics layer, its own active flag, a local transform, ordered
// children and components. It counts as active only if it and all its ancestors are.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Math.h"

namespace racer {

class Scene;
class SceneObject;

/// Content an object gets only when it is first shown: a scene file's generator whose result
/// would cost memory and load time while the object stays hidden (the roads not raced on).
class PendingContent {
public:
    virtual ~PendingContent() = default;
    /// Fills `target` with children and components. Runs once, on the main thread; no hook runs
    /// while it does (the object's becoming active follows, as for an object just shown).
    virtual void Build(SceneObject& target) = 0;
};

class SceneObject {
public:
    SceneObject(class Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool HasTag(std::string_view value) const { return tag == value; }
    /// Physics layer, 0..31.
    int Layer() const { return layer; }
    void SetLayer(int value) { layer = value; }

    /// Own flag; shows or hides the object and everything below it, running the hooks that follow.
    bool OwnActive() const { return ownActive; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    // Hierarchy.
    SceneObject* Parent() const { return parent; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children; }
    /// Direct child by name, or a path "A/B/C" below this object; null if none.
    SceneObject* Find(std::string_view path) const;
    /// Slash-separated names from the scene root.
    std::string Path() const;
    /// Makes a new child (inactive-safe: hooks run as for any object shown in a running scene).
    SceneObject& CreateChild(std::string childName);
    /// Content to build when this object is first active in a begun scene (replaces any not yet built).
    void SetPendingContent(std::unique_ptr<PendingContent> content) { pendingContent = std::move(content); }
    bool HasPendingContent() const { return pendingContent != nullptr; }
    /// The content still to build, or null (owned by this object).
    PendingContent* Pending() const { return pendingContent.get(); }
    /// Builds the pending content now, for a set-up that must read it before the engine would
    /// build it; nothing if there is none. Its children and components come before the ones
    /// the object already had, as if built when the scene loaded. Shown in a running scene,
    /// the new components become active at once; during the scene's first-initialisation pass
    /// they wait for the pass to reach this object, as every component of the scene does.
    void BuildPendingContent();
    /// Appends every active object below this one in depth-first order (children follow their
    /// parent before its next sibling); this object itself is left out.
    void CollectActiveDescendants(std::vector<SceneObject*>& out) const;

    // Transform. Local values are relative to the parent; world values to the scene.
    const Vec3& LocalPosition() const { return localPosition; }
    const Quat& LocalRotation() const { return localRotation; }
    const Vec3& LocalScale() const { return localScale; }
    void SetLocalPosition(const Vec3& p) { localPosition = p; TransformChanged(); }
    void SetLocalRotation(const Quat& r) {
        localRotation = r;
        inverseStale = true;
        TransformChanged();
    }
    void SetLocalScale(const Vec3& s) {
        localScale = s;
        unitScale = s == Vec3(1.0f);
        TransformChanged();
    }
    /// World position and rotation, cached until this object or one above it moves: the
    /// same values (bit for bit) as walking up the parents each time.
    Vec3 Position() const;
    Quat Rotation() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetPositionAndRotation(const Vec3& world, const Quat& rotation);
    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }
    /// World point of a point given in this object's local space (scale included).
    Vec3 TransformPoint(const Vec3& local) const;
    /// This object's local space point of a world point.
    Vec3 InverseTransformPoint(const Vec3& world) const;
    /// Euler angles in degrees (yaw about Y, pitch about X, roll about Z) of the world rotation.
    Vec3 EulerAngles() const;

    // Components.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    /// Adds a component made elsewhere (the scene loader, template copies); the type describes it.
    Component& AdoptComponent(std::unique_ptr<Component> component, const ComponentType& type);

    class Scene& Scene() const { return *scene; }

    // Contact hooks: tell every enabled component of this object.
    void SendTriggerBegin(const ContactReport& c);
    void SendTriggerPersist(const ContactReport& c);
    void SendTriggerEnd(const ContactReport& c);
    void SendCollisionBegin(const ContactReport& c);
    void SendCollisionPersist(const ContactReport& c);
    void SendCollisionEnd(const ContactReport& c);

private:
    friend class Scene;
    void OnHierarchyActiveChanged(bool nowActive);
    // Builds the pending content with hooks held back; true if there was any.
    bool BuildPendingContentQuietly();
    void AttachChild(std::unique_ptr<SceneObject> child);
    // Marks the cached world values of this object and everything below it stale. A fresh
    // cache is only ever filled after its parent's, so below a stale object all are stale
    // and the walk stops there.
    void TransformChanged();
    void RefreshWorld() const;
    void RefreshWorldIfStale() const {
        if (worldStale) RefreshWorld();
    }

    class Scene* scene;
    std::string name;
    std::string tag;
    int layer = 0;
    bool ownActive = true;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::unique_ptr<PendingContent> pendingContent;
    Vec3 localPosition{0.0f};
    Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale{1.0f};
    // glm::inverse(localRotation), made when first needed after a change (the point
    // transforms back to local space run every step for the cars' bodies and sensors).
    mutable Quat inverseLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool inverseStale = false;
    // localScale is exactly (1, 1, 1): multiplying and dividing by it change nothing, to the bit.
    bool unitScale = true;
    mutable bool worldStale = true;
    mutable Vec3 worldPosition{0.0f};
    mutable Quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

template <typename T, typename... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AdoptComponent(std::move(c), ComponentTypeOf<T>());
    return ref;
}

/// The component as a T, or null. A final T is matched by its exact type, which is cheaper than a
/// cast that searches the class tree (scene-wide searches test every component of the scene).
template <typename T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_final_v<T>) return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else return dynamic_cast<T*>(c);
}

template <typename T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components)
        if (auto* t = ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& c : components)
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    for (const auto& child : children) child->GetComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T* ResolveComponentOn(SceneObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
}

template <typename T>
void FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>>::Remap(T*& v, const ObjectRemap& m) {
    if (!v) return;
    auto it = m.find(&v->Object());
    if (it == m.end()) return;
    // The k-th component of its type on the original is the k-th of that type on the copy (a
    // component that could not be copied shifts the others' places, not their order by type).
    const ComponentType& type = v->Type();
    int k = 0;
    for (const auto& c : v->Object().Components()) {
        if (c.get() == v) break;
        if (&c->Type() == &type) ++k;
    }
    for (const auto& c : it->second->Components()) {
        if (&c->Type() != &type) continue;
        if (k-- == 0) {
            v = static_cast<T*>(c.get());
            return;
        }
    }
    v = nullptr;  // left out of the copy: better none than another component
}

}  // namespace racer
