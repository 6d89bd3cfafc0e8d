#pragma once
// The game's sounds, synthesised at start-up (a few milliseconds of work) and found by name.
// Every clip is mono float at kSampleRate and the same on every run (noise comes from a fixed
// seed), so headless runs and tests are deterministic.
//
//   "CountdownBeep"  0.18 s  a short 880 Hz beep for each countdown digit
//   "StartBeep"      0.65 s  the higher, longer "GO!" beep (1760 Hz)
//   "EngineLoop"     1 s     loop: a 55 Hz engine note; AudioSource::pitch follows the revs
//   "SkidLoop"       1 s     loop: band-passed noise with a faint squeal
//   "MenuMusic"      8 s     loop: four bars of C G Am F at 120 beats per minute
//   "ButtonClick"    0.04 s  a short click
//
// A run that neither plays nor records sound (headless) needs only the clips' lengths, which
// sources keep time by: ClipContent::LengthsOnly gives the same clips, of exactly the lengths
// synthesis gives, without making a sample.
//
// A library is shared (std::shared_ptr<const ClipLibrary>) by the audio output and the scenes;
// it must not change once shared, since the mixer thread reads its samples.
#include <deque>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace racer {

/// What a library's built-in clips hold.
enum class ClipContent : unsigned char {
    Samples,      ///< synthesised sound (tens of milliseconds of CPU at start-up)
    LengthsOnly,  ///< names, rates and lengths only; every clip plays as silence
};

class ClipLibrary {
public:
    static constexpr int kSampleRate = 44100;  ///< samples per second of the built-in clips

    /// The built-in clips: synthesised, or only their lengths.
    explicit ClipLibrary(ClipContent content = ClipContent::Samples);

    /// The clip of that name, or null; owned by the library, valid while it lives.
    const AudioClip* Find(std::string_view name) const;
    /// Adds a clip, or replaces the samples of one with the same name. Only before the library
    /// is shared (tests use it for clips of known content).
    void Add(AudioClip clip);
    /// Every clip, built-in ones first.
    const std::deque<AudioClip>& Clips() const { return clips; }

private:
    std::deque<AudioClip> clips;  // a deque keeps clip addresses stable as clips are added
};

}  // namespace racer
