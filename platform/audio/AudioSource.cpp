#include "platform/audio/AudioSource.h"

#include <atomic>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"

namespace racer {
namespace {

// Play ids are unique across scenes and engines, so a mixer voice never mistakes a new run of
// playback for the one it is already playing. 0 means "not playing".
std::uint32_t NextPlayId() {
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t id = ++counter;
    if (id == 0) id = ++counter;
    return id;
}

}  // namespace

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      pitch(other.pitch),
      playWhenActive(other.playWhenActive) {}

AudioSource::~AudioSource() { Unregister(); }

void AudioSource::OnBecameActive() {
    system = &Scene().System<AudioSystem>();
    system->Add(*this);
    if (playWhenActive) Play();
}

void AudioSource::OnBecameInactive() {
    Stop();
    Unregister();
}

void AudioSource::Unregister() {
    if (system) system->Remove(*this);
    system = nullptr;
}

bool AudioSource::CheckPlayable() {
    if (clip.empty()) {
        if (!warned) Log("audio: AudioSource on " + Object().Path() + " has no clip to play");
        warned = true;
        return false;
    }
    const ClipLibrary* library = system ? system->Library() : nullptr;
    if (library && !Clip()) {
        if (!warned) Log("audio: no clip named \"" + clip + "\" for AudioSource on " + Object().Path() +
                         "; it plays 1 s of silence");
        warned = true;
        return true;
    }
    warned = false;
    return true;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    if (paused) {
        // Resuming: the mixer takes its position from `time` again under a new id.
        paused = false;
        freshStart = true;
        playId = NextPlayId();
        advancedTime = time;
        return;
    }
    if (!CheckPlayable()) return;
    oneShot = false;
    time = 0.0f;
    StartPlayback();
}

void AudioSource::PlayOneShot(std::string_view clipName) {
    if (!IsActiveAndEnabled()) return;
    clip.assign(clipName.data(), clipName.size());
    if (!CheckPlayable()) {
        Stop();
        return;
    }
    oneShot = true;
    time = 0.0f;
    StartPlayback();
}

void AudioSource::StartPlayback() {
    playing = true;
    paused = false;
    freshStart = true;
    playId = NextPlayId();
    advancedTime = time;
}

void AudioSource::Stop() {
    playing = false;
    paused = false;
    oneShot = false;
    freshStart = false;
    time = 0.0f;
    advancedTime = 0.0f;
}

void AudioSource::Pause() {
    if (playing && !paused) paused = true;
}

const AudioClip* AudioSource::Clip() const {
    const ClipLibrary* library = system ? system->Library() : nullptr;
    if (!library) return nullptr;
    if (resolved && resolvedFrom == library && resolved->name == clip) return resolved;
    resolved = library->Find(clip);
    resolvedFrom = library;
    return resolved;
}

float AudioSource::ClipLength() const {
    const AudioClip* c = Clip();
    return c ? c->Duration() : 1.0f;
}

void AudioSource::Advance(float realSeconds) {
    if (!playing || paused) return;
    const float length = ClipLength();
    if (time != advancedTime) {
        // Game code moved `time`: keep it inside the clip and let the mixer jump there too.
        time = std::isfinite(time) ? std::fmax(0.0f, std::fmin(time, length)) : 0.0f;
        playId = NextPlayId();
    }
    if (freshStart) {
        // Started during this frame (or between frames): no real time has passed for it yet,
        // and the device hears it only from the end of this frame on.
        freshStart = false;
        advancedTime = time;
        return;
    }
    time += realSeconds * PlaybackPitch(pitch);
    if (time >= length) {
        if (Looping() && length > 0.0f) {
            time = std::fmod(time, length);
        } else {
            playing = false;
            oneShot = false;
            time = 0.0f;
        }
    }
    advancedTime = time;
}

}  // namespace racer
