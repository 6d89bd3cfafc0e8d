#pragma once
// The lamps of the start gantry following the countdown: one red lamp more at each of "3", "2"
// and "1", and at "GO!" the reds off and the greens on. It reads the countdown that the race
// HUD shows (GameController's startRaceCountDown, OnScreenDisplay's raceStarted) and changes
// nothing of either; it only shows and hides its lamp objects, so it is drawing only.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Lamp.h"

namespace racer {

class GameController;
class OnScreenDisplay;
class SceneObject;

/// A lamp of the gantry: lit while its object is shown, dark while hidden.
class StartLamp final : public Component, public Lamp {
public:
    Vec4 color{1.0f, 0.1f, 0.06f, 1.0f};
    Vec2 size{0.55f, 0.55f};  ///< m
    float intensity = 1.0f;

    Vec4 LampColor() const override { return color; }
    Vec2 LampSize() const override { return size; }
    float LampIntensity() const override { return intensity; }
};

class StartLights final : public Component {
public:
    static constexpr int kColumns = 3;
    std::array<SceneObject*, kColumns> reds{};    ///< lit one by one (not owned)
    std::array<SceneObject*, kColumns> greens{};  ///< lit together at "GO!" (not owned)
    GameController* gameController = nullptr;     ///< found at start (not owned)
    OnScreenDisplay* onScreenDisplay = nullptr;   ///< found at start (not owned)

    /// What the lamps show for a countdown: 0 all dark, 1..3 that many reds, 4 the greens.
    static int StageFor(float countdownLeft, bool raceStarted);

    void OnStart() override;
    void OnFrame() override;

    int Stage() const { return stage; }

private:
    void Show(int newStage);
    int stage = -1;
};

}  // namespace racer
