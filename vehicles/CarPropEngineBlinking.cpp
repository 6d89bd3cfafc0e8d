// The blinking spell after a respawn and at the start: body colliders and gravity off while the
// car flickers, then a few seconds in which no new respawn is tried.
#include "vehicles/CarPropEngine.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/render/MaterialSlots.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/PhysicsWheel.h"

namespace racer {

namespace {

constexpr float kBlinkHalfPeriod = 0.1f;    // s of game time
constexpr int kBlinkCount = 6;
constexpr float kProtectionAfterBlink = 3.0f;  // s of real time

}  // namespace

Routine CarPropEngine::BeginBlinking() {
    SceneObject& car = Object();
    BlinkSpell& spell = TakeBlinkSpell();
    // A spell stopped before its end (the car hidden, the scene closed) still gives its lists
    // back and no longer counts as live.
    struct Release {
        BlinkSpells& spells;
        BlinkSpell& spell;
        ~Release() {
            if (!spell.inUse) return;
            spell.inUse = false;
            --spells.live;
        }
    } release{blinkSpells, spell};

    // Every collider of the car goes off, then the wheels come back: only they touch the world.
    car.GetComponentsInChildren<Collider>(spell.colliders);
    for (Collider* collider : spell.colliders) collider->SetEnabled(false);
    if (body) body->SetUseGravity(false);
    for (PhysicsWheel* wheel : {wheelRR, wheelRL, wheelFR, wheelFL})
        if (wheel) wheel->SetEnabled(true);
    spell.objects.push_back(&car);
    car.CollectActiveDescendants(spell.objects);
    // The renderer's mesh component is the one that offers material slots; finding it by that
    // interface keeps this layer free of the renderer.
    for (SceneObject* object : spell.objects)
        for (const auto& component : object->Components())
            if (dynamic_cast<MaterialSlots*>(component.get())) spell.meshes.push_back(component.get());
    co_await WaitSeconds(kBlinkHalfPeriod);

    for (int i = 0; i < kBlinkCount; ++i) {
        SetMeshesShown(spell, false);
        co_await WaitSeconds(kBlinkHalfPeriod);
        SetMeshesShown(spell, true);
        if (i < kBlinkCount - 1) co_await WaitSeconds(kBlinkHalfPeriod);
    }

    EndBlinkSpell(spell);

    co_await WaitRealSeconds(kProtectionAfterBlink);
    awaitingRespawn = false;
}

CarPropEngine::BlinkSpell& CarPropEngine::TakeBlinkSpell() {
    ++blinkSpells.live;
    for (BlinkSpell& spell : blinkSpells.spells)
        if (!spell.inUse) {
            spell.inUse = true;
            spell.colliders.clear();
            spell.objects.clear();
            spell.meshes.clear();
            return spell;
        }
    BlinkSpell& spell = blinkSpells.spells.emplace_back();
    spell.inUse = true;
    return spell;
}

void CarPropEngine::EndBlinkSpell(BlinkSpell& spell) {
    spell.inUse = false;
    --blinkSpells.live;
    if (blinkSpells.live == 0) {
        for (Collider* collider : spell.colliders) collider->SetEnabled(true);
        if (body) body->SetUseGravity(true);
        return;
    }
    // Another spell still flickers: the colliders stay off until it ends, and it switches on
    // any of this spell's that it did not collect itself (a part shown in between).
    for (BlinkSpell& other : blinkSpells.spells) {
        if (!other.inUse) continue;
        for (Collider* collider : spell.colliders)
            if (std::find(other.colliders.begin(), other.colliders.end(), collider) == other.colliders.end())
                other.colliders.push_back(collider);
        return;
    }
}

void CarPropEngine::SetMeshesShown(const BlinkSpell& spell, bool shown) {
    for (Component* mesh : spell.meshes) mesh->SetEnabled(shown);
}

}  // namespace racer
