/*
 * Turns a scene's playing sources into sound in two steps that share only the snapshot. Gather
 * copies what each audible source needs into fixed slots, and Mix later renders those slots into
 * the output buffer. Between calls Mix keeps its own position for each voice, so a snapshot can be
 * mixed repeatedly and the sound still moves forward.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

namespace racer {

void MixSnapshot::Gather(const AudioSystem* system, float master) {
    count = 0;
    dropped = 0;
    masterVolume = PlaybackVolume(master);
    if (!system) return;
    for (const AudioSource* s : system->Sources()) {
        if (!s->IsPlaying()) continue;
        const AudioClip* clip = s->Clip();
        if (!clip || clip->samples.empty()) continue;  // an unknown clip plays as silence
        // Clips without samples were skipped above, so they take no slot and are not counted as
        // dropped. With 70 audible sources, count stops at 64 and dropped ends at 6.
        if (count == kMaxVoices) {
            ++dropped;
            continue;
        }
        MixVoice& v = voices[count++];
        v.playId = s->PlayId();
        v.clip = clip;
        v.startTime = s->time;
        v.volume = PlaybackVolume(s->volume);
        v.pitch = PlaybackPitch(s->pitch);
        v.loop = s->Looping();
    }
}

void Mixer::Mix(const MixSnapshot& snapshot, float* out, int frames, int channels, int outputRate) {
    const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::fill(out, out + total, 0.0f);
    if (frames <= 0 || channels <= 0 || outputRate <= 0) return;

    const int count = std::min(snapshot.count, MixSnapshot::kMaxVoices);
    for (int vi = 0; vi < count; ++vi) {
        const MixVoice& v = snapshot.voices[vi];
        // Carry on a voice already playing this run of this clip; anything else starts afresh.
        VoiceState state;
        bool found = false;
        // Matched by id and clip, not by index, because a voice's slot can change from one
        // snapshot to the next.
        for (int i = 0; i < stateCount; ++i) {
            if (states[i].playId == v.playId && states[i].clip == v.clip) {
                state = states[i];
                found = true;
                break;
            }
        }
        if (!found) {
            state.playId = v.playId;
            state.clip = v.clip;
            // The start time matters only here, for a new voice: 0.5 s into a 44100 Hz clip is
            // sample 22050.
            state.position = v.clip ? static_cast<double>(v.startTime) * v.clip->sampleRate : 0.0;
            state.finished = false;
        }

        const AudioClip* clip = v.clip;
        if (clip && !clip->samples.empty() && !state.finished) {
            const float* s = clip->samples.data();
            const std::size_t n = clip->samples.size();
            const double length = static_cast<double>(n);
            // Clip samples to move per output frame: pitch 2 with a 44100 Hz clip on a 48000 Hz
            // output gives 1.8375.
            const double step = static_cast<double>(PlaybackPitch(v.pitch)) * clip->sampleRate / outputRate;
            const float gain = PlaybackVolume(v.volume);
            double pos = state.position < 0.0 ? 0.0 : state.position;
            for (int f = 0; f < frames; ++f) {
                if (pos >= length) {
                    if (!v.loop) {
                        state.finished = true;
                        break;
                    }
                    // The remainder keeps the fractional overshoot, so the loop stays in time, and
                    // it copes with a step longer than the whole clip.
                    pos = std::fmod(pos, length);
                }
                const std::size_t i = static_cast<std::size_t>(pos);
                const float frac = static_cast<float>(pos - static_cast<double>(i));
                // Past the last sample a loop interpolates into its first; a one-shot holds.
                const float a = s[i];
                const float b = i + 1 < n ? s[i + 1] : (v.loop ? s[0] : a);
                const float x = gain * (a + (b - a) * frac);
                float* frame = out + static_cast<std::size_t>(f) * channels;
                for (int c = 0; c < channels; ++c) frame[c] += x;
                pos += step;
            }
            state.position = pos;
        }
        // Collected apart from states, since writing there now could overwrite an entry that a
        // later voice still has to find.
        scratch[vi] = state;
    }
    // Voices missing from this snapshot have stopped; their state goes.
    std::copy(scratch.begin(), scratch.begin() + count, states.begin());
    stateCount = count;

    const float master = PlaybackVolume(snapshot.masterVolume);
    // Clamping comes after the master volume: two voices summing to 1.6 come out as 0.8 at master
    // 0.5, not as a clipped 0.5.
    for (std::size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
}

}  // namespace racer
