#pragma once
// The audio side of one scene: the clip library its sources read lengths from, and the list of
// enabled AudioSources, whose positions it advances by real time once per frame (after the
// frame hooks). While EngineSettings::audioPaused is set it advances nothing, so the whole
// output's pause freezes headless playback as it freezes the device.
//
// Made on first use by scene.System<AudioSystem>() (an AudioSource does that when enabled).
#include <memory>
#include <vector>

#include "platform/core/Scene.h"

namespace racer {

class AudioSource;
class ClipLibrary;

class AudioSystem final : public SceneSystem {
public:
    /// Room for this many enabled sources before the list grows (growing happens on enable only).
    static constexpr int kReservedSources = 64;

    explicit AudioSystem(Scene& scene);

    /// Gives the scene's sources their clips; the scene shares ownership. Re-attaching the same
    /// library is free, so the audio output does it every frame.
    void AttachLibrary(std::shared_ptr<const ClipLibrary> library);
    /// The attached library (owned with the audio output), or null.
    const ClipLibrary* Library() const { return library.get(); }

    /// Advances every enabled source by the frame's real seconds, unless the output is paused.
    void Frame() override;

    /// Enabled sources, in no particular order (the audio output reads them; not owned).
    const std::vector<AudioSource*>& Sources() const { return sources; }

    // Used by AudioSource as it is enabled and disabled.
    void Add(AudioSource& source);
    void Remove(AudioSource& source);

private:
    Scene& scene;
    std::shared_ptr<const ClipLibrary> library;
    std::vector<AudioSource*> sources;
};

/// Attaches a library to a scene's audio system (made if needed).
inline void AttachClipLibrary(Scene& scene, std::shared_ptr<const ClipLibrary> library) {
    scene.System<AudioSystem>().AttachLibrary(std::move(library));
}

}  // namespace racer
