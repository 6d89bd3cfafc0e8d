#include "ads/Registration.h"

#include "ads/InGameAds.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

void RegisterAdsComponents(ComponentRegistry& r) {
    // No field is set in the scene: the links and identifiers are found when the race starts.
    r.Register<InGameAds>("InGameAds")
        .Operation("EndRaceAd", &InGameAds::EndRaceAd)
        .Operation("PauseButtonAd", &InGameAds::PauseButtonAd)
        .Operation("NextRaceButtonAd", &InGameAds::NextRaceButtonAd)
        .Operation("RestartRaceButtonAd", &InGameAds::RestartRaceButtonAd)
        .Operation("QuitRaceButtonAd", &InGameAds::QuitRaceButtonAd)
        .Operation("MainMenuButtonAd", &InGameAds::MainMenuButtonAd)
        .Operation("AdMobInterstitial", &InGameAds::AdMobInterstitial);
}

}  // namespace racer
