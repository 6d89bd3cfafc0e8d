#include "platform/render/LazyMesh.h"

#include <exception>

namespace racer {

const std::shared_ptr<const MeshData>& LazyMesh::Get() {
    if (!making) return mesh;
    // Taken out before it runs, so it runs once whatever happens inside, and what it holds (a
    // layout shared by a dozen makers) goes when it returns: once the last of them has run.
    MeshMaking make = std::move(making);
    making = nullptr;
    try {
        mesh = std::make_shared<const MeshData>(make());
    } catch (const std::exception& e) {
        // Looks are made in the middle of a frame: a failure costs this mesh, never the frame.
        failure = e.what();
        if (failure.empty()) failure = "unknown error";
    } catch (...) {
        failure = "unknown error";
    }
    return mesh;
}

}  // namespace racer
