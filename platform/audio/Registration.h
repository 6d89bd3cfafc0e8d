#pragma once
// The audio layer's component types for scene files.
namespace racer {

class ComponentRegistry;

/// Registers "AudioSource" (fields clip, loop, volume, pitch, playWhenActive; operations Play,
/// Stop, Pause).
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace racer
