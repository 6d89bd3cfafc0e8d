/*
 * Fills the registry with the component types and generators that scene files can use. RunRacer
 * calls it before it creates the scene loader on the same registry. Most groups are added by their
 * own module's function, while the mesh renderer is described field by field here. One mesh
 * callback is shared by the circuit, car and menu registrations.
 */
#include "app/Registration.h"

#include <memory>

#include "ads/Registration.h"
#include "menus/Registration.h"
#include "platform/audio/Registration.h"
#include "platform/effects/Registration.h"
#include "platform/input/Registration.h"
#include "platform/physics/Registration.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"
#include "race/CameraRegistration.h"
#include "race/Registration.h"
#include "race/circuits/CircuitBuilder.h"
#include "startup/Registration.h"
#include "vehicles/OpponentRegistration.h"
#include "vehicles/Registration.h"
#include "vehicles/cars/CarBuilder.h"

namespace racer {

void RegisterAllComponents(ComponentRegistry& r, std::optional<int> opponents) {
    RegisterUiComponents(r);
    // The quoted names are what the registry knows the type and its fields by, separate from the
    // C++ members: a member can be renamed freely, but a changed string no longer matches scene
    // files using the old one.
    r.Register<MeshRenderer>("MeshRenderer")
        .Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Field("tint", &MeshRenderer::tint)
        .Field("emissive", &MeshRenderer::emissive)
        .Field("visible", &MeshRenderer::visible);
    RegisterAudioComponents(r);
    RegisterPhysicsComponents(r);
    RegisterEffectsComponents(r);
    RegisterInputComponents(r);
    RegisterVehicleComponents(r);
    RegisterOpponentComponents(r);
    RegisterRaceComponents(r);
    RegisterCameraComponents(r);
    RegisterAdsComponents(r);
    RegisterStartupComponents(r);
    // Generated circuits and cars get their looks as mesh renderers holding how to make their
    // meshes: the drawer's first look makes them, so headless runs never do.
    const MeshSink looks = [](SceneObject& object, std::shared_ptr<LazyMesh> mesh) {
        object.AddComponent<MeshRenderer>().SetMesh(std::move(mesh));
    };
    // `looks` captures nothing, so a copy of it stays valid after this function returns. The
    // opponent count goes to this generator alone; left unset, the scene's own count stands.
    RegisterCircuitGenerator(r, looks, opponents);
    RegisterCarGenerator(r, looks);
    RegisterMenuComponents(r, looks);
}

}  // namespace racer
