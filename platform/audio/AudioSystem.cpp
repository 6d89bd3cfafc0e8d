/*
 * Keeps one scene's list of live audio sources and, unless audio is paused, moves each one on by
 * the frame's real time.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipLibrary.h"
#include "platform/core/Engine.h"

namespace racer {

AudioSystem::AudioSystem(Scene& owner) : scene(owner) { sources.reserve(kReservedSources); }

void AudioSystem::AttachLibrary(std::shared_ptr<const ClipLibrary> value) {
    if (value != library) library = std::move(value);
}

void AudioSystem::Frame() {
    Engine& engine = scene.Engine();
    if (engine.Settings().audioPaused) return;
    const float dt = engine.Time().RealDelta();
    // Add and Remove change this vector and would invalidate the loop's iterators, so nothing
    // Advance calls may reach them.
    for (AudioSource* s : sources) s->Advance(dt);
}

void AudioSystem::Add(AudioSource& source) {
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}

void AudioSystem::Remove(AudioSource& source) {
    // Removing A from A, B, C leaves C, B.
    auto it = std::find(sources.begin(), sources.end(), &source);
    if (it == sources.end()) return;
    *it = sources.back();  // order does not matter to the mixer
    sources.pop_back();
}

}  // namespace racer
