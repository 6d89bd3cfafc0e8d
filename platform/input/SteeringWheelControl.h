#pragma once
// The on-screen steering wheel: put on the wheel's Image. Dragging a finger round the wheel's
// centre turns it by the same angle, up to maximumAngle either way; let go, it turns back to the
// centre at returnSpeed. Its steering value (angle / maximumAngle, −1 left .. 1 right) is read
// by WheelControlSet, which feeds "Horizontal".
//
// Near the centre the direction of a finger is meaningless, so movements inside deadRadius are
// ignored (the wheel stays where it is until the finger leaves that circle). Only the first
// finger on the wheel turns it; others are ignored until it is lifted.
//
// Input sits above ui: the on-screen controls are widgets, so they take pointers as a
// PointerControl and read the buttons' state, while ui knows nothing of input.
#include "platform/ui/PointerControl.h"

namespace racer {

class SteeringWheelControl final : public PointerControl {
public:
    float maximumAngle = 120.0f;  ///< degrees the wheel turns either way at full lock, > 0
    float returnSpeed = 400.0f;   ///< degrees per second of real time back to the centre once let go, >= 0
    float deadRadius = 18.0f;     ///< reference units around the centre where drags are ignored, >= 0

    SteeringWheelControl() = default;
    /// Copies the settings, not the hold.
    SteeringWheelControl(const SteeringWheelControl& other);

    void OnBecameInactive() override;
    /// Turns back to the centre while no finger holds the wheel.
    void OnFrame() override;

    void PointerDown(PointerId pointer, Vec2 local) override;
    void PointerMove(PointerId pointer, Vec2 local) override;
    void PointerUp(PointerId pointer) override;
    float DrawnRotation() const override { return angle; }

    /// Degrees the wheel is turned, clockwise positive, −maximumAngle..maximumAngle.
    float Angle() const { return angle; }
    /// Steering, −1 (left) .. 1 (right).
    float Value() const;
    bool IsHeld() const { return held; }

private:
    float angle = 0.0f;
    float lastPointerAngle = 0.0f;   // degrees clockwise from up of the holding finger
    bool pointerAngleKnown = false;  // false while the finger is inside deadRadius
    bool held = false;
    PointerId holder = 0;
};

}  // namespace racer
