/*
 * Runs a queue of full-screen advertisements whose front entry is the current one. PollFrame
 * drives it each frame: it builds the cover in the active scene when needed, fills it from the
 * front entry, holds game input neutral and then works through that entry's timed steps. Closing
 * or removing the front entry hides the cover and resets presentedId, so the next poll presents
 * whatever has moved to the front. Timing and report state live in the entry, not in the widgets,
 * so they survive a rebuild in another scene.
 */
#include "platform/ads/InterstitialScreen.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/net/WebOpener.h"
#include "platform/ui/Widgets.h"

namespace racer {

namespace {
constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;
constexpr float kCreativeMargin = 40.0f;  // reference units kept free round the creative
}  // namespace

InterstitialScreen::InterstitialScreen(Engine& engine, std::optional<double> autoCloseSeconds)
    : engine(engine), autoClose(autoCloseSeconds) {
    // A negative delay acts as 0, which closes the entry on the poll after its first frame.
    if (autoClose && *autoClose < 0.0) autoClose = 0.0;
    engine.AddFrameService(*this);
}

InterstitialScreen::~InterstitialScreen() {
    engine.RemoveFrameService(*this);
    engine.Input().SetHeldNeutral(false);
    if (!builtFor.expired() && builtScene) builtScene->SetModalObject(nullptr);
}

int InterstitialScreen::Show(InterstitialShow show) {
    // Ids start at 1, which leaves 0 free to mean that nothing is presented.
    const int id = nextId++;
    shows.push_back(Entry{id, std::move(show)});
    return id;
}

void InterstitialScreen::Remove(int id) {
    const auto it = std::find_if(shows.begin(), shows.end(), [&](const Entry& e) { return e.id == id; });
    if (it == shows.end()) return;
    const bool current = it == shows.begin();
    shows.erase(it);
    if (current) Hide();
}

void InterstitialScreen::Close() {
    if (shows.empty() || shows.front().shownAt < 0.0) return;
    // Moved out before the erase destroys the entry, and called last, so the handler finds the
    // queue and input already updated and may queue another interstitial.
    auto closed = std::move(shows.front().show.onClosed);
    shows.erase(shows.begin());
    Hide();
    if (closed) closed();
}

void InterstitialScreen::TouchCreative() {
    if (shows.empty() || shows.front().shownAt < 0.0) return;
    const int id = shows.front().id;
    const std::string url = shows.front().show.clickUrl;
    if (WebOpener* opener = engine.Browser()) opener->Open(url);
    else engine.Log().Info("ads: nothing to open the advertisement's address with in this run");
    // The handler may take it off the screen: look it up again.
    for (Entry& e : shows)
        if (e.id == id && e.show.onTouched) {
            // A copy, because the handler may remove the entry that owns the stored function; the
            // break then leaves a loop whose iterators may no longer be valid.
            auto touched = e.show.onTouched;
            touched();
            break;
        }
}

void InterstitialScreen::Hide() {
    presentedId = 0;
    // An expired lifetime means the widgets went with their scene, so the raw pointers must not be
    // touched.
    if (!builtFor.expired()) {
        if (root) root->SetActive(false);
        builtScene->SetModalObject(nullptr);
    }
    engine.Input().SetHeldNeutral(false);
}

void InterstitialScreen::Build(Scene& scene) {
    builtFor = scene.Lifetime();
    builtScene = &scene;
    // The new widgets are still empty, so this makes the same poll call Present even for an entry
    // already shown in the previous scene.
    presentedId = 0;
    root = &scene.CreateObject("Interstitial");
    auto& cover = root->AddComponent<Image>();
    cover.Fill();
    cover.ignoresSafeArea = true;
    cover.color = Vec4(0.02f, 0.02f, 0.04f, 0.96f);

    SceneObject& creative = root->CreateChild("Creative");
    picture = &creative.AddComponent<Image>();
    auto& touch = creative.AddComponent<Button>();  // after the picture: on top of it, clear
    touch.color = Vec4(0.0f);
    touch.onClickCode = [this] { TouchCreative(); };

    SceneObject& label = root->CreateChild("Network");
    caption = &label.AddComponent<Label>();
    caption->PinToCorner(Vec2(0.0f, 0.0f), Vec2(16.0f, 12.0f));
    caption->size = Vec2(480.0f, 28.0f);
    caption->fontSize = 20.0f;
    caption->alignment = 0;
    caption->color = Vec4(0.8f, 0.8f, 0.8f, 1.0f);

    closeObject = &root->CreateChild("Close");
    auto& close = closeObject->AddComponent<Button>();
    close.PinToCorner(Vec2(1.0f, 0.0f), Vec2(16.0f, 12.0f));
    close.size = Vec2(64.0f, 64.0f);
    close.text = "X";
    close.color = Vec4(0.15f, 0.15f, 0.18f, 0.9f);
    close.onClickCode = [this] { Close(); };
    close.cancel = true;  // Escape and a gamepad's B close it too, once it is shown
    root->SetActive(false);
}

void InterstitialScreen::Present(Entry& entry) {
    presentedId = entry.id;
    const DecodedImage& p = entry.show.picture;
    // Fitted into the reference area, aspect kept; the layout keeps that area on any screen.
    const float w = static_cast<float>(std::max(1, p.width));
    const float h = static_cast<float>(std::max(1, p.height));
    // The smaller ratio wins: a 600x500 picture gets min(1200/600, 640/500) = 1.28 and is drawn at
    // 768x640.
    const float fit = std::min((kReferenceWidth - 2 * kCreativeMargin) / w, (kReferenceHeight - 2 * kCreativeMargin) / h);
    picture->size = Vec2(w * fit, h * fit);
    picture->SetPixels(p.rgba, p.width, p.height);
    if (auto* touch = picture->Object().GetComponent<Button>()) touch->size = picture->size;
    caption->text = "Advertisement - " + entry.show.network;
    closeObject->SetActive(false);
    root->SetActive(true);
}

void InterstitialScreen::PollFrame() {
    Scene* scene = engine.ActiveScene();
    if (shows.empty() || !scene) {
        if (presentedId != 0) Hide();
        return;
    }
    // The lifetime is tested as well as the address, since a new scene could be allocated where a
    // destroyed one was.
    if (builtFor.expired() || builtScene != scene) Build(*scene);
    Entry& entry = shows.front();
    if (presentedId != entry.id) Present(entry);
    scene->SetModalObject(root);
    engine.Input().SetHeldNeutral(true);

    const double now = engine.Time().RealTime();
    if (entry.shownAt < 0.0) {
        entry.shownAt = now;  // drawn at the end of this frame
        return;
    }
    if (!entry.reported) {
        entry.reported = true;
        if (entry.show.onScreen) {
            auto onScreen = entry.show.onScreen;
            onScreen();
        }
        if (shows.empty() || shows.front().id != entry.id) return;
    }
    // Counted from the first frame up, so after a scene change an entry past its delay gets its
    // close button back in the same poll.
    const double up = now - entry.shownAt;
    if (up >= kCloseDelaySeconds) closeObject->SetActive(true);
    if (autoClose && up >= *autoClose) {
        engine.Log().Info("ads: headless run, closing the " + entry.show.network + " interstitial");
        Close();
    }
}

}  // namespace racer
