#pragma once
// A behaviour attached to a scene object. The engine calls the hooks a type overrides; only
// components that override a per-step hook are visited each step.
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/ContactReport.h"
#include "platform/core/Routine.h"

namespace racer {

class Engine;
class SceneObject;
class Logger;
class Scene;
class Store;
class Time;
class InputAxes;
struct ComponentType;

/// Which hooks a component type overrides, found at compile time when it is added.
enum HookBits : std::uint32_t {
    kHookFrame = 1u << 0,
    kHookFixedStep = 1u << 1,
    kHookLateFrame = 1u << 2,
    kHookTriggerBegin = 1u << 3,
    kHookTriggerPersist = 1u << 4,
    kHookTriggerEnd = 1u << 5,
    kHookCollisionBegin = 1u << 6,
    kHookCollisionPersist = 1u << 7,
    kHookCollisionEnd = 1u << 8,
};

class Component {
public:
    Component() = default;
    Component(const Component& other) : enabled(other.enabled) {}  // copies settings, not links
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Hooks, all optional, all on the main thread.
    virtual void OnFirstInit() {}    ///< first-initialisation pass: once, before any OnStart of the scene
    virtual void OnBecameActive() {}   ///< became active and enabled
    virtual void OnBecameInactive() {}  ///< stopped being active or enabled
    virtual void OnStart() {}    ///< once, before its first frame or fixed step
    virtual void OnFrame() {}
    virtual void OnFixedStep() {}
    virtual void OnLateFrame() {}
    virtual void OnTriggerBegin(const ContactReport&) {}
    virtual void OnTriggerPersist(const ContactReport&) {}
    virtual void OnTriggerEnd(const ContactReport&) {}
    virtual void OnCollisionBegin(const ContactReport&) {}
    virtual void OnCollisionPersist(const ContactReport&) {}
    virtual void OnCollisionEnd(const ContactReport&) {}

    SceneObject& Object() const { return *owner; }
    class Scene& Scene() const;
    class Engine& Engine() const;
    const class Time& Time() const;
    class Time& MutableTime() const;
    Logger& Log() const;
    void Log(std::string_view line) const;
    Store& SavedState() const;
    InputAxes& Input() const;

    /// A disabled component gets no per-step hooks; its routines go on (they end with the object).
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Starts a timed routine owned by this component: its first part runs now, up to the first
    /// wait. Returns an id for StopRoutine; 0 if it finished at once.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    const ComponentType& Type() const { return *type; }

private:
    friend class SceneObject;
    friend class Scene;
    friend class HookList;
    friend class RoutineScheduler;

    SceneObject* owner = nullptr;
    const ComponentType* type = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool startPending = false;
    bool hooksRegistered = false;
    int hookSlot[3] = {-1, -1, -1};
    int routineCount = 0;
};

}  // namespace racer
