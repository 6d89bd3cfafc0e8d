#pragma once
// One sound: mono samples at a sample rate, made at start-up and never changed afterwards, so
// the mixer thread may read it without a lock while its library lives.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace racer {

struct AudioClip {
    std::string name;            ///< the name AudioSource::clip uses
    int sampleRate = 44100;      ///< samples per second, > 0
    bool loopable = false;       ///< made to repeat seamlessly (the last sample leads into the first)
    std::vector<float> samples;  ///< mono, -1..1
    /// Frames of a clip that knows only its length (ClipContent::LengthsOnly, made without
    /// samples, which plays as silence); 0 for a clip whose samples are its length.
    std::size_t lengthOnlyFrames = 0;

    /// Length in frames: the samples' count, or lengthOnlyFrames for a clip made without them.
    std::size_t Frames() const { return samples.empty() ? lengthOnlyFrames : samples.size(); }
    /// Length in seconds at pitch 1.
    float Duration() const {
        return sampleRate > 0 ? static_cast<float>(Frames()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

/// Highest playback rate a source may ask for (two octaves up).
constexpr float kMaxPitch = 4.0f;

/// A source's pitch as played: 0..kMaxPitch, and 0 (held still) for a negative or NaN value.
inline float PlaybackPitch(float pitch) { return pitch > 0.0f ? std::min(pitch, kMaxPitch) : 0.0f; }
/// A source's volume as mixed: 0..1, and 0 for NaN.
inline float PlaybackVolume(float volume) { return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f; }

}  // namespace racer
