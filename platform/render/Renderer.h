#pragma once
// The forward renderer for flat-shaded low-poly meshes: meshes are uploaded once, then
// each frame a draw list is submitted and drawn with one sun, ambient light, distance fog
// and (by quality level) a shadow map and multisampling.
//
// Usage per frame:
//   renderer.BeginFrame(camera, environment, window.DrawableSize());
//   for (...) renderer.Submit(mesh, model, tint, emissive);
//   renderer.EndFrame();            // draws into the window's framebuffer
//   overlay.Begin(...) ... overlay.End();
//   window.SwapBuffers();
//
// Known limitations: one light; translucent items (tint alpha < 1) are sorted by their
// centre, not per triangle, and cast no shadow; model matrices are taken to be rotation,
// scale and translation (a sheared matrix lights slightly wrong).
#include "platform/render/Camera.h"
#include "platform/render/MeshData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace racer {

class Logger;

/// A mesh uploaded to the renderer. Carries a generation so a handle kept after
/// UnloadMesh is recognised as stale instead of drawing whatever reused its slot.
struct MeshHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  ///< 0 means "no mesh"
    bool IsValid() const { return generation != 0; }
    bool operator==(const MeshHandle&) const = default;
};

/// Light, fog and sky of a frame. Colours are RGB 0..1.
struct Environment {
    glm::vec3 skyColor{0.55f, 0.75f, 0.95f};         ///< clear colour behind everything
    glm::vec3 sunDirection{-0.35f, -0.85f, 0.4f};    ///< the way sunlight travels, world (need not be unit)
    glm::vec3 sunColor{1.0f, 0.96f, 0.86f};
    glm::vec3 ambientColor{0.42f, 0.46f, 0.52f};     ///< light on every face, whatever its direction
    bool fogEnabled = true;
    glm::vec3 fogColor{0.62f, 0.74f, 0.88f};
    float fogStart = 120.0f;                          ///< metres from the camera where fog begins
    float fogEnd = 600.0f;                            ///< metres where it hides everything (> fogStart)
    float shadowDistance = 80.0f;                     ///< metres from the camera that receive shadows
};

/// One entry of a frame's draw list.
struct DrawItem {
    MeshHandle mesh;
    glm::mat4 model{1.0f};          ///< world from mesh
    glm::vec4 tint{1.0f};           ///< multiplies the vertex colours; alpha < 1 draws translucent
    bool emissive = false;          ///< full brightness, unlit and unshadowed (brake lights)
};

/// What one quality level turns on.
struct QualityPreset {
    int shadowMapSize = 0;   ///< texels per side, 0 = no shadows
    int shadowTaps = 0;      ///< shadow samples per pixel (1 or 4)
    int msaaSamples = 0;     ///< 0 = no multisampling
};

/// The three levels: 0 plain (cheap on software GL), 1 shadows from a 1024 map,
/// 2 shadows from a 2048 map with 4-tap filtering and 4× multisampling.
QualityPreset QualityPresetFor(int level);
constexpr int kQualityLevelCount = 3;

/// Counts of the last drawn frame, for profiling overlays and tests.
struct RenderStats {
    int submitted = 0;       ///< items given to Submit
    int skipped = 0;         ///< items with an unloaded or invalid mesh
    int culled = 0;          ///< items outside the view
    int drawn = 0;           ///< items drawn in the main pass
    int drawCalls = 0;       ///< instanced draw calls in the main pass
    int shadowCasters = 0;   ///< items drawn into the shadow map
    int shadowDrawCalls = 0;
    int64_t triangles = 0;   ///< triangles drawn in the main pass
    int lines = 0;           ///< debug lines drawn over the scene
};

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Builds shaders and buffers in the current GL context. Returns false with one log
    /// line if the context cannot run them; the renderer then draws nothing.
    bool Init(Logger& log);
    /// Frees every GL object (all meshes too); needs the same context current.
    void Shutdown();
    bool IsReady() const { return meshProgram != 0; }

    /// Uploads a mesh; an empty or malformed one gives an invalid handle and one log line.
    /// Index width is chosen from the vertex count (16-bit when it fits).
    MeshHandle LoadMesh(const MeshData& mesh);
    /// Frees a mesh; the handle (and every copy of it) becomes stale. Stale handles are ignored.
    void UnloadMesh(MeshHandle mesh);
    bool IsMeshLoaded(MeshHandle mesh) const;
    /// Number of meshes currently loaded.
    int LoadedMeshCount() const;

    /// Selects preset 0, 1 or 2 (others are clamped, with one log line). Takes effect at
    /// the next frame; buffers are remade only when the level or the size changes.
    void SetQualityLevel(int level);
    int QualityLevel() const { return qualityLevel; }

    /// Starts a frame's draw list. `viewportSize` is the framebuffer size in pixels.
    void BeginFrame(const Camera& camera, const Environment& environment, glm::ivec2 viewportSize);
    /// Adds an item to the frame (copied; nothing is kept past EndFrame). Items with
    /// stale handles are skipped when drawing.
    void Submit(const DrawItem& item);
    void Submit(MeshHandle mesh, const glm::mat4& model, glm::vec4 tint = glm::vec4(1.0f), bool emissive = false) {
        Submit(DrawItem{mesh, model, tint, emissive});
    }
    /// Adds a debug line (world space, unlit, drawn over everything) to the frame.
    void SubmitLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color);
    /// Draws the frame into the default framebuffer: sky clear, shadow map, opaque items
    /// batched by mesh, translucent items back to front, debug lines, multisample resolve. Leaves the
    /// default framebuffer bound with a full-size viewport for the overlay.
    void EndFrame();

    const RenderStats& Stats() const { return stats; }

