#pragma once
// Draws a scene's 3D world with the renderer: every active MeshRenderer with its object's world
// transform (generated meshes made on first sight when they were left to be, and uploaded once,
// by meshVersion; built-in shapes made once per shape
// and size), lamps (components that are a Lamp: lit while their object is shown), smoke and skid
// marks from the scene's EffectParticleSource system, and trees beside the circuits; seen from the scene's camera (the
// first active SceneCamera) with one sun, fog and the engine's quality level. Sky, light and the
// trees' kind come from the first active Atmosphere (see Atmosphere.h). A car (an object tagged
// "Player" or "Enemy") that comes within reach of the camera is drawn see-through, so the
// camera never shows the inside of a car; drawing only, the car itself is untouched. While the
// engine's debug drawing is on, the active DebugDrawn components of its layers add lines.
//
// Per frame: Collect (CPU only: the camera and the draw list, into reused buffers) and Submit
// (hands the list to the renderer, which draws). Draw does both. Nothing is allocated per frame
// once every mesh of the scene has been seen.
//
// Bodies that move in fixed steps are drawn between their last two step poses, by how far the
// frame has got towards the next step (platform/core/DrawnPose.h), and carry what is below them
// along; the camera is drawn where its object is (the chase cameras follow the drawn poses).
//
// Known limitations: scenery is placed once per scene, for the paths active when the scene is
// first drawn; meshes of the previous scene are freed when the next one is first drawn.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/DebugDraw.h"
#include "platform/render/Atmosphere.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Scenery.h"

namespace racer {

class Component;
struct ComponentType;
class Lamp;
class SceneObject;
class Logger;
class MeshRenderer;
class Scene;

/// One debug line of a frame, world space.
struct DebugLine {
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    Vec4 color{1.0f};
};

class SceneDrawer {
public:
    /// Trees per circuit at the highest quality level; lower levels draw a share of them.
    static constexpr int kTreesPerCircuit = 320;

    SceneDrawer(Renderer& renderer, Logger& log) : renderer(renderer), log(log) {}
    /// Frees the meshes it uploaded; the GL context must still be current.
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    /// Builds the frame's camera and draw list from the scene (uploads meshes seen for the first time).
    void Collect(const Scene& scene, glm::ivec2 framebufferPixels);
    /// Draws what Collect gathered into the default framebuffer.
    void Submit();
    void Draw(const Scene& scene, glm::ivec2 framebufferPixels) {
        Collect(scene, framebufferPixels);
        Submit();
    }
    /// Frees what was kept for the previous scene (its meshes, its trees).
    void ForgetScene();

    /// The viewpoint of the last Collect.
    const Camera& ViewCamera() const { return camera; }
    const Environment& FrameEnvironment() const { return environment; }
    /// Items of the last Collect.
    const std::vector<DrawItem>& Items() const { return items; }
    /// Debug lines of the last Collect (empty while debug drawing is off).
    const std::vector<DebugLine>& DebugLines() const { return debugLines.lines; }
    /// Every tree placed for the scene (the quality level decides how many are drawn).
    const std::vector<TreePlacement>& Trees() const { return trees; }
    int QualityLevel() const { return quality; }

private:
    struct RendererCache {
        int version = -1;
        const MeshData* data = nullptr;
        std::string shape;
        Vec3 size{0.0f};
        bool resolved = false;
        MeshHandle handle;
    };
    struct Upload {
        std::shared_ptr<const MeshData> data;  // kept so its address cannot be reused by another mesh
        MeshHandle handle;
    };
    struct ShapeMesh {
        std::string shape;
        Vec3 size{0.0f};
        MeshHandle handle;
    };

    // Gathers what DebugDrawn components draw into the frame's lines.
    class LineCollector final : public DebugDraw {
    public:
        std::vector<DebugLine> lines;
        Vec4 color{1.0f};
        void SetColor(const Vec4& c) override { color = c; }
        void DrawLine(const Vec3& from, const Vec3& to) override { lines.push_back(DebugLine{from, to, color}); }
        void DrawWireSphere(const Vec3& centre, float radius) override;
    };

    void CollectObject(const SceneObject& object, const glm::mat4& parent);
    void CollectDebugDrawing(const SceneObject& object);
    struct TypeKind {
        bool lamp = false;
        bool drawnPose = false;  // a DrawnPoseSource
    };
    const TypeKind& KindOf(const Component& component);
    const Lamp* AsLamp(const Component& component);
    void MoveToDrawnPose(const SceneObject& object, glm::mat4& model);
    void AddLamp(const glm::mat4& model, const Lamp& light, bool lit);
    void AddEffects(const Scene& scene);
    void AddTrees();
    void FadeCarsAtCamera();
    void PlaceScenery(const Scene& scene);
    void FallbackCamera(const Scene& scene);
    MeshHandle MeshFor(const MeshRenderer& meshRenderer);
    MeshHandle UploadShared(const std::shared_ptr<const MeshData>& data);
    MeshHandle Shape(const MeshRenderer& meshRenderer);
    MeshHandle Builtin(MeshHandle& slot, const MeshData& mesh);

    Renderer& renderer;
    Logger& log;
    const Scene* scene = nullptr;
    std::unordered_map<const MeshRenderer*, RendererCache> rendererCache;
    std::unordered_map<const MeshData*, Upload> uploads;
    std::vector<ShapeMesh> shapes;
    std::unordered_map<const ComponentType*, TypeKind> typeKinds;  // what each component type is

    // Meshes of the drawer's own (kept across scenes).
    MeshHandle lampMesh;
    MeshHandle smokeMesh;
    MeshHandle skidMesh;
    // Tree meshes by kind and variant, made when first drawn (with the foliage of the place
    // that grows them).
    MeshHandle treeMeshes[kTreeKindCount][kTreeVariants];
    bool treeTried[kTreeKindCount][kTreeVariants] = {};
    glm::vec4 treeFoliage[kTreeKindCount] = {glm::vec4(0.16f, 0.42f, 0.18f, 1.0f), glm::vec4(0.24f, 0.50f, 0.20f, 1.0f),
                                             glm::vec4(0.30f, 0.52f, 0.28f, 1.0f), glm::vec4(0.10f, 0.28f, 0.20f, 1.0f)};
    // The draw items of one car (an object tagged "Player" or "Enemy"), for fading at the camera.
    struct ItemRange {
        size_t first = 0, last = 0;
    };
    std::vector<ItemRange> cars;
    bool atmosphereFound = false;

    std::vector<TreePlacement> trees;
    std::vector<SceneObject*> found;  // reused by the scenery search
    std::vector<Vec3> nodes;
    bool sceneryPlaced = false;
    const SceneObject* sceneryPath = nullptr;  // the first circuit path shown when trees were placed
    bool cameraFound = false;
    bool warnedQuality = false;
    int quality = 2;
    float drawFraction = 0.0f;  // the engine's fixed-step fraction at the last Collect
    std::uint32_t debugLayers = 0;  // the engine's debug drawing layers at the last Collect
    LineCollector debugLines;

    Camera camera;
    Environment environment;
    glm::ivec2 viewport{0};
    std::vector<DrawItem> items;
};

}  // namespace racer
