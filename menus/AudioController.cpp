#include "menus/AudioController.h"

#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/Widgets.h"
#include "state/SavedStateKeys.h"

namespace racer {

namespace {

// 0 -> 1 and 1 -> 0 with the container shown to match; any other value (a damaged store) is
// left alone, as the switch cannot tell which way it should go.
void Flip(int& playing, SceneObject* container) {
    if (playing == 0) {
        playing = 1;
        if (container) container->SetActive(true);
    } else if (playing == 1) {
        playing = 0;
        if (container) container->SetActive(false);
    }
}

}  // namespace

void AudioController::OnFirstInit() {
    musicPlaying = SavedState().GetInt(kMusicPlaying, musicPlaying);
    soundPlaying = SavedState().GetInt(kSoundPlaying, soundPlaying);
}

void AudioController::OnStart() {
    if (musicPlaying == 0) {
        if (musicContainer) musicContainer->SetActive(false);
        if (musicToggle) musicToggle->SetIsOnWithoutNotify(false);
    }
    if (soundPlaying == 0) {
        if (soundContainer) soundContainer->SetActive(false);
        if (soundToggle) soundToggle->SetIsOnWithoutNotify(false);
    }
}

void AudioController::MusicControl() {
    Flip(musicPlaying, musicContainer);
    SavedState().SetInt(kMusicPlaying, musicPlaying);
}

void AudioController::SoundControl() {
    Flip(soundPlaying, soundContainer);
    SavedState().SetInt(kSoundPlaying, soundPlaying);
}

}  // namespace racer
