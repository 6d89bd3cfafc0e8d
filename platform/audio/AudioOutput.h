#pragma once
// The game's sound output, owned by the application (one per run, not global). It opens the
// default SDL audio device, and once per frame (Update, called by the window runner after the
// frame) hands the active scene's playing sources to the audio callback's mixer and applies
// the whole-output pause (EngineSettings::audioPaused) with SDL_PauseAudioDevice.
//
// Update also attaches the output's clip library to the active scene, so call it in headless
// runs too (without Open): sources then know their clips' lengths there as well.
//
// With no device (none present, or SDL cannot start its audio), Open logs one line and
// returns false; Update then only attaches the library and the game plays on silently.
//
// The main thread and the callback share only a LatestValue of snapshots, the mixer and a
// counter: the callback never allocates or locks.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/ClipLibrary.h"
#include "platform/audio/LatestValue.h"
#include "platform/audio/Mixer.h"

namespace racer {

class Engine;
class Logger;

class AudioOutput {
public:
    /// Uses this library (the built-in clips if none given); synthesising it takes a few ms.
    explicit AudioOutput(std::shared_ptr<const ClipLibrary> library = nullptr);
    /// Closes the device first, so the callback is done with the library before it may go.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// Opens the default output device (SDL_AUDIODRIVER chooses the driver). Returns false after
    /// one log line if there is none; play goes on silently. Opening when open does nothing.
    bool Open(Logger& log);
    /// Stops the callback and closes the device; Update goes on attaching the library.
    void Close();
    bool IsOpen() const { return device != 0; }

    /// Once per frame, after it: attaches the library to the active scene, hands its playing
    /// sources to the mixer and pauses or resumes the device to follow audioPaused.
    void Update(Engine& engine);

    /// Loudness of the whole output, 0..1 (1 at start).
    void SetMasterVolume(float value);
    float MasterVolume() const { return masterVolume; }

    /// The clips, shared with the scenes.
    const std::shared_ptr<const ClipLibrary>& Library() const { return library; }
    /// Output sample rate (Hz) and channel count of the open device; 0 when closed.
    int OutputRate() const { return rate; }
    int OutputChannels() const { return channels; }
    /// Whether the device is paused now (it opens paused and follows audioPaused from Update).
    bool IsDevicePaused() const { return devicePaused; }
    /// Frames the device has taken from the mixer since Open (any thread).
    std::int64_t MixedFrames() const { return mixedFrames.load(std::memory_order_relaxed); }

private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    std::shared_ptr<const ClipLibrary> library;
    LatestValue<MixSnapshot> snapshots;
    Mixer mixer;  // callback thread only while the device is open
    std::atomic<std::int64_t> mixedFrames{0};
    Logger* log = nullptr;
    std::uint32_t device = 0;  // SDL_AudioDeviceID; 0 = none
    int rate = 0;
    int channels = 0;
    float masterVolume = 1.0f;
    bool devicePaused = true;
    bool warnedVoices = false;
};

}  // namespace racer
