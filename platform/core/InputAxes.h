#pragma once
// Named input axes ("Horizontal", "Vertical", "Jump", "Mouse X", ...). Every source (on-screen
// controls, keyboard, gamepad, autopilot, scripts, tests) writes its own value per axis each
// frame; a read returns the strongest value among the sources, so they can all feed at once.
// The engine owns the one table (Engine::Input); the input room's sources, the autopilot and
// scripts feed it, and components read it without knowing where a value came from.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

enum class InputSource : int { Touch = 0, Keyboard, Gamepad, Autopilot, Script, Pointer, Count };

class InputAxes {
public:
    /// The axis value in -1..1 (pointer axes are unbounded deltas): the strongest source wins.
    float GetAxis(std::string_view name) const {
        if (neutral) return 0.0f;
        const Axis* a = Find(name);
        if (!a) return 0.0f;
        float best = 0.0f;
        for (float v : a->values)
            if (std::fabs(v) > std::fabs(best)) best = v;
        return best;
    }
    /// Sets one source's value of an axis; creates the axis on first use.
    void SetAxis(std::string_view name, InputSource source, float value) {
        Axis* a = FindMutable(name);
        if (!a) {
            axes.push_back(Axis{std::string(name), {}});
            a = &axes.back();
        }
        a->values[static_cast<int>(source)] = value;
    }
    /// Clears every value of one source (a source that stops feeding must not leave a held key).
    void ClearSource(InputSource source) {
        for (Axis& a : axes) a.values[static_cast<int>(source)] = 0.0f;
    }
    /// While held neutral every axis reads 0 whatever the sources write (an advertisement over
    /// the screen takes all input: a car in a running race coasts).
    void SetHeldNeutral(bool value) { neutral = value; }
    bool HeldNeutral() const { return neutral; }
    /// A button-like axis is down when its value is non-zero.
    bool GetButton(std::string_view name) const { return GetAxis(name) != 0.0f; }

private:
    struct Axis {
        std::string name;
        std::array<float, static_cast<int>(InputSource::Count)> values{};
    };
    const Axis* Find(std::string_view name) const {
        for (const Axis& a : axes)
            if (a.name == name) return &a;
        return nullptr;
    }
    Axis* FindMutable(std::string_view name) {
        return const_cast<Axis*>(static_cast<const InputAxes*>(this)->Find(name));
    }
    std::vector<Axis> axes;
    bool neutral = false;
};

}  // namespace racer
