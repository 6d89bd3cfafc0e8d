#pragma once
// Interstitials on screen: a full-screen cover over the active scene, above every widget, with
// the creative in the middle and a close button that appears after a short delay. One is shown
// at a time; others wait their turn. While one is up it takes all input: the driving axes read
// neutral, the pause key and scripted presses reach only its buttons, and pointers land on it.
//
// It outlives the scene that showed it: the cover is built in whichever scene is active, at the
// start of every frame, so a scene loaded in the same step (the main menu's Play) finds it on
// top. Its objects, for scripts: Interstitial (the cover), Interstitial/Creative (a touch opens
// the click address with the engine's opener) and Interstitial/Close.
//
// Headless runs close it themselves after `autoCloseSeconds` of real (unscaled) time.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/ImageDecoder.h"

namespace racer {

class Button;
class Image;
class Label;
class SceneObject;

/// One interstitial as its network hands it to the screen.
struct InterstitialShow {
    std::string network;                  ///< named in the corner ("AdMob", "Audience Network")
    DecodedImage picture;                 ///< the creative
    std::string clickUrl;                 ///< opened when the creative is touched
    std::function<void()> onScreen;       ///< once, after its first frame on screen
    std::function<void()> onTouched;      ///< after the click address was handed to the opener
    std::function<void()> onClosed;       ///< the player (or the auto-close) closed it
};

class InterstitialScreen final : public FrameService {
public:
    /// Seconds of real time before the close button appears.
    static constexpr double kCloseDelaySeconds = 1.5;

    /// Registers itself as a frame service of the engine until destroyed.
    InterstitialScreen(Engine& engine, std::optional<double> autoCloseSeconds);
    ~InterstitialScreen() override;
    InterstitialScreen(const InterstitialScreen&) = delete;
    InterstitialScreen& operator=(const InterstitialScreen&) = delete;

    /// Queues an interstitial; it appears at the start of the next frame if none is up. Returns
    /// an id for Remove.
    int Show(InterstitialShow show);
    /// Takes it off the screen (or out of the queue) without reporting a close.
    void Remove(int id);
    /// True while one is on screen or waiting.
    bool Busy() const { return !shows.empty(); }
    /// The id on screen, 0 if none.
    int Current() const { return shows.empty() ? 0 : shows.front().id; }

    /// Presses on the current one, as a player's touch (tests, scripts go through the buttons).
    void Close();
    void TouchCreative();

    void PollFrame() override;

private:
    struct Entry {
        int id = 0;
        InterstitialShow show;
        double shownAt = -1.0;  // real time of the first frame it was up; -1 until then
        bool reported = false;
    };
    void Build(Scene& scene);
    void Present(Entry& entry);
    void Hide();

    Engine& engine;
    std::optional<double> autoClose;
    std::vector<Entry> shows;
    int nextId = 1;
    // The cover in the active scene (rebuilt when the scene changes).
    MainThreadQueue::Lifetime builtFor;
    Scene* builtScene = nullptr;
    SceneObject* root = nullptr;
    SceneObject* closeObject = nullptr;
    Image* picture = nullptr;
    Label* caption = nullptr;
    int presentedId = 0;
};

}  // namespace racer
