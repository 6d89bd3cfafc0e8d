#pragma once
// The race cameras for scene files: the chase and orbit components and the camera lens.
namespace racer {

class ComponentRegistry;

/// Registers "SmoothFollow", "CameraDefault" (operation Reset) and "Camera" (SceneCamera:
/// fieldOfView, near, far) with their scene fields.
void RegisterCameraComponents(ComponentRegistry& registry);

}  // namespace racer
