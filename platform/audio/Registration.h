#pragma once
// The audio layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers "AudioSource" (fields clip, loop, volume, pitch, playOnAwake; operations Play,
/// Stop, Pause).
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace racer
