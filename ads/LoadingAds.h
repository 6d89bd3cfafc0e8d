#pragma once
// The loading scene after start-up: a "Loading" text with a growing row of dots for four
// seconds, and the start-up advertising chain of GoogleAds and FacebookAds, which ends by
// calling LoadMainMenu (the main menu, the next scene, loaded in the background).
//
// GoogleAds and FacebookAds find this component in the scene's first-initialisation pass, so
// their links are there before this component's start calls into them.
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace racer {

class GoogleAds;
class Label;
class SceneLoadOperation;

class LoadingAds final : public Component {
public:
    Label* loadingText = nullptr;       ///< the animated text (scene field; not owned)
    float timer = 0.0f;                 ///< seconds of game time counted by LoadingScreen
    std::string googleAdsID;            ///< "GoogleAdsID", read at start
    std::string googleInterstitial1;    ///< "GoogleInterstitial1"
    std::string googleInterstitial2;    ///< "GoogleInterstitial2"
    std::string facebookAdsID;          ///< "FacebookAdsID"
    std::string facebookInterstitial1;  ///< "FacebookInterstitial1"
    std::string facebookInterstitial2;  ///< "FacebookInterstitial2"
    GoogleAds* adMobAds = nullptr;      ///< the scene's GoogleAds (not owned)

    void OnStart() override;
    /// Reads the six identifiers, has AdMob initialised and its interstitial requested, and
    /// starts the loading routine.
    void GetAllIDs();
    /// Loads the main menu in the background; called again while it loads, it starts no
    /// second load.
    void LoadMainMenu();
    /// True once LoadMainMenu has started the load.
    bool MainMenuLoading() const { return menuLoad != nullptr; }

private:
    Routine LoadingScreen();
    std::shared_ptr<SceneLoadOperation> menuLoad;
};

/// The "Loading" text for a timer value: a dot for every whole second up to three.
const char* LoadingTextFor(float timer);

}  // namespace racer
