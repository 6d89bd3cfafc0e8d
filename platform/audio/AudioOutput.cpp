/*
 * Carries the active scene's sounds from the main thread to SDL's audio callback. Update gathers
 * them into the back slot of a snapshot exchange and publishes it; Callback mixes from the
 * snapshot it reads there. A nonzero device marks the output as open, and Open and Close keep
 * SDL's audio subsystem paired with it.
 */
#include "platform/audio/AudioOutput.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace racer {

AudioOutput::AudioOutput(std::shared_ptr<const ClipLibrary> clips)
    : library(clips ? std::move(clips) : std::make_shared<const ClipLibrary>()) {}

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::Open(Logger& logger) {
    if (device != 0) return true;
    log = &logger;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logger.Info(std::string("audio: no output device (") + SDL_GetError() + "); playing silently");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;  // the mixer works in float; SDL converts if the device differs
    want.channels = 2;
    want.samples = 1024;  // about 21 ms per callback: low latency without underruns
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Rate and channel count may come back different from the request, so the values in `have` are
    // the ones kept; a different sample format is not allowed, which keeps the callback's buffer
    // float.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        logger.Info(std::string("audio: no output device (") + SDL_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device = id;
    rate = have.freq;
    channels = have.channels;
    // Safe to reset here because the device is still paused and the callback is not yet running.
    mixer.Reset();
    mixedFrames.store(0, std::memory_order_relaxed);
    devicePaused = true;  // SDL opens devices paused; the first Update starts it
    const char* driver = SDL_GetCurrentAudioDriver();
    logger.Info("audio: output opened (" + std::string(driver ? driver : "?") + ", " + std::to_string(rate) +
                " Hz, " + std::to_string(channels) + " channels)");
    return true;
}

void AudioOutput::Close() {
    if (device == 0) return;
    // Must come before the fields are zeroed, since the callback divides by channels.
    SDL_CloseAudioDevice(device);  // waits for a running callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
    rate = 0;
    channels = 0;
    devicePaused = true;
}

// Takes effect with the next snapshot; 1.5 is stored as 1, and NaN as 0.
void AudioOutput::SetMasterVolume(float value) { masterVolume = PlaybackVolume(value); }

void AudioOutput::Update(Engine& engine) {
    Scene* scene = engine.ActiveScene();
    AudioSystem* system = nullptr;
    if (scene) {
        system = &scene->System<AudioSystem>();
        system->AttachLibrary(library);
    }
    if (device == 0) return;

    MixSnapshot& next = snapshots.Back();
    next.Gather(system, masterVolume);
    const int dropped = next.dropped;
    snapshots.Publish();  // from here the slot is the callback's
    // Logged once in the life of this object, even if the device is reopened.
    if (dropped > 0 && !warnedVoices && log) {
        warnedVoices = true;
        log->Info("audio: more than " + std::to_string(MixSnapshot::kMaxVoices) +
                  " sounds at once; the rest are silent");
    }

    const bool pause = engine.Settings().audioPaused;
    // SDL is called only on a change. The snapshot is published first, so a device starting here
    // already has this frame's sounds to mix.
    if (pause != devicePaused) {
        SDL_PauseAudioDevice(device, pause ? 1 : 0);
        devicePaused = pause;
    }
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* out = static_cast<AudioOutput*>(self);
    // A frame is one float per channel: 8192 bytes in stereo are 8192 / (4 * 2) = 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float) * static_cast<unsigned>(out->channels));
    out->mixer.Mix(out->snapshots.Read(), reinterpret_cast<float*>(stream), frames, out->channels, out->rate);
    out->mixedFrames.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace racer
