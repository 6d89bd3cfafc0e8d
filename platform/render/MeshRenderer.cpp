#include "platform/render/MeshRenderer.h"

#include "platform/core/SceneObject.h"

namespace racer {

const std::shared_ptr<const MeshData>& MeshRenderer::Mesh() const {
    if (mesh || !lazy) return mesh;
    // Only the renderer whose asking ran the maker reports a failure: a model shared by a
    // field of cars is one line, not one per car and frame.
    const bool makesIt = !lazy->IsMade();
    mesh = lazy->Get();
    if (!mesh && makesIt)
        Log("looks: " + Object().Path() + ": its mesh could not be made (" + lazy->Failure() + "); it draws nothing");
    return mesh;
}

}  // namespace racer
