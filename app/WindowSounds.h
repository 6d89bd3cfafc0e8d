#pragma once
// The cars' own sounds in a window run: each car's engine note ("EngineLoop", with the pitch and
// volume its EngineSound computes) and each wheel's skid ("SkidLoop", while its WheelEffects
// says the skid sound plays). When a scene starts, every EngineSound and WheelEffects on an
// active object gets a looping AudioSource on its object; after every frame those sources follow
// the effects. The countdown beeps come from the HUD's own source.
//
// The skid is not switched on and off: it fades in while its wheel slides and out when it stops
// (kSkidFadeSeconds from silence to full), and its loudness follows how hard the tyre slides,
// from kSkidLeastLevel of skidVolume at the slip that starts it to all of it at a slip of 1. The
// mix keeps the engine and the skid well under the countdown beeps (kEngineMix, kSkidMix).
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
    static constexpr float kEngineMix = 0.5f;   ///< share of an engine's volume, so the beeps stay clear
    static constexpr float kSkidMix = 0.4f;     ///< share of a wheel's skidVolume, under the engine
    static constexpr float kSkidFadeSeconds = 0.15f;  ///< s of real time from silence to full and back
    static constexpr float kSkidLeastLevel = 0.35f;   ///< share of the skid's loudness at a light slide
    static constexpr float kSkidFullSlip = 1.0f;      ///< slip at which the skid is at full loudness

    /// The skid's target loudness for a wheel sliding with this slip amount while its skid plays.
    static float SkidLevel(float skidVolume, float slipAmount);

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
        float level = 0.0f;  // the fading loudness now
    };
    std::vector<EngineVoice> engines;
    std::vector<SkidVoice> skids;
};

}  // namespace racer
