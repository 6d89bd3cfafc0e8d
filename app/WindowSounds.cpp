#include "app/WindowSounds.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/effects/EngineSound.h"
#include "platform/effects/WheelEffects.h"

namespace racer {

namespace {

AudioSource& AddLoop(SceneObject& object, const char* clip) {
    AudioSource& source = object.AddComponent<AudioSource>();
    source.clip = clip;
    source.loop = true;
    source.volume = 0.0f;
    return source;
}

}  // namespace

void WindowSounds::SceneStarted(Scene& scene) {
    engines.clear();
    skids.clear();
    std::vector<EngineSound*> sounds;
    scene.FindAll(sounds);
    for (EngineSound* s : sounds) engines.push_back(EngineVoice{s, &AddLoop(s->Object(), "EngineLoop")});
    std::vector<WheelEffects*> wheels;
    scene.FindAll(wheels);
    for (WheelEffects* w : wheels) skids.push_back(SkidVoice{w, &AddLoop(w->Object(), "SkidLoop")});
}

void WindowSounds::Update() {
    for (const EngineVoice& v : engines) {
        if (!v.sound->IsPlaying()) {
            if (v.source->IsPlaying()) v.source->Stop();
            continue;
        }
        v.source->pitch = v.sound->Pitch();
        v.source->volume = v.sound->Volume() * kEngineMix;
        if (!v.source->IsPlaying()) v.source->Play();
    }
    for (const SkidVoice& v : skids) {
        const bool skidding = v.effects->IsActiveAndEnabled() && v.effects->SkidSoundPlaying();
        if (!skidding) {
            if (v.source->IsPlaying()) v.source->Stop();
            continue;
        }
        v.source->volume = v.effects->skidVolume * kSkidMix;
        if (!v.source->IsPlaying()) v.source->Play();
    }
}

}  // namespace racer
