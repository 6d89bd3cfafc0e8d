#pragma once
// What the engine knows about a component type: its name in scene files, which per-step hooks
// it overrides, how to copy it (template copies) and the fields a scene file may set.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class SceneObject;

/// One field value of a scene file, as the loader hands it to a field; the loader implements it
/// over its JSON so this header stays free of the parser.
class FieldSource {
public:
    virtual ~FieldSource() = default;
    virtual bool IsNumber() const = 0;
    virtual bool IsBool() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsArray() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool IsObject() const = 0;
    virtual double AsNumber() const = 0;
    virtual bool AsBool() const = 0;
    virtual std::string AsString() const = 0;
    virtual std::size_t Size() const = 0;
    /// Element of an array (valid while this source lives).
    virtual const FieldSource& At(std::size_t index) const = 0;
    /// Member of an object value, or null if absent (valid while this source lives).
    virtual const FieldSource* Get(std::string_view key) const = 0;
    /// The object a reference names ("Parent/Child" from the scene root); null if none.
    virtual SceneObject* ResolveObject(const std::string& path) const = 0;
};

/// Maps each object of a template to its copy, so references inside a copied template point into
/// the copy rather than back into the template.
using ObjectRemap = std::unordered_map<const SceneObject*, SceneObject*>;

/// How a field of type T reads from a scene file and is re-pointed in a template copy.
template <typename T, typename Enable = void>
struct FieldTraits;

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const FieldSource&, std::string& error)> load;
    std::function<void(Component&, const ObjectRemap&)> remap;  // may be empty
};

struct ComponentType {
    std::string name;                 ///< the name scene files use
    std::uint32_t hooks = 0;          ///< HookBits it overrides
    std::function<Component*(const Component&)> clone;  ///< copy of a component's settings
    std::vector<FieldInfo> fields;    ///< in declaration order
    /// Public operations that take no arguments, by name: what buttons and toggles call.
    std::vector<std::pair<std::string, std::function<void(Component&)>>> operations;

    const std::function<void(Component&)>* FindOperation(std::string_view opName) const {
        for (const auto& [n, fn] : operations)
            if (n == opName) return &fn;
        return nullptr;
    }
    /// Declares an operation a button or toggle may call; returns *this to chain.
    template <typename C>
    ComponentType& Operation(std::string opName, void (C::*method)()) {
        operations.emplace_back(std::move(opName), [method](Component& c) { (static_cast<C&>(c).*method)(); });
        return *this;
    }

    const FieldInfo* FindField(std::string_view fieldName) const {
        for (const auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }

    /// Declares a scene field; returns *this to chain.
    template <typename C, typename T>
    ComponentType& Field(std::string fieldName, T C::*member);
};

template <typename C>
std::uint32_t HookMaskOf() {
    std::uint32_t mask = 0;
    // A type that does not override a hook names the base's member, whose class is Component.
    if constexpr (!std::is_same_v<decltype(&C::OnFrame), void (Component::*)()>) mask |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&C::OnFixedStep), void (Component::*)()>)
        mask |= kHookFixedStep;
    if constexpr (!std::is_same_v<decltype(&C::OnLateFrame), void (Component::*)()>)
        mask |= kHookLateFrame;
    // The contact hooks: a body's contacts are told only to the components that listen.
    using ContactHook = void (Component::*)(const ContactReport&);
    if constexpr (!std::is_same_v<decltype(&C::OnTriggerBegin), ContactHook>) mask |= kHookTriggerBegin;
    if constexpr (!std::is_same_v<decltype(&C::OnTriggerPersist), ContactHook>) mask |= kHookTriggerPersist;
    if constexpr (!std::is_same_v<decltype(&C::OnTriggerEnd), ContactHook>) mask |= kHookTriggerEnd;
    if constexpr (!std::is_same_v<decltype(&C::OnCollisionBegin), ContactHook>) mask |= kHookCollisionBegin;
    if constexpr (!std::is_same_v<decltype(&C::OnCollisionPersist), ContactHook>) mask |= kHookCollisionPersist;
    if constexpr (!std::is_same_v<decltype(&C::OnCollisionEnd), ContactHook>) mask |= kHookCollisionEnd;
    return mask;
}

/// The one descriptor of type C (its name defaults to the C++ name until registered).
template <typename C>
ComponentType& ComponentTypeOf() {
    static ComponentType type = [] {
        ComponentType t;
        t.name = typeid(C).name();
        t.hooks = HookMaskOf<C>();
        if constexpr (std::is_copy_constructible_v<C>)
            t.clone = [](const Component& c) -> Component* { return new C(static_cast<const C&>(c)); };
        return t;
    }();
    return type;
}

template <typename C, typename T>
ComponentType& ComponentType::Field(std::string fieldName, T C::*member) {
    FieldInfo info;
    info.name = fieldName;
    info.load = [member](Component& c, const FieldSource& src, std::string& error) {
        return FieldTraits<T>::Load(static_cast<C&>(c).*member, src, error);
    };
    if constexpr (requires(T& v, const ObjectRemap& m) { FieldTraits<T>::Remap(v, m); }) {
        info.remap = [member](Component& c, const ObjectRemap& m) {
            FieldTraits<T>::Remap(static_cast<C&>(c).*member, m);
        };
    }
    fields.push_back(std::move(info));
    return *this;
}

// ---- field kinds ----

