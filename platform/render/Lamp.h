#pragma once
// A small light the scene drawer shows as a glowing box on its object's front face: lit
// (emissive, full brightness) while its object is shown, a dark shade of its colour while the
// object is switched off, so a lamp that is off still sits in place. Components that are lamps
// (the cars' brake lights, in the effects room) implement this; the drawer finds them among an
// object's components and needs to know nothing else of them.
#include "platform/core/Math.h"

namespace racer {

class Lamp {
public:
    virtual ~Lamp() = default;
    /// r g b a in 0..1.
    virtual Vec4 LampColor() const = 0;
    /// m, width and height of the lamp's face.
    virtual Vec2 LampSize() const = 0;
    /// 0.. brightness multiplier while lit.
    virtual float LampIntensity() const = 0;
};

}  // namespace racer
