/*
 * Makes the start-up components known to scene files by name, with the fields a scene can fill and
 * the operations its buttons can call.
 */
#include "startup/Registration.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"
#include "startup/Initialization.h"

namespace racer {

void RegisterStartupComponents(ComponentRegistry& r) {
    // The remaining fields are filled by code as the scene runs.
    r.Register<Initialization>("Initialization")
        .Field("loadingText", &Initialization::loadingText)
        .Field("promoImage", &Initialization::promoImage)
        .Field("closeAdButton", &Initialization::closeAdButton)
        .Field("autoPromoButton", &Initialization::autoPromoButton)
        .Operation("AutoPromoClose", &Initialization::AutoPromoClose)
        .Operation("AutoPromoOpen", &Initialization::AutoPromoOpen);
    // The sweep's phase is private and left out, so it starts from zero.
    r.Register<FetchIndicator>("FetchIndicator")
        .Field("bar", &FetchIndicator::bar)
        .Field("period", &FetchIndicator::period)
        .Field("hideWhenShown", &FetchIndicator::hideWhenShown);
    // Needs no fields, since it works from the active scene's index alone.
    r.Register<NextSceneAtStart>("NextSceneAtStart");
}

}  // namespace racer
