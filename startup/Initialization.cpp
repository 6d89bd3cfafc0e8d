/*
 * Runs the start-up scene as one routine that fetches a configuration text, reads three objects
 * out of it, fetches a banner picture and settles six ad identifiers. Each exit of the routine
 * goes through SaveAllIDs, which refills the identifier fields from saved state and then uses
 * urlError to choose between leaving the scene and showing the open-link button. For that reason
 * both the flag and the document's identifiers must be set before it is called. Leaving goes
 * through AutoPromoClose, whether a failure or one of the banner's buttons leads there.
 * FetchIndicator runs beside this, frame by frame.
 */
#include "startup/Initialization.h"

#include <algorithm>
#include <array>

#include "platform/core/Engine.h"
#include "platform/core/GameSettings.h"
#include "platform/core/SceneObject.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebOpener.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "startup/JsonHelper.h"
#include "startup/RemoteInfo.h"
#include "state/SavedStateKeys.h"

namespace racer {

namespace {

constexpr std::size_t kAdGroupElements = 4;  // elements 0, 1 and 3 are read; 2 may be anything

}  // namespace

void Initialization::OnStart() {
    StartRoutine(GetFileFromServer());
    // The banner stays hidden until GetFileFromServer has its picture and activates these objects
    // again.
    HideObjectOf(promoImage);
    HideObjectOf(closeAdButton);
    if (loadingText) loadingText->text.clear();
}

// A coroutine: it gives up control at each WaitFor, so frames go on during the two downloads. Any
// failure before the picture is requested sets urlError first and then calls SaveAllIDs, which
// leaves the scene.
Routine Initialization::GetFileFromServer() {
    const std::string address = Engine().GameSettings().String(settings::kRemoteConfigUrl);
    HttpClient* http = Engine().Http();
    if (address.empty() || !http) {
        // A deployment sets the address; a run without one (tests, CI, a fresh checkout) never
        // reaches for the network.
        Log(address.empty() ? "net: no remote configuration address set; using the stored ad identifiers"
                            : "net: no HTTP client in this run; using the stored ad identifiers");
        urlError = true;
        SaveAllIDs();
        co_return;
    }
    auto document = http->GetText(address);
    co_await WaitFor(document);
    if (!document->Succeeded()) {
        urlError = true;
        SaveAllIDs();
        co_return;
    }
    // The client hands over a body only once it is complete.
    contentFromServerFile = document->Body();
    // The text now lives in the member, which also backs the views that ReadDocument cuts from it.
    document.reset();

    RemoteInfo facebook, google, banner;
    std::string problem;
    if (!ReadDocument(facebook, google, banner, problem)) {
        Log("net: remote configuration from " + address + " not used: " + problem);
        urlError = true;
        SaveAllIDs();
        co_return;
    }
    // Set before the banner can be shown, because AutoPromoOpen reads the link from this member.
    autoPromoAddress = banner.URL.value_or("");

    http = Engine().Http();  // the client outlives the scene, but ask again after waiting
    auto image = http ? http->GetImage(banner.Imagen.value_or("")) : nullptr;
    if (image) co_await WaitFor(image);
    if (!image || !image->Succeeded()) {
        Log("Error al recibir: " + (image ? image->Error() : std::string("no HTTP client")));
        AutoPromoClose();
    } else {
        Log("Imagen obtenida");
        if (promoImage) promoImage->Object().SetActive(true);
        if (closeAdButton) closeAdButton->Object().SetActive(true);
        const DecodedImage& picture = image->Image();
        if (promoImage && !picture.Empty()) {
            promoImage->SetPixels(picture.rgba, picture.width, picture.height);
            ShowBanner();
        }
    }
    image.reset();

    // The rest runs in this scene even when the image failed: the load just asked for takes
    // effect after this step, so the document's identifiers are stored first.
    auto take = [&](std::string& field, const std::optional<std::string>& value, int keyIndex) {
        // A key the document leaves out keeps what is stored (or the built-in default).
        field = value ? *value : SavedState().GetString(kAdIdentifierKeys[keyIndex], BuiltInDefault(keyIndex));
    };
    // The index picks both the saved key and the default, so it must follow the order used in
    // SaveAllIDs. If the document has no google_inter_1, index 1 gives the saved value, or
    // BuiltInDefault(1) when none is saved.
    take(googleAdsID, google.google_id, 0);
    take(googleInterstitial1, google.google_inter_1, 1);
    take(googleInterstitial2, google.google_inter_2, 2);
    Log(googleAdsID);
    // SaveAllIDs below overwrites the fields from saved state, so values not stored by then would
    // be lost.
    SavedState().SetString(kGoogleAdsId, googleAdsID);
    SavedState().SetString(kGoogleInterstitial1, googleInterstitial1);
    SavedState().SetString(kGoogleInterstitial2, googleInterstitial2);

    take(facebookAdsID, facebook.facebook_id, 3);
    take(facebookInterstitial1, facebook.facebook_inter_1, 4);
    take(facebookInterstitial2, facebook.facebook_inter_2, 5);
    SavedState().SetString(kFacebookAdsId, facebookAdsID);
    SavedState().SetString(kFacebookInterstitial1, facebookInterstitial1);
    SavedState().SetString(kFacebookInterstitial2, facebookInterstitial2);

    SaveAllIDs();
}

// Checks from the outside in: the array, its length, then each needed element's "Ads" object and
// keys. The elements are read in turn, so a false return can leave earlier outputs filled, and the
// caller must drop all three.
bool Initialization::ReadDocument(RemoteInfo& facebook, RemoteInfo& google, RemoteInfo& banner,
                                  std::string& problem) const {
    const auto elements = JsonHelper::GetJsonObjectArray(contentFromServerFile, "AdGroup");
    if (!elements) {
        problem = "no complete \"AdGroup\" array of objects";
        return false;
    }
    // Guards the fixed index 3 used below. The message spells out the limit, so change the two
    // together.
    if (elements->size() < kAdGroupElements) {
        problem = "\"AdGroup\" has " + std::to_string(elements->size()) + " elements, not at least 4";
        return false;
    }
    const std::array<std::pair<int, RemoteInfo*>, 3> reads = {{{0, &facebook}, {1, &google}, {3, &banner}}};
    for (const auto& [index, info] : reads) {
        const auto ads = JsonHelper::GetJsonObjects((*elements)[index], "Ads");
        const std::string where = "\"AdGroup\" element " + std::to_string(index);
        if (!ads) {
            problem = where + " has no complete \"Ads\" object";
            return false;
        }
        std::string error;
        // The list is never empty when present, so front() is valid. It is the first "Ads" in text
        // order; later or nested ones are not read.
        if (!ReadRemoteInfo(ads->front(), *info, error)) {
            problem = where + ": \"Ads\" " + error;
            return false;
        }
    }
    return true;
}

void Initialization::SaveAllIDs() {
    // The loops pair fields, saved keys and BuiltInDefault cases by index, so this order must
    // match both.
    std::array<std::string*, 6> fields = {&googleAdsID,   &googleInterstitial1,   &googleInterstitial2,
                                          &facebookAdsID, &facebookInterstitial1, &facebookInterstitial2};
    for (std::size_t i = 0; i < fields.size(); ++i)
        *fields[i] = SavedState().GetString(kAdIdentifierKeys[i], BuiltInDefault(static_cast<int>(i)));
    // Writing back turns a default into a stored value, which later reads then prefer to the
    // default.
    for (std::size_t i = 0; i < fields.size(); ++i) SavedState().SetString(kAdIdentifierKeys[i], *fields[i]);
    if (urlError) AutoPromoClose();
    else if (autoPromoButton) autoPromoButton->Object().SetActive(true);
}

// Moves on even when no browser is available, so the player is not held on the banner.
void Initialization::AutoPromoOpen() {
    if (WebOpener* browser = Engine().Browser()) browser->Open(autoPromoAddress);
    else Log("net: no web-address opener in this run; not opening " + autoPromoAddress);
    AutoPromoClose();
}

void Initialization::AutoPromoClose() {
    HideObjectOf(promoImage);
    HideObjectOf(closeAdButton);
    HideObjectOf(autoPromoButton);
    LoadLoadingScene();
}

void Initialization::LoadLoadingScene() {
    Log("Carga Loading Scene...");
    Engine().LoadScene(Engine().ActiveSceneIndex() + 1);
}

// Divides by the picture's pixel size and uses promoImage unchecked, so call it only after
// SetPixels with a picture that is not empty.
void Initialization::ShowBanner() {
    // Fit the picture inside the reference area (which always fits the window), keeping its
    // shape; small pictures grow to fit as large ones shrink.
    const float w = static_cast<float>(promoImage->pixelWidth);
    const float h = static_cast<float>(promoImage->pixelHeight);
    // The smaller ratio wins, so neither side overflows the 1200 x 640 left inside the margins. A
    // 600 x 500 picture has ratios 2 and 1.28, and becomes 768 x 640.
    const float scale = std::min((1280.0f - 2.0f * kBannerMargin) / w, (720.0f - 2.0f * kBannerMargin) / h);
    const Vec2 size{w * scale, h * scale};
    auto centre = [&](Widget& widget, Vec2 widgetSize, Vec2 offset) {
        widget.anchor = Vec2{0.5f, 0.5f};
        widget.pivot = Vec2{0.5f, 0.5f};
        widget.offset = offset;
        widget.size = widgetSize;
    };
    centre(*promoImage, size, Vec2{0.0f});
    // Touching anywhere on the picture follows the link.
    if (autoPromoButton) centre(*autoPromoButton, size, Vec2{0.0f});
    // The close button sits inside the picture's top-right corner; on a picture smaller than
    // the button it is centred on the picture.
    if (closeAdButton) {
        const float side = kCloseButtonSize;
        // For a 768 x 640 banner the offset is 384 - 36 = 348 and 320 - 36 = 284. At a height of
        // 24, 12 - 36 is negative and is raised to 0.
        const Vec2 inside{std::max(0.0f, size.x * 0.5f - side * 0.5f), std::max(0.0f, size.y * 0.5f - side * 0.5f)};
        centre(*closeAdButton, Vec2{side, side}, inside);
    }
}

void Initialization::HideObjectOf(Component* widget) {
    if (widget) widget->Object().SetActive(false);
}

std::string Initialization::BuiltInDefault(int keyIndex) const {
    const GameSettings& s = Engine().GameSettings();
    // Indices 3 to 5, the Facebook identifiers, share one default.
    switch (keyIndex) {
    case 0: return s.String(settings::kAdmobDefaultAppId);
    case 1: return s.String(settings::kAdmobDefaultInterstitial1);
    case 2: return s.String(settings::kAdmobDefaultInterstitial2);
    default: return std::string(kDefaultFacebookId);
    }
}

void NextSceneAtStart::OnStart() { Engine().LoadScene(Engine().ActiveSceneIndex() + 1); }

void FetchIndicator::OnFrame() {
    // Tested before the bar, so the indicator hides even when no bar is set.
    if (hideWhenShown && hideWhenShown->ActiveInHierarchy()) {
        Object().SetActive(false);
        return;
    }
    // Written as a negated comparison so that a NaN period is refused along with zero and negative
    // ones.
    if (!bar || !(period > 0.0f)) return;
    phase += Time().RealDelta() / period;
    // Dropping the whole part keeps the remainder of a sweep, even after a long frame: 0.9 plus 3
    // s / 1.2 s gives 3.4, which becomes 0.4.
    phase -= static_cast<float>(static_cast<int>(phase));
    bar->fillAmount = phase;
}

}  // namespace racer
