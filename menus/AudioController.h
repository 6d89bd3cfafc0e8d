#pragma once
// The main menu's music and sound switches, remembered in the saved state ("musicPlaying",
// "soundPlaying"). They only show or hide the menu's own music and sound objects; pausing the
// whole audio output is GameController's sound option.
//
// The handlers flip the stored state without reading the toggles: each expects exactly one call
// per change the player makes, and switching a toggle off at scene start (to show the stored
// state) never calls them.
#include "platform/core/Component.h"

namespace racer {

class SceneObject;
class Toggle;

class AudioController final : public Component {
public:
    SceneObject* musicContainer = nullptr;  ///< editor: holds the menu music; active = music on (not owned)
    SceneObject* soundContainer = nullptr;  ///< editor: holds the menu sounds; active = sounds on (not owned)
    Toggle* musicToggle = nullptr;          ///< editor: the music switch (not owned)
    Toggle* soundToggle = nullptr;          ///< editor: the sound switch (not owned)
    int musicPlaying = 1;                   ///< 1 music on, 0 off; the editor value is the default read
    int soundPlaying = 1;                   ///< 1 sounds on, 0 off; likewise

    /// Reads both switches, in the first-initialisation pass.
    void OnFirstInit() override;
    /// Shows a stored "off" on the containers and the toggles.
    void OnStart() override;

    /// Flips the music switch and stores it.
    void MusicControl();
    /// Flips the sound switch and stores it.
    void SoundControl();
};

}  // namespace racer
