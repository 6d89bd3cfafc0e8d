#pragma once
// What the effects kit reads from a car's controller (engine sound, brake lights). The kit sits
// below the game code, so a car's controller implements this interface and the effects find it
// on the car object by type; no effects header includes game code.

namespace racer {

class VehicleTelemetry {
public:
    virtual ~VehicleTelemetry() = default;
    /// Simulated engine revolutions, 0..1.
    virtual float TelemetryRevs() const = 0;
    /// Throttle input of the last driving step, 0..1.
    virtual float TelemetryAccel() const = 0;
    /// Foot-brake input of the last driving step, 0..1.
    virtual float TelemetryBrake() const = 0;
    /// Body speed in miles per hour, >= 0.
    virtual float TelemetrySpeedMph() const = 0;
    /// The car's speed cap in its own units (the engine note is shaped by speed / cap), > 0.
    virtual float TelemetryMaxSpeed() const = 0;
    /// The simulated gear, 0 upwards; a change is heard as a short dip of the engine note.
    virtual int TelemetryGear() const { return 0; }
};

}  // namespace racer