template <>
struct FieldTraits<bool> {
    static bool Load(bool& v, const FieldSource& s, std::string& e) {
        if (s.IsBool()) { v = s.AsBool(); return true; }
        if (s.IsNumber()) { v = s.AsNumber() != 0.0; return true; }
        e = "expected true or false";
        return false;
    }
};

template <typename T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Load(T& v, const FieldSource& s, std::string& e) {
        if (!s.IsNumber()) { e = "expected a number"; return false; }
        const double d = s.AsNumber();
        // The range first: converting a number the type cannot hold is undefined (and a layer of
        // 4294967296 would silently become 0).
        const double low = static_cast<double>(std::numeric_limits<T>::lowest());
        const double high = static_cast<double>(std::numeric_limits<T>::max());
        // (high + 1 is exact for 32-bit types and rounds to 2^63 or 2^64 for 64-bit ones.)
        const bool inRange = std::is_integral_v<T> ? d >= low && d < high + 1.0 : d >= low && d <= high;
        if (!inRange) {
            e = std::is_integral_v<T> ? "expected a whole number within " + std::to_string(std::numeric_limits<T>::lowest()) +
                                            ".." + std::to_string(std::numeric_limits<T>::max())
                                      : std::string("expected a finite number");
            return false;
        }
        if constexpr (std::is_integral_v<T>) {
            if (d != std::trunc(d)) { e = "expected a whole number"; return false; }
        }
        v = static_cast<T>(d);
        return true;
    }
};

template <>
struct FieldTraits<std::string> {
    static bool Load(std::string& v, const FieldSource& s, std::string& e) {
        if (!s.IsString()) { e = "expected a string"; return false; }
        v = s.AsString();
        return true;
    }
};

template <int N>
inline bool LoadFloats(float* out, const FieldSource& s, std::string& e) {
    if (!s.IsArray() || s.Size() != N) { e = "expected an array of " + std::to_string(N) + " numbers"; return false; }
    for (int i = 0; i < N; ++i) {
        if (!s.At(i).IsNumber()) { e = "expected numbers"; return false; }
        const double d = s.At(i).AsNumber();
        if (!(std::fabs(d) <= std::numeric_limits<float>::max())) { e = "expected finite numbers"; return false; }
        out[i] = static_cast<float>(d);
    }
    return true;
}

template <>
struct FieldTraits<Vec2> {
    static bool Load(Vec2& v, const FieldSource& s, std::string& e) { return LoadFloats<2>(&v.x, s, e); }
};
template <>
struct FieldTraits<Vec3> {
    static bool Load(Vec3& v, const FieldSource& s, std::string& e) { return LoadFloats<3>(&v.x, s, e); }
};
template <>
struct FieldTraits<Vec4> {  // also colours, r g b a in 0..1
    static bool Load(Vec4& v, const FieldSource& s, std::string& e) { return LoadFloats<4>(&v.x, s, e); }
};
template <>
struct FieldTraits<Quat> {  // written as Euler angles in degrees
    static bool Load(Quat& v, const FieldSource& s, std::string& e) {
        Vec3 euler;
        if (!LoadFloats<3>(&euler.x, s, e)) return false;
        v = QuatFromEuler(euler);
        return true;
    }
};

/// Implemented in SceneObject.h (needs the object's component list).
template <typename T>
T* ResolveComponentOn(SceneObject* object);

template <>
struct FieldTraits<SceneObject*> {
    static bool Load(SceneObject*& v, const FieldSource& s, std::string& e) {
        if (s.IsNull()) { v = nullptr; return true; }
        if (!s.IsString()) { e = "expected an object path"; return false; }
        v = s.ResolveObject(s.AsString());
        if (!v) { e = "no object at path \"" + s.AsString() + "\""; return false; }
        return true;
    }
    static void Remap(SceneObject*& v, const ObjectRemap& m) {
        auto it = m.find(v);
        if (it != m.end()) v = it->second;
    }
};

template <typename T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Load(T*& v, const FieldSource& s, std::string& e) {
        if (s.IsNull()) { v = nullptr; return true; }
        if (!s.IsString()) { e = "expected an object path"; return false; }
        SceneObject* o = s.ResolveObject(s.AsString());
        if (!o) { e = "no object at path \"" + s.AsString() + "\""; return false; }
        v = ResolveComponentOn<T>(o);
        if (!v) { e = "object \"" + s.AsString() + "\" has no " + ComponentTypeOf<T>().name; return false; }
        return true;
    }
    static void Remap(T*& v, const ObjectRemap& m);  // in SceneObject.h
};

/// Fills `out` with the direct children, in order, of the object a { "childrenOf": path }
/// list names; false with `e` set if the source is not such a list or names no object.
bool LoadChildrenOf(std::vector<SceneObject*>& out, const FieldSource& s, std::string& e);

template <typename T>
struct FieldTraits<std::vector<T>> {
    static bool Load(std::vector<T>& v, const FieldSource& s, std::string& e) {
        if constexpr (std::is_same_v<T, SceneObject*>)
            if (s.IsObject()) return LoadChildrenOf(v, s, e);
        if (!s.IsArray()) { e = "expected an array"; return false; }
        v.clear();
        v.resize(s.Size());
        for (std::size_t i = 0; i < s.Size(); ++i) {
            if (!FieldTraits<T>::Load(v[i], s.At(i), e)) {
                e = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        return true;
    }
    static void Remap(std::vector<T>& v, const ObjectRemap& m) {
        if constexpr (requires(T& x) { FieldTraits<T>::Remap(x, m); })
            for (T& x : v) FieldTraits<T>::Remap(x, m);
    }
};

}  // namespace racer
