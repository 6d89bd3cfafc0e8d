/*
 * Pairs each sound effect in the scene with a looping source, then drives the sources from those
 * pairs. SceneStarted rebuilds both lists, and Update walks them. The pairs hold bare pointers, so
 * a new scene needs SceneStarted before the next Update. Engine sources copy their effect
 * directly, while skid sources chase a target through a stored level.
 */
#include "app/WindowSounds.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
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

float WindowSounds::SkidLevel(float skidVolume, float slipAmount) {
    // A NaN would pass through std::clamp and reach the volume, so a non-finite slip counts as 0.
    const float slip = std::isfinite(slipAmount) ? slipAmount : 0.0f;
    const float hard = std::clamp(slip / kSkidFullSlip, 0.0f, 1.0f);
    // With skidVolume 1, slip 0.5 gives 0.4 * 0.5 = 0.2, and slip 0.1 is raised to the floor: 0.4
    // * 0.35 = 0.14.
    return std::clamp(skidVolume, 0.0f, 1.0f) * kSkidMix * std::max(kSkidLeastLevel, hard);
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
    for (SkidVoice& v : skids) {
        const bool skidding = v.effects->IsActiveAndEnabled() && v.effects->SkidSoundPlaying();
        const float target = skidding ? SkidLevel(v.effects->skidVolume, v.effects->SlipAmount()) : 0.0f;
        // Full loudness is kSkidMix at most: the fade takes kSkidFadeSeconds over that range.
        const float step = kSkidMix * std::max(v.source->Time().RealDelta(), 0.0f) / kSkidFadeSeconds;
        // Stops at the target without overshooting: a 0.015 s frame moves the level by 0.04, so 0
        // to 0.2 takes five frames.
        v.level = v.level < target ? std::min(v.level + step, target) : std::max(v.level - step, target);
        // The source stops only once the fade-out has reached zero.
        if (v.level <= 0.0f) {
            if (v.source->IsPlaying()) v.source->Stop();
            continue;
        }
        v.source->volume = v.level;
        if (!v.source->IsPlaying()) v.source->Play();
    }
}

}  // namespace racer
