#pragma once
// A sound player on a scene object: it plays one synthesised clip (by name, from the scene's
// ClipLibrary) with a volume, a pitch and an optional loop.
//
// Its state is kept on the main thread and advances by real time whether or not a device is
// open: the scene's AudioSystem moves `time` on by the frame's real seconds × pitch after the
// frame hooks, and ends a clip that is not looping once `time` reaches its length. So headless
// runs and tests read IsPlaying() and a clip's end exactly as a window run does. The audio
// output (AudioOutput) only mirrors these states into sound.
//
// Clip lengths come from the ClipLibrary attached to the scene's AudioSystem (AudioOutput
// attaches its library to the active scene every frame; tests call AttachClipLibrary). Until a
// library is attached, or for a name the library lacks, a clip counts as 1 s long.
//
// Limitations: changing `clip` while playing switches the sound at the current `time` (call
// Play() to start the new one from 0); a source not yet enabled in a scene counts its clip as
// 1 s long; time scale does not affect playback (sounds run on real time, like the race
// clocks); the whole-output pause (EngineSettings::audioPaused) freezes every source without
// changing IsPlaying(). A source is not placed in space: there is no distance attenuation.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace racer {

struct AudioClip;
class AudioSystem;

class AudioSource final : public Component {
public:
    std::string clip;          ///< name of a synthesised clip ("EngineLoop"); empty = nothing to play
    bool loop = false;         ///< starts again from 0 at the clip's end instead of stopping
    float volume = 1.0f;       ///< loudness 0..1 (values outside are clamped when mixed)
    float pitch = 1.0f;        ///< playback rate, 1 = normal; 2 = an octave up and twice as fast; 0..4 (kMaxPitch)
    bool playWhenActive = false;  ///< plays from the start whenever the component becomes active
    float time = 0.0f;         ///< seconds into the clip (0..ClipLength()); writing it seeks

    AudioSource() = default;
    /// Copies the settings (clip, loop, volume, pitch, playWhenActive), not the playing state.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    void OnBecameActive() override;
    void OnBecameInactive() override;

    /// Plays the clip: resumes where it was if paused, otherwise from the start (also when it is
    /// already playing). A source that is not active in the scene does not play.
    void Play();
    /// Sets `clip` to this name and plays it once from the start, whatever `loop` says; the next
    /// Play() follows `loop` again. Allocates only if the name is longer than any used before.
    void PlayOneShot(std::string_view clipName);
    /// Stops and rewinds to 0.
    void Stop();
    /// Stops where it is; Play() resumes from there.
    void Pause();
    /// True from Play() until Stop(), Pause(), deactivation, or the end of a clip that does not loop.
    bool IsPlaying() const { return playing && !paused; }
    /// True after Pause() until Play() or Stop().
    bool IsPaused() const { return paused; }

    /// Seconds of real time the clip lasts at pitch 1; 1 s when no library or no such clip.
    float ClipLength() const;
    /// The clip being played, owned by the scene's library; null when no library has it.
    const AudioClip* Clip() const;

    /// Whether the current play ignores `loop` (a one-shot).
    bool Looping() const { return loop && !oneShot; }
    /// Number identifying the current run of playback; a new one on every start, resume or seek,
    /// so the mixer knows to take its position from `time` again. 0 when not playing.
    std::uint32_t PlayId() const { return IsPlaying() ? playId : 0; }

private:
    friend class AudioSystem;
    /// Once per frame from the scene's AudioSystem: advances `time` by real seconds × pitch.
    void Advance(float realSeconds);
    void StartPlayback();
    void Unregister();
    bool CheckPlayable();

    AudioSystem* system = nullptr;  // where this source is listed while enabled
    mutable const AudioClip* resolved = nullptr;
    mutable const void* resolvedFrom = nullptr;  // the library `resolved` came from
    std::uint32_t playId = 0;
    float advancedTime = 0.0f;  // `time` as Advance last left it, to notice seeks
    bool playing = false;
    bool paused = false;
    bool oneShot = false;
    bool freshStart = false;  // started since the last Advance: no real time has passed for it yet
    bool warned = false;      // one log line per bad clip name, not one per Play()
};

}  // namespace racer
