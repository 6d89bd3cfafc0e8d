#pragma once
// Where an object is drawn, as opposed to where it is. Bodies move in fixed steps, and a frame
// seldom falls on a step: drawn at their last step's pose, they would jump by one step in some
// frames and by two in others, and the car would judder however fast the frames come. So
// drawing (the scene drawer, and the cameras that follow a car) puts them between their last
// two step poses, by how far the frame has got towards the next step (Time's
// FixedStepFraction). Game code, distances and physics keep reading the objects' own poses.
//
// The drawn pose is at most one step behind the object's own pose, and equals it for anything
// that does not move in fixed steps.
#include "platform/core/Math.h"

namespace racer {

class SceneObject;

/// A component whose object moves in fixed steps (a rigid body). It says where to draw its
/// object, in world space, for a frame `fraction` (0..1) of the way from its pose after the
/// step before the last to its pose after the last step; false to draw the object where it is
/// (not moved by steps, or moved by game code since the last one, as a teleport is).
class DrawnPoseSource {
public:
    virtual bool DrawnPose(float fraction, Vec3& position, Quat& rotation) const = 0;

protected:
    ~DrawnPoseSource() = default;
};

/// The world pose to draw `object` at this frame: its own pose moved with the drawn pose of the
/// nearest of it and its ancestors that has an enabled DrawnPoseSource (a car's camera target
/// moves with the car's body); its own pose if none has. Allocates nothing.
void DrawnWorldPose(const SceneObject& object, Vec3& position, Quat& rotation);

}  // namespace racer
