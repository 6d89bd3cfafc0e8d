#include "platform/audio/ClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <future>
#include <utility>

namespace racer {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kRate = static_cast<float>(ClipLibrary::kSampleRate);

std::size_t SampleCount(float seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// A built-in clip's name, length and kind: what a clip made without samples holds too, so the
// lengths-only library cannot drift from the synthesised one.
struct ClipShape {
    const char* name;
    float seconds;
    bool loopable;
};

constexpr ClipShape kCountdownBeep{"CountdownBeep", 0.18f, false};
constexpr ClipShape kStartBeep{"StartBeep", 0.65f, false};
constexpr ClipShape kEngineLoop{"EngineLoop", 1.0f, true};
constexpr ClipShape kSkidLoop{"SkidLoop", 1.0f, true};
constexpr float kMusicBeat = 0.5f;  // seconds: 120 beats per minute
constexpr ClipShape kMenuMusic{"MenuMusic", 16.0f * kMusicBeat, true};
constexpr ClipShape kButtonClick{"ButtonClick", 0.04f, false};
// The library's order.
constexpr ClipShape kBuiltInClips[] = {kCountdownBeep, kStartBeep, kEngineLoop, kSkidLoop, kMenuMusic, kButtonClick};

// A clip of that shape, silent, its samples to be filled in.
AudioClip Blank(const ClipShape& shape) {
    return AudioClip{shape.name, ClipLibrary::kSampleRate, shape.loopable, std::vector<float>(SampleCount(shape.seconds))};
}

// The sine of a phase given in cycles. Whole cycles are dropped first (in double, exactly
// enough for any clip's length): the sine of a large float angle takes the library's slow
// reduction path, which made start-up wait tens of milliseconds for the clips.
float SinCycles(double cycles) { return std::sin(kTwoPi * static_cast<float>(cycles - std::floor(cycles))); }

// Cycles of a tone of `hz` at sample `i`.
double Cycles(double hz, std::size_t i) { return hz * static_cast<double>(i) / ClipLibrary::kSampleRate; }

// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// Scales the clip so its loudest sample has this magnitude: each clip's `volume` 1 is then its
// intended loudness whatever the synthesis sums to.
void Normalise(std::vector<float>& samples, float peak) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    if (largest <= 0.0f) return;
    const float gain = peak / largest;
    for (float& s : samples) s *= gain;
}

// Deterministic white noise in -1..1 (a 32-bit LCG; the seed fixes every run's skid sound).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t state;
};

// A beep: a sine with a little of its octave, a 5 ms attack (no click at the start), a slow
// decay while held and a linear release to silence at the end.
AudioClip Beep(const ClipShape& shape, float hz, float release) {
    AudioClip clip = Blank(shape);
    const float seconds = shape.seconds;
    const float attack = 0.005f;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        float env = std::min(1.0f, t / attack) * std::exp(-t * 1.5f);
        env *= std::clamp((seconds - t) / release, 0.0f, 1.0f);
        const double c = Cycles(hz, i);
        clip.samples[i] = env * (SinCycles(c) + 0.3f * SinCycles(2.0 * c));
    }
    Normalise(clip.samples, 0.8f);
    return clip;
}

// Engine note: harmonics of 55 Hz, odd ones stronger (a four-cylinder's uneven firing), softly
// clipped for grit. Every partial has a whole number of cycles in the clip's one second, so the
// loop joins without a seam; pitch 0.6..2.2 then spans 33..121 Hz.
AudioClip EngineLoop() {
    AudioClip clip = Blank(kEngineLoop);
    const float base = 55.0f;
    float amps[13];
    for (int k = 1; k <= 12; ++k) amps[k] = (k % 2 == 1 ? 1.0f : 0.55f) / std::pow(static_cast<float>(k), 0.8f);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const double c = Cycles(base, i);
        float s = 0.0f;
        for (int k = 1; k <= 12; ++k) {
            const float amp = amps[k];
            // Partial k starts 0.7 k radians into its cycle.
            s += amp * SinCycles(static_cast<double>(k) * (c + 0.7 / static_cast<double>(kTwoPi)));
        }
        clip.samples[i] = std::tanh(0.6f * s);
    }
    Normalise(clip.samples, 0.7f);
    return clip;
}

// Tyre skid: white noise through a band-pass around 1 kHz plus a faint wavering squeal. Noise
// never repeats by itself, so the clip's first 50 ms are a crossfade from the noise that would
// follow its end back into its own start (equal power, as the two are uncorrelated).
AudioClip SkidLoop() {
    AudioClip clip = Blank(kSkidLoop);
    const std::size_t n = clip.samples.size();
    const std::size_t fade = SampleCount(0.05f);
    std::vector<float> raw(n + fade);

    // RBJ band-pass biquad (constant 0 dB peak gain), centre 1 kHz, Q 1.5.
    const float w0 = kTwoPi * 1000.0f / kRate;
    const float alpha = std::sin(w0) / (2.0f * 1.5f);
    const float a0 = 1.0f + alpha;
    const float b0 = alpha / a0, b2 = -alpha / a0;
    const float a1 = -2.0f * std::cos(w0) / a0, a2 = (1.0f - alpha) / a0;
    Noise noise(0x5eed1234u);
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    // Run the filter in for a while first so the kept part has no start-up transient.
    for (std::size_t i = 0; i < fade + raw.size(); ++i) {
        const float x = noise.Next();
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if (i >= fade) raw[i - fade] = y;
    }

    for (std::size_t i = 0; i < n; ++i) {
        float s = raw[i];
        if (i < fade) {
            const float a = 0.5f * 3.14159265f * static_cast<float>(i) / static_cast<float>(fade);
            s = raw[i] * std::sin(a) + raw[n + i] * std::cos(a);
        }
        // 1400 Hz squeal wavering at 6 Hz: whole cycles per second, so periodic like the clip.
        s += 0.15f * SinCycles(Cycles(1400.0, i) + 3.0 / static_cast<double>(kTwoPi) * SinCycles(Cycles(6.0, i)));
        clip.samples[i] = s;
    }
    Normalise(clip.samples, 0.6f);
    return clip;
}

