/*
 * Ties the strings used in scene files to the ad components' classes, methods and fields, one
 * chain of calls per type. The compiler checks the member pointers but not the strings, so a
 * misspelled or renamed string shows up at run time, when a lookup by name finds nothing.
 */
#include "ads/Registration.h"

#include "ads/FacebookAds.h"
#include "ads/GoogleAds.h"
#include "ads/InGameAds.h"
#include "ads/LoadingAds.h"
#include "ads/MainMenuAds.h"
#include "ads/NextLevel.h"
#include "ads/SelectLevelAds.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Widgets.h"

namespace racer {

// Operation and Field apply to the type whose Register call opens the chain, so a new hook belongs
// inside its own type's chain.
void RegisterAdsComponents(ComponentRegistry& r) {
    // No field is set in the scene: the links and identifiers are found when the race starts.
    r.Register<InGameAds>("InGameAds")
        .Operation("EndRaceAd", &InGameAds::EndRaceAd)
        .Operation("PauseButtonAd", &InGameAds::PauseButtonAd)
        .Operation("NextRaceButtonAd", &InGameAds::NextRaceButtonAd)
        .Operation("RestartRaceButtonAd", &InGameAds::RestartRaceButtonAd)
        .Operation("QuitRaceButtonAd", &InGameAds::QuitRaceButtonAd)
        .Operation("MainMenuButtonAd", &InGameAds::MainMenuButtonAd)
        .Operation("AdMobInterstitial", &InGameAds::AdMobInterstitial)
        .Operation("ShowInterstitial", &InGameAds::ShowInterstitial);

    // The main menu's Play, Options and Quit buttons bind to these hooks.
    r.Register<MainMenuAds>("MainMenuAds")
        .Operation("PlayButtonAd", &MainMenuAds::PlayButtonAd)
        .Operation("OptionsButtonAd", &MainMenuAds::OptionsButtonAd)
        .Operation("QuitButtonAd", &MainMenuAds::QuitButtonAd)
        .Operation("ShowInterstitial", &MainMenuAds::ShowInterstitial)
        .Operation("AdMobInterstitial", &MainMenuAds::AdMobInterstitial);
    // This type gets no ShowInterstitial operation, so a button that uses that name needs
    // MainMenuAds.
    r.Register<MainMenuAdsNoFB>("MainMenuAdsNoFB")
        .Operation("PlayButtonAd", &MainMenuAdsNoFB::PlayButtonAd)
        .Operation("OptionsButtonAd", &MainMenuAdsNoFB::OptionsButtonAd)
        .Operation("QuitButtonAd", &MainMenuAdsNoFB::QuitButtonAd)
        .Operation("AdMobInterstitial", &MainMenuAdsNoFB::AdMobInterstitial);

    // The circuit selection's Play and Main menu buttons.
    r.Register<SelectLevelAds>("SelectLevelAds")
        .Operation("PlayButtonAd", &SelectLevelAds::PlayButtonAd)
        .Operation("MainMenuButtonAd", &SelectLevelAds::MainMenuButtonAd)
        .Operation("ShowInterstitial", &SelectLevelAds::ShowInterstitial);
    // AdMobInterstitial is registered for neither circuit selection type; there the hooks reach it
    // as a plain method call.
    r.Register<SelectLevelAdsNoFB>("SelectLevelAdsNoFB")
        .Operation("PlayButtonAd", &SelectLevelAdsNoFB::PlayButtonAd)
        .Operation("MainMenuButtonAd", &SelectLevelAdsNoFB::MainMenuButtonAd);

    // The loading scene's trio and the return loading scene.
    r.Register<LoadingAds>("LoadingAds").Field("loadingText", &LoadingAds::loadingText);
    // Registered as an operation, so it can be called by name without a dependency on GoogleAds.
    r.Register<GoogleAds>("GoogleAds").Operation("FirstInterstitial", &GoogleAds::FirstInterstitial);
    r.Register<FacebookAds>("FacebookAds").Operation("ShowInterstitial", &FacebookAds::ShowInterstitial);
    // The field may stay unset in a scene: NextLevel tests the pointer before each write.
    r.Register<NextLevel>("NextLevel").Field("loadingText", &NextLevel::loadingText);
}

}  // namespace racer
