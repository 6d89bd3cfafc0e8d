#pragma once
// Shared set-up of the audio tests: one synthesised library per test binary and a scene with
// sound players on the simulated 60 Hz clock.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipLibrary.h"
#include "tests/support/EngineFixture.h"

namespace racer::test {

/// The built-in clips plus "Dc<N>" clips of constant value N/10 (1 s at 1 kHz, loopable), whose
/// mix is easy to predict.
inline std::shared_ptr<const ClipLibrary> TestLibrary() {
    static const std::shared_ptr<const ClipLibrary> library = [] {
        auto lib = std::make_shared<ClipLibrary>();
        for (int n = -10; n <= 10; ++n)
            lib->Add(AudioClip{"Dc" + std::to_string(n), 1000, true, std::vector<float>(1000, n / 10.0f)});
        return std::shared_ptr<const ClipLibrary>(lib);
    }();
    return library;
}

struct AudioFixture : EngineFixture {
    static constexpr float kFrame = 1.0f / 60.0f;  // the fixture clock's frame, seconds

    std::unique_ptr<Scene> pending = NewScene();
    Scene* scene = pending.get();

    /// A sound player on a new root object of the scene.
    AudioSource& AddSource(const std::string& clip, bool loop = false, const std::string& objectName = "Speaker") {
        auto& s = scene->CreateObject(objectName).AddComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    /// Makes the scene active, with the test library attached unless asked not to.
    void Start(bool attachLibrary = true) {
        if (attachLibrary) AttachClipLibrary(*scene, TestLibrary());
        Activate(std::move(pending));
    }
    /// Runs frames until the source stops (at most `limit` seconds); returns the real seconds
    /// that passed, less the frame in which it started (it is heard from that frame's end).
    float SecondsUntilStopped(const AudioSource& s, float limit = 20.0f) {
        const float start = engine.Time().RealTime();
        while (s.IsPlaying() && engine.Time().RealTime() - start < limit) engine.RunFrame();
        return engine.Time().RealTime() - start - kFrame;
    }
};

}  // namespace racer::test
