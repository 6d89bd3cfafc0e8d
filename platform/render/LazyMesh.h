#pragma once
// A looks-only mesh made the first time something asks for it, then kept. Generators hand a
// mesh renderer how to make its mesh (a small callable holding what it needs: a shared circuit
// layout, a car's figures and paint) instead of the mesh itself, so a run that draws nothing
// never makes it, and a window run makes it when the drawer first reaches the object.
//
// One LazyMesh may serve many renderers (the cars of one livery, the copies of a template):
// whichever asks first makes it for all. Main thread only: the drawer, and game or test code
// on the main thread, are the askers; loads on a worker only hand makers over.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/MeshData.h"

namespace racer {

/// How to make a mesh: run at most once, then dropped with whatever it holds.
using MeshMaking = std::function<MeshData()>;

class LazyMesh {
public:
    explicit LazyMesh(MeshMaking making) : making(std::move(making)) {}
    LazyMesh(const LazyMesh&) = delete;
    LazyMesh& operator=(const LazyMesh&) = delete;

    /// The mesh, made now on the first call; null when making failed (Failure() says why).
    /// The mesh is immutable and shared; it lives while any holder keeps it.
    const std::shared_ptr<const MeshData>& Get();
    /// True once making has run (made or failed): asking no longer costs anything.
    bool IsMade() const { return !making; }
    /// Why making failed, empty if it did not (or has not run).
    const std::string& Failure() const { return failure; }

private:
    MeshMaking making;
    std::shared_ptr<const MeshData> mesh;
    std::string failure;
};

/// A LazyMesh of `making`, for the generators.
inline std::shared_ptr<LazyMesh> MakeLazyMesh(MeshMaking making) {
    return std::make_shared<LazyMesh>(std::move(making));
}

}  // namespace racer
