/*
 * Ties the names scene files use to members of AudioSource through member pointers, so changing a
 * string here changes what those files must say, while renaming a C++ member does not.
 */
#include "platform/audio/Registration.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/ComponentRegistry.h"

namespace racer {

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("playWhenActive", &AudioSource::playWhenActive)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause);
}

}  // namespace racer
