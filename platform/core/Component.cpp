/*
 * Gives components their shortcuts to engine services, their enable switch and their routine
 * calls. The shortcuts go from the owner object to its scene and on to the engine, so they need a
 * component that is already attached to an object.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"

namespace racer {

std::string_view ContactReport::OtherTag() const {
    return otherObject ? std::string_view(otherObject->Tag()) : std::string_view();
}

Scene& Component::Scene() const { return owner->Scene(); }
Engine& Component::Engine() const { return owner->Scene().Engine(); }
const Time& Component::Time() const { return Engine().Time(); }
Time& Component::MutableTime() const { return Engine().MutableTime(); }
Logger& Component::Log() const { return Engine().Log(); }
void Component::Log(std::string_view line) const { Engine().Log().Info(line); }
Store& Component::SavedState() const { return Engine().SavedState(); }
InputAxes& Component::Input() const { return Engine().Input(); }

bool Component::IsActiveAndEnabled() const { return enabled && owner && owner->ActiveInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    // Taken before the flag changes, since the result depends on it.
    const bool wasLive = IsActiveAndEnabled();
    enabled = value;
    // Without a begun scene and an active object only the flag is stored, and no notification goes
    // out.
    if (!owner || !owner->Scene().HasBegun() || !owner->ActiveInHierarchy()) return;
    if (!wasLive && value) owner->Scene().ComponentBecameActive(*this);
    else if (wasLive && !value) owner->Scene().ComponentBecameInactive(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
    // In effect this tests the object alone: a disabled component on an active object may still
    // start a routine.
    if (!IsActiveAndEnabled() && !(owner && owner->ActiveInHierarchy())) {
        Log("routine not started: object " + owner->Path() + " is inactive");
        return 0;
    }
    return Scene().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { Scene().Routines().Stop(id); }
void Component::StopAllRoutines() { Scene().Routines().StopAll(*this); }

}  // namespace racer
