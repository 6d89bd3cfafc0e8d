/*
 * Walks from the object up its parents to the first enabled source, whose answer settles the
 * result; sources further up are never asked.
 */
#include "platform/core/DrawnPose.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace racer {

void DrawnWorldPose(const SceneObject& object, Vec3& position, Quat& rotation) {
    // The own pose stands unless a source below replaces it.
    position = object.Position();
    rotation = object.Rotation();
    const float fraction = object.Scene().Engine().Time().FixedStepFraction();
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (!c->IsEnabled()) continue;
            // DrawnPoseSource is no Component, so this casts across to a sibling base.
            const auto* source = dynamic_cast<const DrawnPoseSource*>(c.get());
            if (!source) continue;
            Vec3 drawnAt;
            Quat drawnTurn;
            if (!source->DrawnPose(fraction, drawnAt, drawnTurn)) return;  // the mover is drawn where it is
            if (o == &object) {
                position = drawnAt;
                rotation = drawnTurn;
                return;
            }
            // Carried along: the same offset from the mover, turned as the mover is drawn turned.
            const Quat moverTurn = o->Rotation();
            // World-space turn from actual to drawn: a mover at yaw 10 drawn at 8 gives -2
            // degrees.
            const Quat correction = drawnTurn * glm::inverse(moverTurn);
            // With no turn, a mover at x 10 drawn at 9.5 puts a child at 12 on 11.5.
            position = drawnAt + correction * (position - o->Position());
            rotation = glm::normalize(correction * rotation);
            return;
        }
    }
}

}  // namespace racer
