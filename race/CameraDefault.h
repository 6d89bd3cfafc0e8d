#pragma once
// The orbit camera: circles `TargetLookAt` at a distance the player changes with the scroll
// axis, turns around it while the primary pointer button is held and the pointer moves, and
// glides to each new position with critically damped smoothing. It runs in the late frame
// step and uses the scaled frame time, so it stops while the game is paused, and rests while
// the engine draws nothing (headless).
//
// Inputs: the axes "Mouse X", "Mouse Y" (pointer movement since the last frame),
// "Mouse ScrollWheel" (scroll since the last frame) and the primary pointer button
// (kPrimaryPointerAxis, non-zero while held).
//
// The smoothed `position` starts at the origin, so in its first frames the camera glides from
// (0, 0, 0) out to its orbit; that is how the menus' cameras swing in.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace racer {

class SceneObject;

class CameraDefault final : public Component {
public:
    SceneObject* TargetLookAt = nullptr;  ///< the orbited object (not owned); nothing happens without one
    float Distance = 0.0f;               ///< m, current (smoothed) orbit distance
    float DistanceMin = 3.0f;            ///< m, nearest orbit distance
    float DistanceMax = 10.0f;           ///< m, farthest orbit distance
    float mouseX = 0.0f;                 ///< degrees, orbit yaw (unbounded)
    float mouseY = 0.0f;                 ///< degrees, orbit pitch (Y_MinLimit..Y_MaxLimit)
    float startingDistance = 0.0f;       ///< m, orbit distance at scene start
    float desiredDistance = 0.0f;        ///< m, orbit distance asked for by the scroll axis
    float X_MouseSensitivity = 5.0f;     ///< yaw degrees per unit of "Mouse X"
    float Y_MouseSensitivity = 5.0f;     ///< pitch degrees per unit of "Mouse Y"
    float MouseWheelSensitivity = 5.0f;  ///< m per unit of "Mouse ScrollWheel"
    float Y_MinLimit = -40.0f;           ///< degrees, lowest pitch
    float Y_MaxLimit = 80.0f;            ///< degrees, highest pitch
    float DistanceSmooth = 0.05f;        ///< s, smoothing time of the distance
    float velocityDistance = 0.0f;       ///< m/s, smoothing velocity of the distance
    Vec3 desiredPosition{0.0f};          ///< world m, where the camera should be
    float X_Smooth = 0.05f;              ///< s, smoothing time of the x and z coordinates
    float Y_Smooth = 0.1f;               ///< s, smoothing time of the y coordinate
    float velX = 0.0f;                   ///< m/s, smoothing velocities of the coordinates
    float velY = 0.0f;
    float velZ = 0.0f;
    Vec3 position{0.0f};  ///< world m, the camera's smoothed position

    void OnStart() override;
    void OnLateFrame() override;

    /// Pointer and scroll into yaw, pitch and the desired distance.
    void HandlePlayerInput();
    /// Smooths the distance and works out the orbit position for it.
    void CalculateDesiredPosition();
    /// Smooths the camera towards the orbit position and looks at the target.
    void UpdatePosition();
    /// The target's position plus (0, 0, −distance) turned by pitch rotationX and yaw rotationY
    /// (degrees, no roll), world m. The target must be set.
    Vec3 CalculatePosition(float rotationX, float rotationY, float distance) const;
    /// Brings angle (degrees) into −360..360 by whole turns, then limits it to min..max.
    static float ClampAngle(float angle, float min, float max);
    /// Back to the starting yaw, pitch and distance (for a user-interface control).
    void Reset();
};

}  // namespace racer
