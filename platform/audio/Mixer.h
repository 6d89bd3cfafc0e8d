#pragma once
// Mixing for the audio output: what the main thread hands over each frame (MixSnapshot: every
// playing source's clip, start position, volume, pitch and loop) and the mixer that the audio
// callback runs over it. The mixer keeps each voice's own position between callbacks, keyed by
// the source's play id, so a voice plays on smoothly between frames and jumps only when the
// source starts, resumes or seeks. Nothing here allocates or locks.
#include <array>
#include <cstdint>

namespace racer {

struct AudioClip;
class AudioSystem;

/// One playing source as the mixer sees it.
struct MixVoice {
    std::uint32_t playId = 0;        ///< AudioSource::PlayId(); a new id restarts the voice at startTime
    const AudioClip* clip = nullptr; ///< owned by the clip library, which outlives the device
    float startTime = 0.0f;          ///< seconds into the clip where a new voice starts
    float volume = 1.0f;             ///< 0..1
    float pitch = 1.0f;              ///< playback rate 0..kMaxPitch
    bool loop = false;
};

/// Every voice of one frame and the output's master volume.
struct MixSnapshot {
    static constexpr int kMaxVoices = 64;  ///< sources beyond this many are silent (counted in dropped)
    std::array<MixVoice, kMaxVoices> voices{};
    int count = 0;
    int dropped = 0;            ///< playing sources left out because the snapshot was full
    float masterVolume = 1.0f;  ///< 0..1, applied after summing and before clamping

    /// Fills the snapshot from a scene's playing sources (main thread); a null system gives silence.
    void Gather(const AudioSystem* system, float master);
};

class Mixer {
public:
    /// Writes `frames` interleaved frames of `channels` floats into `out`: the sum of the voices,
    /// each resampled by pitch × clip rate / output rate with linear interpolation, times the
    /// master volume, clamped to -1..1. Every channel gets the same (mono) signal.
    void Mix(const MixSnapshot& snapshot, float* out, int frames, int channels, int outputRate);

    /// Forgets every voice (the device was reopened).
    void Reset() { stateCount = 0; }

private:
    struct VoiceState {
        std::uint32_t playId = 0;
        const AudioClip* clip = nullptr;
        double position = 0.0;  // in clip samples; double keeps long loops from drifting
        bool finished = false;  // a clip without loop reached its end; silent until a new id
    };
    std::array<VoiceState, MixSnapshot::kMaxVoices> states{};
    std::array<VoiceState, MixSnapshot::kMaxVoices> scratch{};
    int stateCount = 0;
};

}  // namespace racer
