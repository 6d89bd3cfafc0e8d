#include "app/Registration.h"

#include "platform/render/MeshRenderer.h"
#include "race/circuits/CircuitBuilder.h"
#include "vehicles/cars/CarBuilder.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"

// Layers register themselves as they land; a layer not yet written is simply absent.
#if __has_include("platform/physics/Registration.h")
#include "platform/physics/Registration.h"
#define RACER_HAS_PHYSICS 1
#endif
#if __has_include("platform/audio/Registration.h")
#include "platform/audio/Registration.h"
#define RACER_HAS_AUDIO 1
#endif
#if __has_include("platform/effects/Registration.h")
#include "platform/effects/Registration.h"
#define RACER_HAS_EFFECTS 1
#endif
#if __has_include("vehicles/Registration.h")
#include "vehicles/Registration.h"
#define RACER_HAS_VEHICLES 1
#endif
#if __has_include("vehicles/OpponentRegistration.h")
#include "vehicles/OpponentRegistration.h"
#define RACER_HAS_OPPONENTS 1
#endif
#if __has_include("race/Registration.h")
#include "race/Registration.h"
#define RACER_HAS_RACE 1
#endif
#if __has_include("platform/input/Registration.h")
#include "platform/input/Registration.h"
#define RACER_HAS_INPUT 1
#endif
#if __has_include("race/CameraRegistration.h")
#include "race/CameraRegistration.h"
#define RACER_HAS_CAMERAS 1
#endif
#if __has_include("race/CameraRegistration.h")
#include "race/CameraRegistration.h"
#define RACER_HAS_CAMERAS 1
#endif
#if __has_include("platform/input/Registration.h")
#include "platform/input/Registration.h"
#define RACER_HAS_INPUT 1
#endif
#if __has_include("ads/Registration.h")
#include "ads/Registration.h"
#define RACER_HAS_ADS 1
#endif

namespace racer {

void RegisterAllComponents(ComponentRegistry& r) {
    RegisterUiComponents(r);
    r.Register<MeshRenderer>("MeshRenderer")
        .Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Field("tint", &MeshRenderer::tint)
        .Field("emissive", &MeshRenderer::emissive)
        .Field("visible", &MeshRenderer::visible);
#ifdef RACER_HAS_AUDIO
    RegisterAudioComponents(r);
#endif
#ifdef RACER_HAS_PHYSICS
    RegisterPhysicsComponents(r);
#endif
#ifdef RACER_HAS_EFFECTS
    RegisterEffectsComponents(r);
#endif
#ifdef RACER_HAS_VEHICLES
    RegisterVehicleComponents(r);
#endif
#ifdef RACER_HAS_OPPONENTS
    RegisterOpponentComponents(r);
#endif
#ifdef RACER_HAS_RACE
    RegisterRaceComponents(r);
#endif
#ifdef RACER_HAS_ADS
    RegisterAdsComponents(r);
#endif
#ifdef RACER_HAS_CAMERAS
    RegisterCameraComponents(r);
#endif
#ifdef RACER_HAS_INPUT
    RegisterInputComponents(r);
#endif
#ifdef RACER_HAS_INPUT
    RegisterInputComponents(r);
#endif
#ifdef RACER_HAS_CAMERAS
    RegisterCameraComponents(r);
#endif
    // Generated circuits and cars get their looks as mesh renderers; headless runs keep them as
    // data and never upload them.
    const MeshSink looks = [](GameObject& object, MeshData mesh) {
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetMesh(std::make_shared<const MeshData>(std::move(mesh)));
    };
    RegisterCircuitGenerator(r, looks);
    RegisterCarGenerator(r, looks);
}

}  // namespace racer