private:
    // GL object names are held as unsigned (GLuint) so this header needs no GL header.
    struct Mesh {
        unsigned vertexArray = 0;
        unsigned vertexBuffer = 0;
        unsigned indexBuffer = 0;
        int indexCount = 0;
        unsigned indexType = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
        glm::vec3 boundsCentre{0.0f};  // mesh axes
        float boundsRadius = 0.0f;
        uint32_t generation = 0;
        bool loaded = false;
    };
    // Per-instance data streamed each frame, in the layout the shaders read.
    struct Instance {
        glm::mat4 model;
        glm::vec4 tint;
        float emissive;
    };
    struct LineVertex {
        glm::vec3 position;
        glm::vec4 color;
    };
    struct Batch {
        uint32_t mesh;
        int firstInstance;
        int instanceCount;
    };

    // What a frame is seen through (the camera's and the sun's projections); in the .cpp.
    struct FrameView;

    // The passes of EndFrame, in order.
    FrameView MakeFrameView() const;
    void FitShadowLight(FrameView& view) const;
    void SortDrawList(const FrameView& view);
    void UploadInstances();
    void ClearMainTarget();
    void UseMeshProgram(const FrameView& view);
    void DrawTranslucentPass();
    void DrawLinePass(const FrameView& view);
    void ResolveToWindow();
    void ReportGlErrorOnce();

    const Mesh* Find(MeshHandle handle) const;
    void PrepareTargets();
    void ReleaseTargets();
    void BuildBatches(const std::vector<uint64_t>& keys, std::vector<Batch>& batches, int firstInstance);
    void BindInstances(int firstInstance);
    void DrawBatches(const std::vector<Batch>& batches, bool countStats);
    void DrawShadowMap(const glm::mat4& lightViewProjection);

    Logger* log = nullptr;
    unsigned meshProgram = 0;
    unsigned shadowProgram = 0;
    unsigned lineProgram = 0;
    unsigned lineVertexArray = 0;
    unsigned lineBuffer = 0;
    size_t lineBufferBytes = 0;
    int lineViewProjection = -1;
    unsigned instanceBuffer = 0;
    size_t instanceBufferBytes = 0;

    // Uniform locations of the mesh program.
    struct {
        int viewProjection, cameraPosition, sunDirection, sunColor, ambientColor;
        int fogColor, fogRange, lightMatrix, shadowMode, shadowMap, shadowTexel;
    } uniforms{};
    int shadowViewProjection = -1;

    std::vector<Mesh> meshes;
    std::vector<uint32_t> freeMeshes;

    int qualityLevel = 0;
    // Render targets for the current level and size.
    unsigned shadowTexture = 0;
    unsigned shadowFramebuffer = 0;
    int shadowSize = 0;
    unsigned msaaFramebuffer = 0;
    unsigned msaaColor = 0;
    unsigned msaaDepth = 0;
    int msaaSamples = 0;
    glm::ivec2 msaaSize{0};

    // The frame being built; kept between frames so a steady scene allocates nothing.
    Camera camera;
    Environment environment;
    glm::ivec2 viewport{0};
    bool inFrame = false;
    std::vector<DrawItem> items;
    std::vector<LineVertex> lines;  // two per line
    std::vector<uint64_t> opaqueKeys;
    std::vector<uint64_t> translucentKeys;
    std::vector<uint64_t> shadowKeys;
    std::vector<Instance> instances;
    std::vector<Batch> opaqueBatches;
    std::vector<Batch> translucentBatches;
    std::vector<Batch> shadowBatches;
    RenderStats stats;
    bool reportedGlError = false;
};

}  // namespace racer
