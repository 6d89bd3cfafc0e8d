// The blinking spell after a respawn and at the start: body colliders and gravity off while the
// car flickers, then a few seconds in which no new respawn is tried.
#include "vehicles/CarPropEngine.h"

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
    // Every collider of the car goes off, then the wheels come back: only they touch the world.
    blinkColliders.clear();
    car.GetComponentsInChildren<Collider>(blinkColliders);
    for (Collider* collider : blinkColliders) collider->SetEnabled(false);
    if (body) body->SetUseGravity(false);
    for (PhysicsWheel* wheel : {wheelRR, wheelRL, wheelFR, wheelFL})
        if (wheel) wheel->SetEnabled(true);
    blinkObjects.clear();
    blinkObjects.push_back(&car);
    car.CollectActiveDescendants(blinkObjects);
    // The renderer's mesh component is the one that offers material slots; finding it by that
    // interface keeps this layer free of the renderer.
    blinkMeshes.clear();
    for (SceneObject* object : blinkObjects)
        for (const auto& component : object->Components())
            if (dynamic_cast<MaterialSlots*>(component.get())) blinkMeshes.push_back(component.get());
    co_await WaitSeconds(kBlinkHalfPeriod);

    for (int i = 0; i < kBlinkCount; ++i) {
        SetMeshesShown(false);
        co_await WaitSeconds(kBlinkHalfPeriod);
        SetMeshesShown(true);
        if (i < kBlinkCount - 1) co_await WaitSeconds(kBlinkHalfPeriod);
    }

    for (Collider* collider : blinkColliders) collider->SetEnabled(true);
    if (body) body->SetUseGravity(true);

    co_await WaitRealSeconds(kProtectionAfterBlink);
    awaitingRespawn = false;
}

void CarPropEngine::SetMeshesShown(bool shown) {
    for (Component* mesh : blinkMeshes) mesh->SetEnabled(shown);
}

}  // namespace racer
