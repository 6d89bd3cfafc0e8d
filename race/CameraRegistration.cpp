/*
 * Ties the names used in scene files to C++ member pointers, with one chained Register call for
 * each of three component types, so a member can be renamed here without touching the name a scene
 * uses.
 */
#include "race/CameraRegistration.h"

#include "platform/render/SceneCamera.h"
#include "platform/scene/ComponentRegistry.h"
#include "race/CameraDefault.h"
#include "race/SmoothFollow.h"

namespace racer {

void RegisterCameraComponents(ComponentRegistry& r) {
    r.Register<SmoothFollow>("SmoothFollow")
        .Field("target", &SmoothFollow::target)
        .Field("distance", &SmoothFollow::distance)
        .Field("height", &SmoothFollow::height)
        .Field("heightDamping", &SmoothFollow::heightDamping)
        .Field("rotationDamping", &SmoothFollow::rotationDamping);

    // Of the orbit state, mouseX, mouseY, startingDistance and desiredDistance have no scene name;
    // a value given to them would be lost anyway, because OnStart overwrites all four. Distance is
    // the one to set: 20 with limits 3 and 10 becomes 10 in all three distances.
    r.Register<CameraDefault>("CameraDefault")
        .Field("TargetLookAt", &CameraDefault::TargetLookAt)
        .Field("Distance", &CameraDefault::Distance)
        .Field("DistanceMin", &CameraDefault::DistanceMin)
        .Field("DistanceMax", &CameraDefault::DistanceMax)
        .Field("X_MouseSensitivity", &CameraDefault::X_MouseSensitivity)
        .Field("Y_MouseSensitivity", &CameraDefault::Y_MouseSensitivity)
        .Field("MouseWheelSensitivity", &CameraDefault::MouseWheelSensitivity)
        .Field("Y_MinLimit", &CameraDefault::Y_MinLimit)
        .Field("Y_MaxLimit", &CameraDefault::Y_MaxLimit)
        .Field("DistanceSmooth", &CameraDefault::DistanceSmooth)
        .Field("desiredPosition", &CameraDefault::desiredPosition)
        .Field("X_Smooth", &CameraDefault::X_Smooth)
        .Field("Y_Smooth", &CameraDefault::Y_Smooth)
        .Field("position", &CameraDefault::position)
        .Operation("Reset", &CameraDefault::Reset);

    // The names differ from the C++ ones here: "near" and "far" reach nearClip and farClip.
    r.Register<SceneCamera>("Camera")
        .Field("fieldOfView", &SceneCamera::fieldOfView)
        .Field("near", &SceneCamera::nearClip)
        .Field("far", &SceneCamera::farClip);
}

}  // namespace racer