// One plucked note added into a looping buffer: quick attack, exponential decay, a 30 ms
// release that ends the note at its length. Tails past the end wrap to the start, so the loop
// holds exactly what a repeat would sound like.
void AddNote(std::vector<float>& out, float start, float length, float hz, float amp, float decay) {
    const std::size_t first = SampleCount(start);
    const std::size_t count = SampleCount(length);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float env = std::min(1.0f, t / 0.01f) * std::exp(-t / decay);
        env *= std::clamp((length - t) / 0.03f, 0.0f, 1.0f);
        const double c = Cycles(hz, i);
        const float s = SinCycles(c) + 0.25f * SinCycles(2.0 * c) + 0.08f * SinCycles(3.0 * c);
        out[(first + i) % out.size()] += amp * env * s;
    }
}

// Four bars of I-V-vi-IV in C at 120 beats per minute: a bass note on beats 1 and 3 and an
// eighth-note arpeggio over each chord.
AudioClip MenuMusic() {
    const float beat = kMusicBeat;
    AudioClip clip = Blank(kMenuMusic);
    struct Chord {
        int root, third, fifth;  // MIDI notes of the arpeggio
        int bass;
    };
    const Chord bars[4] = {{60, 64, 67, 48}, {55, 59, 62, 43}, {57, 60, 64, 45}, {53, 57, 60, 41}};
    auto playBar = [&clip, &bars, beat](int bar) {
        const Chord& c = bars[bar];
        const float barStart = static_cast<float>(bar) * 4.0f * beat;
        for (int half = 0; half < 2; ++half)
            AddNote(clip.samples, barStart + static_cast<float>(half) * 2.0f * beat, 2.0f * beat, NoteHz(c.bass),
                    0.5f, 0.6f);
        const int pattern[8] = {c.root, c.third, c.fifth, c.root + 12, c.fifth, c.third, c.fifth, c.third};
        for (int e = 0; e < 8; ++e)
            AddNote(clip.samples, barStart + static_cast<float>(e) * 0.5f * beat, 0.5f * beat, NoteHz(pattern[e]),
                    0.3f, 0.15f);
    };
    // Every note ends within its own bar, so the bars fill apart samples and are made side by
    // side (each sample still sums its notes in the same order: the same clip as one by one).
    std::future<void> later[3];
    for (int bar = 1; bar < 4; ++bar) later[bar - 1] = std::async(playBar, bar);
    playBar(0);
    for (std::future<void>& f : later) f.get();
    Normalise(clip.samples, 0.5f);
    return clip;
}

// A button click: a 2 kHz ping and a noise tick, both gone within 40 ms.
AudioClip ButtonClick() {
    AudioClip clip = Blank(kButtonClick);
    Noise noise(0xc11c4u);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float attack = std::min(1.0f, t / 0.0005f);
        clip.samples[i] = attack * (SinCycles(Cycles(2000.0, i)) * std::exp(-t / 0.006f) +
                                    0.3f * noise.Next() * std::exp(-t / 0.002f));
    }
    Normalise(clip.samples, 0.6f);
    return clip;
}

}  // namespace

ClipLibrary::ClipLibrary(ClipContent content) {
    if (content == ClipContent::LengthsOnly) {
        for (const ClipShape& shape : kBuiltInClips)
            clips.push_back(AudioClip{shape.name, kSampleRate, shape.loopable, {}, SampleCount(shape.seconds)});
        return;
    }
    // A few million sines, which every start-up (and every headless run) may wait for: the
    // clips are made side by side, each exactly as it would be alone.
    auto beeps = std::async([] {
        return std::pair(Beep(kCountdownBeep, 880.0f, 0.04f), Beep(kStartBeep, 1760.0f, 0.12f));
    });
    auto engine = std::async(EngineLoop);
    auto skid = std::async([] { return std::pair(SkidLoop(), ButtonClick()); });
    AudioClip music = MenuMusic();
    auto [countdown, start] = beeps.get();
    auto [skidLoop, click] = skid.get();
    clips.push_back(std::move(countdown));
    clips.push_back(std::move(start));
    clips.push_back(engine.get());
    clips.push_back(std::move(skidLoop));
    clips.push_back(std::move(music));
    clips.push_back(std::move(click));
}

const AudioClip* ClipLibrary::Find(std::string_view name) const {
    for (const AudioClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

void ClipLibrary::Add(AudioClip clip) {
    for (AudioClip& c : clips) {
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    }
    clips.push_back(std::move(clip));
}

}  // namespace racer
