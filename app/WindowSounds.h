#pragma once
// The cars' own sounds in a window run: each car's engine note ("EngineLoop", with the pitch and
// volume its EngineSound computes) and each wheel's skid ("SkidLoop", while its WheelEffects
// says the skid sound plays). When a scene starts, every EngineSound and WheelEffects on an
// active object gets a looping AudioSource on its object; after every frame those sources follow
// the effects. The countdown beeps come from the HUD's own source.
//
// Known limitation: cars that appear after the scene started (none in this game: the player's
// car is copied during the scene's first initialisation pass) stay silent.
#include <vector>

namespace racer {

class AudioSource;
class EngineSound;
class Scene;
class WheelEffects;

class WindowSounds {
public:
    static constexpr float kEngineMix = 0.55f;  ///< share of an engine's volume, so the beeps stay clear
    static constexpr float kSkidMix = 0.6f;     ///< share of a wheel's skidVolume

    /// Attaches the sources to the scene's cars (the scene must be active and begun).
    void SceneStarted(Scene& scene);
    /// After every frame: pitch, volume, start and stop.
    void Update();

    int EngineCount() const { return static_cast<int>(engines.size()); }
    int SkidCount() const { return static_cast<int>(skids.size()); }

private:
    struct EngineVoice {
        EngineSound* sound;
        AudioSource* source;
    };
    struct SkidVoice {
        WheelEffects* effects;
        AudioSource* source;
    };
    std::vector<EngineVoice> engines;
    std::vector<SkidVoice> skids;
};

}  // namespace racer
