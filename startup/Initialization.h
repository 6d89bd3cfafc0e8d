#pragma once
// The start-up scene's component: fetches the remote configuration document, stores the six ad
// identifiers (the document's, an earlier run's, or the built-in defaults), shows the
// promotional banner when its picture arrives, and moves on to the loading scene.
//
// Three ways through the scene:
//   document not fetched (no address set, no network, an error status, a time limit, or a
//     document without the expected shape)   -> stored or built-in identifiers, next scene at once
//   document fetched, picture not             -> "Error al recibir: ..." logged, the document's
//                                                identifiers stored, next scene at once
//   both fetched                              -> the banner waits for the player, without a time
//                                                limit; closing it or following its link moves on
//
// The document's shape is checked whole before the picture is asked for: an "AdGroup" array of
// at least four objects whose elements 0, 1 and 3 hold an "Ads" object, each one JSON object
// whose identifier, picture and link keys are strings. A document that fails any of that is
// treated as not fetched (one "net: " line says why), so a broken document never shows a
// banner. An identifier key left out of its "Ads" object keeps the stored value.
//
// Where the document and the banner come from is outside input: the picture and the link are
// fetched and opened only as http(s) addresses (the HTTP client and the web-address opener
// refuse anything else), and the client limits sizes and time.
#include <string>

#include "platform/core/Component.h"

namespace racer {

class Button;
class Image;
class Label;
struct RemoteInfo;

class Initialization final : public Component {
public:
    Label* loadingText = nullptr;      ///< emptied at scene start
    Image* promoImage = nullptr;       ///< the banner picture
    Button* closeAdButton = nullptr;   ///< the banner's close button
    Button* autoPromoButton = nullptr; ///< the open-link button, as big as the banner; hidden in the scene
    std::string contentFromServerFile; ///< the received document text
    std::string autoPromoAddress;      ///< the banner's link (the document's "URL")
    std::string googleAdsID;           ///< AdMob application identifier
    std::string googleInterstitial1;   ///< first AdMob interstitial unit identifier
    std::string googleInterstitial2;   ///< second AdMob interstitial unit identifier
    std::string facebookAdsID;         ///< Audience Network application identifier
    std::string facebookInterstitial1; ///< first Audience Network placement identifier
    std::string facebookInterstitial2; ///< second Audience Network placement identifier
    bool urlError = false;             ///< set when the document was not fetched

    /// Gap kept between the banner and the edges of the 1280 x 720 reference, in reference units.
    static constexpr float kBannerMargin = 40.0f;
    /// Side of the close button, in reference units.
    static constexpr float kCloseButtonSize = 72.0f;

    void OnStart() override;

    /// Reads the six identifiers (with their built-in defaults) and stores them back; then leaves
    /// after a failed fetch, or shows the open-link button.
    void SaveAllIDs();
    /// The close button: hides the banner and its buttons and loads the next scene.
    void AutoPromoClose();
    /// The open-link button: opens the banner's link with the system's browser, then closes.
    void AutoPromoOpen();
    /// Logs "Carga Loading Scene..." and loads the next scene in build order at once.
    void LoadLoadingScene();

private:
    Routine GetFileFromServer();
    /// Cuts the "AdGroup" elements out of the document and reads the three "Ads" objects; false
    /// with one line in `problem` if the document does not have that shape.
    bool ReadDocument(RemoteInfo& facebook, RemoteInfo& google, RemoteInfo& banner, std::string& problem) const;
    /// Shows the picture whole, centred and scaled to fit the screen, with its buttons on it.
    void ShowBanner();
    void HideObjectOf(Component* widget);
    std::string BuiltInDefault(int keyIndex) const;
};

/// The loading scene until its own components exist: hands straight on to the next scene in
/// build order when its scene starts.
class NextSceneAtStart final : public Component {
public:
    void OnStart() override;
};

/// Something on the start-up screen that keeps moving while the document is fetched, so the
/// screen never looks frozen: sweeps an image's fill from left to right over and over, on real
/// time, and hides its object once the banner is shown.
class FetchIndicator final : public Component {
public:
    Image* bar = nullptr;                ///< the image whose fill sweeps
    float period = 1.2f;                 ///< seconds of real time per sweep, > 0
    SceneObject* hideWhenShown = nullptr;///< once this object is shown, the indicator hides

    void OnFrame() override;

private:
    float phase = 0.0f;  // 0..1 of the current sweep
};

}  // namespace racer
