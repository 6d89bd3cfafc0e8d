/*
 * Turns a scene into a draw list and hands it to the renderer. Collect walks the object tree,
 * adding items for meshes and lamps and picking up the camera, the atmosphere and debug lines;
 * then it fades cars near the camera and appends trees, smoke and skid marks. Submit sends what
 * the last Collect gathered, so it has to come after it. Meshes are uploaded when first needed and
 * cached: ForgetScene drops those tied to a scene, while shapes, lamp, smoke and skid meshes stay
 * until the drawer is destroyed.
 */
#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/DrawnPose.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Atmosphere.h"
#include "platform/render/EffectParticles.h"
#include "platform/render/Lamp.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneCamera.h"

namespace racer {

namespace {

constexpr glm::vec4 kWhite{1.0f};
constexpr glm::vec4 kSmokeColour{0.84f, 0.84f, 0.86f, 1.0f};
constexpr glm::vec4 kSkidColour{0.04f, 0.04f, 0.045f, 1.0f};
constexpr float kSmokeOpacity = 0.45f;   // of a fresh puff's middle; fades to 0 over its life
constexpr float kSmokeGrowth = 1.6f;     // a puff ends this much wider than it starts
constexpr float kSkidOpacity = 0.7f;     // of a fresh mark; fades to 0 over its life
constexpr float kSkidLift = 0.025f;      // m above the ground, so marks never fight the road for depth
constexpr float kUnlitLampShade = 0.3f;  // colour share of a lamp that is off
constexpr float kLampDepth = 0.04f;      // m, thickness of a lamp's box
// A car whose parts come this close to the camera (metres from a part's origin: half a car's
// length and the near distance) is drawn see-through, so the camera never shows its inside.
constexpr float kCarFadeDistance = 2.9f;
constexpr float kCarFadeOpacity = 0.22f;
// Share of the placed trees drawn at each quality level: software GL at level 0 draws fewer.
constexpr float kTreeShare[kQualityLevelCount] = {0.55f, 0.8f, 1.0f};

// Builds translation times rotation times scale by hand. Column 3 is the position and columns 0 to
// 2 are the turned axes, so multiplying each axis by its own factor scales in the object's own
// frame, before the rotation.
glm::mat4 LocalMatrix(const SceneObject& o) {
    glm::mat4 m = glm::mat4_cast(o.LocalRotation());
    m[3] = glm::vec4(o.LocalPosition(), 1.0f);
    const Vec3 s = o.LocalScale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    return m;
}

// A soft round puff facing −Z (seen from a camera that looks along +Z, which the smoke puffs
// are turned to face): opaque in the middle and fading through a ring to nothing at its rim,
// so overlapping puffs blend into a cloud instead of showing hard-edged discs.
MeshData PuffMesh() {
    constexpr int kSides = 16;
    constexpr float kRingRadius = 0.28f, kRingAlpha = 0.55f, kRimRadius = 0.5f;
    MeshData mesh;
    const glm::vec3 towardsCamera(0.0f, 0.0f, -1.0f);
    auto vertex = [&mesh, towardsCamera](glm::vec3 p, float alpha) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(towardsCamera);
        mesh.colors.push_back(glm::vec4(1.0f, 1.0f, 1.0f, alpha));
        return static_cast<uint32_t>(mesh.positions.size() - 1);
    };
    const uint32_t centre = vertex(glm::vec3(0.0f), 1.0f);
    for (int i = 0; i < kSides; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / kSides;
        const glm::vec3 d(std::cos(a), std::sin(a), 0.0f);
        vertex(kRingRadius * d, kRingAlpha);
        vertex(kRimRadius * d, 0.0f);
    }
    // The centre is vertex 0, and side i has its ring vertex at 1 + 2i and its rim vertex at 2 +
    // 2i. Each side makes one inner triangle and two outer ones. The modulo closes the disc: side
    // 15 joins vertices 31 and 32 to 1 and 2.
    for (int i = 0; i < kSides; ++i) {
        const uint32_t ring0 = 1 + 2 * i, rim0 = ring0 + 1;
        const uint32_t ring1 = 1 + 2 * ((i + 1) % kSides), rim1 = ring1 + 1;
        // Wound clockwise in x-y, so each face's normal points to −Z, towards the camera.
        mesh.indices.insert(mesh.indices.end(), {centre, ring1, ring0, ring0, ring1, rim1, ring0, rim1, rim0});
    }
    return mesh;
}

// Brightening is capped at 1 per channel, so a green of 0.9 shaded by 1.18 ends at 1.0. Alpha is
// left as it was.
glm::vec4 Shade(glm::vec4 colour, float by) { return glm::vec4(glm::min(glm::vec3(colour) * by, glm::vec3(1.0f)), colour.a); }

// Unit height; each tree is scaled to its own. The variants differ in shade and shape.
MeshData TreeMesh(TreeKind kind, int variant, glm::vec4 foliage) {
    // The variant indexes this table and kCrown unchecked, so the caller has to clamp it first, as
    // AddTrees does.
    static constexpr float kShade[kTreeVariants] = {1.0f, 1.18f, 0.8f};
    const glm::vec4 leaves = Shade(foliage, kShade[variant]);
    const glm::vec4 trunk(0.36f, 0.25f, 0.15f, 1.0f);
    static constexpr float kCrown[kTreeVariants] = {0.27f, 0.33f, 0.22f};
    switch (kind) {
        case TreeKind::Pine: return BuildTree(1.0f, kCrown[variant], leaves, trunk, 7);
        case TreeKind::SnowPine: {
            // A dark pine with a snow cap on its upper half.
            MeshBuilder b;
            b.AddMesh(BuildTree(1.0f, kCrown[variant], leaves, trunk, 7), glm::mat4(1.0f));
            // The cap is scaled first and lifted afterwards, which maps heights 0..1 to
            // 0.46..1.02. It therefore ends just above the tip of the unit-high pine under it.
            const glm::mat4 cap = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.46f, 0.0f)),
                                             glm::vec3(0.62f, 0.56f, 0.62f));
            b.AddMesh(BuildTree(1.0f, kCrown[variant], glm::vec4(0.93f, 0.95f, 1.0f, 1.0f), trunk, 7), cap);
            return b.Take();
        }
        case TreeKind::Broadleaf: {
            // A trunk under a round crown of two stacked, turned prisms.
            MeshBuilder b;
            b.AddMesh(BuildCylinder(0.05f, 0.45f, 5, trunk), glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.225f, 0.0f)));
            const float r = kCrown[variant] * 1.25f;
            b.AddMesh(BuildCylinder(r, 0.42f, 7, leaves), glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.62f, 0.0f)));
            b.AddMesh(BuildCylinder(r * 0.7f, 0.2f, 7, Shade(leaves, 1.15f)),
                      glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.9f, 0.0f)), 0.4f,
                                  glm::vec3(0.0f, 1.0f, 0.0f)));
            return b.Take();
        }
        case TreeKind::Cactus: {
            // A column with one or two raised arms; the third variant is a rock.
            MeshBuilder b;
            if (variant == 2) {
                const glm::vec4 rock(0.62f, 0.40f, 0.26f, 1.0f);
                b.AddMesh(BuildCylinder(0.45f, 0.5f, 5, rock), glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.2f, 0.0f)));
                b.AddMesh(BuildCylinder(0.28f, 0.3f, 5, Shade(rock, 1.15f)),
                          glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.55f, 0.0f)), 0.6f,
                                      glm::vec3(0.0f, 1.0f, 0.0f)));
                return b.Take();
            }
            b.AddMesh(BuildCylinder(0.07f, 1.0f, 6, leaves), glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.5f, 0.0f)));
            // Variant 0 gets one arm on the +X side at 0.45, and variant 1 a second one on the −X
            // side at 0.6. Each arm is a short horizontal box with an upright cylinder further
            // out.
            for (int arm = 0; arm <= variant; ++arm) {
                const float side = arm == 0 ? 1.0f : -1.0f;
                const float at = arm == 0 ? 0.45f : 0.6f;
                b.AddMesh(BuildBox(glm::vec3(0.18f, 0.08f, 0.08f), leaves),
                          glm::translate(glm::mat4(1.0f), glm::vec3(side * 0.12f, at, 0.0f)));
                b.AddMesh(BuildCylinder(0.05f, 0.3f, 6, leaves),
                          glm::translate(glm::mat4(1.0f), glm::vec3(side * 0.2f, at + 0.15f, 0.0f)));
            }
            return b.Take();
        }
    }
    // Reached just for a kind that no case handles, which then gets a plain pine shape.
    return BuildTree(1.0f, kCrown[variant], leaves, trunk, 7);
}

}  // namespace

// Meshes are unloaded through the renderer here, so the renderer has to outlive this object.
SceneDrawer::~SceneDrawer() {
    ForgetScene();
    for (ShapeMesh& s : shapes) renderer.UnloadMesh(s.handle);
    shapes.clear();
    for (MeshHandle* h : {&lampMesh, &smokeMesh, &skidMesh}) {
        renderer.UnloadMesh(*h);
        *h = MeshHandle{};
    }
    for (auto& kind : treeMeshes)
        for (MeshHandle& h : kind) {
            renderer.UnloadMesh(h);
            h = MeshHandle{};
        }
}

// Resets everything that depends on one scene. rendererCache is keyed by component address, and a
// component of the next scene may get an address used before, so a kept entry could show the wrong
// mesh. Clearing treeTried lets tree meshes be built again with the new foliage.
void SceneDrawer::ForgetScene() {
    rendererCache.clear();
    for (auto& [data, upload] : uploads) renderer.UnloadMesh(upload.handle);
    uploads.clear();
    trees.clear();
    // The next scene's places may grow other foliage.
    for (int k = 0; k < kTreeKindCount; ++k)
        for (int v = 0; v < kTreeVariants; ++v) {
            renderer.UnloadMesh(treeMeshes[k][v]);
            treeMeshes[k][v] = MeshHandle{};
            treeTried[k][v] = false;
        }
    sceneryPlaced = false;
    scene = nullptr;
}

// Gathers one frame. The order of steps matters: the walk finds the camera and fills the car
// ranges, the fallback camera has to be set before cars are tested against it, and effects come
// last because smoke is turned by the camera's rotation.
void SceneDrawer::Collect(const Scene& drawn, glm::ivec2 framebufferPixels) {
    // The scene is told apart by its address alone.
    if (&drawn != scene) {
        ForgetScene();
        scene = &drawn;
    }
    viewport = framebufferPixels;

    const int wanted = drawn.Engine().Settings().qualityLevel;
    quality = std::clamp(wanted, 0, kQualityLevelCount - 1);
    // The message is logged once per drawer, even if the setting later changes to another value
    // outside the range.
    if (quality != wanted && !warnedQuality) {
        log.Info("scene drawer: quality level " + std::to_string(wanted) + " is not 0, 1 or 2; drawing at " +
                 std::to_string(quality));
        warnedQuality = true;
    }

    items.clear();
    cars.clear();
    // Starting from the defaults means that a scene without an active Atmosphere does not keep the
    // environment of an earlier frame.
    environment = Environment{};
    atmosphereFound = false;
    debugLines.lines.clear();
    debugLayers = drawn.Engine().Settings().debugDraw;
    cameraFound = false;
    // Has to be set before the walk, since MoveToDrawnPose reads it for every object with a drawn
    // pose.
    drawFraction = drawn.Engine().Time().FixedStepFraction();
    const glm::mat4 identity(1.0f);
    for (const auto& root : drawn.Roots()) CollectObject(*root, identity);
    if (!cameraFound) FallbackCamera(drawn);
    FadeCarsAtCamera();

    // Trees follow the circuits shown: placed again when another one is switched on (the
    // circuit selection's previews), never while the same ones stay.
    if (!sceneryPlaced || drawn.FindWithTag("PlayerPath") != sceneryPath) PlaceScenery(drawn);
    AddTrees();
    AddEffects(drawn);
}

void SceneDrawer::Submit() {
    // The level takes effect at the next frame begun, so it is set before BeginFrame to count for
    // this one.
    renderer.SetQualityLevel(quality);
    renderer.BeginFrame(camera, environment, viewport);
    for (const DrawItem& item : items) renderer.Submit(item);
    for (const DebugLine& line : debugLines.lines) renderer.SubmitLine(line.from, line.to, line.color);
    renderer.EndFrame();
}

// Adds an object and then its children, depth first, with parent being the matrix of everything
// above. The matrix is moved to the drawn pose before it is passed down, so wheels or lamps below
// a moving body follow it. Camera and atmosphere are taken from the first match in this order,
// parents before children.
void SceneDrawer::CollectObject(const SceneObject& object, const glm::mat4& parent) {
    glm::mat4 model = parent * LocalMatrix(object);
    if (object.OwnActive()) MoveToDrawnPose(object, model);
    // Returning here skips the whole subtree, so checking the object's own flag is enough: below
    // an inactive ancestor the walk never arrives. Enabled lamps on this object are still added,
    // unlit, but lamps on its children are not.
    if (!object.OwnActive()) {
        // A lamp that is off is hidden by switching its object off; it still sits in place, dark.
        for (const auto& c : object.Components())
            if (c->IsEnabled())
                if (const Lamp* lamp = AsLamp(*c)) AddLamp(model, *lamp, false);
        return;
    }
    // Items are appended in walk order, so everything added from here until the children are done
    // is one unbroken range. That range is what marks a whole car below.
    const size_t firstItem = items.size();
    for (const auto& c : object.Components()) {
        const ComponentType* type = &c->Type();
        if (!c->IsEnabled()) continue;
        if (type == &ComponentTypeOf<MeshRenderer>()) {
            const auto& mr = static_cast<const MeshRenderer&>(*c);
            if (!mr.visible) continue;
            const MeshHandle mesh = MeshFor(mr);
            if (mesh.IsValid()) items.push_back(DrawItem{mesh, model, mr.tint, mr.emissive});
        } else if (type == &ComponentTypeOf<SceneCamera>() && !cameraFound) {
            const auto& lens = static_cast<const SceneCamera&>(*c);
            // The pose is read from the object and not from model, whose axes also carry the
            // scale.
            camera.position = object.Position();
            camera.rotation = glm::normalize(object.Rotation());
            // Unusable lens values are replaced so that the projection stays valid. A field of
            // view of 200 becomes 179 and NaN becomes 60; a near distance of 0 becomes 0.3, and a
            // far distance not beyond it becomes 300.
            camera.verticalFov = std::clamp(std::isfinite(lens.fieldOfView) ? lens.fieldOfView : 60.0f, 1.0f, 179.0f);
            camera.nearPlane = std::isfinite(lens.nearClip) && lens.nearClip > 0.0f ? lens.nearClip : 0.3f;
            camera.farPlane = std::isfinite(lens.farClip) && lens.farClip > camera.nearPlane
                                  ? lens.farClip
                                  : camera.nearPlane * 1000.0f;
            cameraFound = true;
        } else if (type == &ComponentTypeOf<Atmosphere>()) {
            if (!atmosphereFound) environment = static_cast<const Atmosphere&>(*c).environment;
            atmosphereFound = true;
        } else if (const Lamp* lamp = AsLamp(*c)) {
            AddLamp(model, *lamp, true);
        }
    }
    if (debugLayers != 0) CollectDebugDrawing(object);
    for (const auto& child : object.Children()) CollectObject(*child, model);
    if (object.HasTag("Player") || object.HasTag("Enemy")) cars.push_back(ItemRange{firstItem, items.size()});
}

// Runs after the walk because the camera may come later in the tree than the cars. Distances are
// compared squared, here against 2.9 × 2.9 = 8.41, which avoids a square root per part.
void SceneDrawer::FadeCarsAtCamera() {
    const float reach2 = kCarFadeDistance * kCarFadeDistance;
    for (const ItemRange& car : cars) {
        bool near = false;
        for (size_t i = car.first; i < car.last && !near; ++i) {
            const glm::vec3 offset = glm::vec3(items[i].model[3]) - camera.position;
            near = glm::dot(offset, offset) < reach2;
        }
        if (!near) continue;
        // One close part fades the whole car, so it never looks half solid. The factor multiplies
        // the part's own alpha: 1 becomes 0.22 and 0.5 becomes 0.11. An alpha below 1 also moves
        // the part to the translucent items, which cast no shadow.
        for (size_t i = car.first; i < car.last; ++i) items[i].tint.a *= kCarFadeOpacity;
    }
}

void SceneDrawer::CollectDebugDrawing(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (!c->IsEnabled()) continue;
        // A component is asked to draw when its layer shares a bit with the enabled layers.
        if (auto* drawn = dynamic_cast<DebugDrawn*>(c.get()); drawn && (drawn->DebugDrawLayerOf() & debugLayers)) {
            // The colour goes back to white before each component, so that one which sets no
            // colour does not inherit the previous one's.
            debugLines.SetColor(Vec4(1.0f));
            drawn->DrawDebug(debugLines);
        }
    }
}

void SceneDrawer::LineCollector::DrawWireSphere(const Vec3& centre, float radius) {
    // Three great circles, one round each axis.
    constexpr int kSegments = 16;
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 previous{0.0f};
        // Seventeen points make sixteen lines, the last point meeting the first to close the
        // circle; a sphere is therefore 48 lines. The modulo below picks the two axes of the
        // circle's plane: y and z for axis 0, z and x for axis 1.
        for (int i = 0; i <= kSegments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
            Vec3 p(0.0f);
            p[(axis + 1) % 3] = std::cos(a) * radius;
            p[(axis + 2) % 3] = std::sin(a) * radius;
            p += centre;
            if (i > 0) DrawLine(previous, p);
            previous = p;
        }
    }
}

const SceneDrawer::TypeKind& SceneDrawer::KindOf(const Component& c) {
    // What a type is is asked once per type, not once per component and frame.
    const ComponentType* type = &c.Type();
    // The first component of a type answers for all later ones, so the two dynamic casts run once
    // per type. The entries describe types, not objects, and so survive a change of scene.
    auto [it, added] = typeKinds.try_emplace(type);
    if (added) {
        it->second.lamp = dynamic_cast<const Lamp*>(&c) != nullptr;
        it->second.drawnPose = dynamic_cast<const DrawnPoseSource*>(&c) != nullptr;
    }
    return it->second;
}

const Lamp* SceneDrawer::AsLamp(const Component& c) {
    return KindOf(c).lamp ? dynamic_cast<const Lamp*>(&c) : nullptr;
}

// Replaces the pose of the last fixed step by the one to draw at this frame's fraction. The first
// enabled source decides: if it has no pose to give, model stays unchanged and no further source
// is asked.
void SceneDrawer::MoveToDrawnPose(const SceneObject& object, glm::mat4& model) {
    for (const auto& c : object.Components()) {
        if (!c->IsEnabled() || !KindOf(*c).drawnPose) continue;
        const auto* source = dynamic_cast<const DrawnPoseSource*>(c.get());
        Vec3 drawnAt;
        Quat drawnTurn;
        if (!source->DrawnPose(drawFraction, drawnAt, drawnTurn)) return;
        // The whole frame of the object, and with it everything below it, is moved from where
        // the last step left it to where it is drawn.
        glm::mat4 stepPose = glm::mat4_cast(object.Rotation());
        stepPose[3] = glm::vec4(object.Position(), 1.0f);
        glm::mat4 drawnPose = glm::mat4_cast(drawnTurn);
        drawnPose[3] = glm::vec4(drawnAt, 1.0f);
        // Read from right to left: model is taken into the object's own frame and then out again
        // at the drawn pose. An object stepped to x = 10 but drawn at 9.5 shifts by −0.5. Both
        // poses are without scale, so the scale in model is kept.
        model = drawnPose * glm::inverse(stepPose) * model;
        return;
    }
}

void SceneDrawer::AddLamp(const glm::mat4& model, const Lamp& light, bool lit) {
    if (!lampMesh.IsValid()) Builtin(lampMesh, BuildBox(glm::vec3(1.0f), kWhite));
    if (!lampMesh.IsValid()) return;
    const Vec2 size = light.LampSize();
    // The mesh is a unit box, so these factors are its dimensions, further scaled by whatever
    // scale the object has.
    const glm::mat4 m = glm::scale(model, glm::vec3(size.x, size.y, kLampDepth));
    const float brightness = lit ? std::max(light.LampIntensity(), 0.0f) : kUnlitLampShade;
    // A strong lamp saturates instead of exceeding 1: intensity 2 on (0.9, 0.1, 0.1) gives (1,
    // 0.2, 0.2). Negative intensity counts as 0.
    const glm::vec4 tint(glm::min(glm::vec3(light.LampColor()) * brightness, glm::vec3(1.0f)), 1.0f);
    // The lit flag doubles as the emissive flag: a lamp that is on ignores sun and shadow, while
    // one that is off is shaded like any other box.
    items.push_back(DrawItem{lampMesh, m, tint, lit});
}

void SceneDrawer::FallbackCamera(const Scene& drawn) {
    // A scene without a camera still shows something: behind its player's car, or the origin.
    camera = Camera{};
    Vec3 focus(0.0f);
    Vec3 eye(0.0f, 30.0f, -60.0f);
    if (const SceneObject* car = drawn.FindWithTag("Player")) {
        focus = car->Position() + Vec3(0.0f, 1.0f, 0.0f);
        Vec3 back = -car->Forward();
        // Flattening keeps the view level when the car pitches. A car pointing straight up or down
        // leaves almost no horizontal direction to normalize, so a fixed one is used instead.
        back.y = 0.0f;
        back = glm::dot(back, back) > 1e-6f ? glm::normalize(back) : -kForward;
        // The eye is 8 m behind and 2.5 m above the focus, which is itself 1 m above the car's
        // position.
        eye = focus + back * 8.0f + Vec3(0.0f, 2.5f, 0.0f);
    }
    camera.position = eye;
    camera.rotation = LookRotation(focus - eye);
}

// Stores the upload in the slot even when it failed, so callers test the handle before drawing
// with it.
MeshHandle SceneDrawer::Builtin(MeshHandle& slot, const MeshData& mesh) {
    slot = renderer.LoadMesh(mesh);
    return slot;
}

// Finds the mesh to draw, with an explicit mesh taking precedence over a named shape. The cache
// entry remembers what its handle was made from, so an unchanged renderer costs a lookup and a few
// comparisons instead of a search or an upload.
MeshHandle SceneDrawer::MeshFor(const MeshRenderer& mr) {
    RendererCache& c = rendererCache[&mr];
    if (mr.HasMesh()) {
        // The first look makes a mesh left to be made on first use; one that could not be
        // made draws nothing (its renderer said so once).
        const std::shared_ptr<const MeshData>& data = mr.Mesh();
        if (!c.resolved || c.version != mr.meshVersion || c.data != data.get()) {
            c.handle = data ? UploadShared(data) : MeshHandle{};
            c.version = mr.meshVersion;
            c.data = data.get();
            c.resolved = true;
        }
        return c.handle;
    }
    if (mr.shape.empty()) return MeshHandle{};
    // A non-null data pointer means the handle came from an explicit mesh, so a renderer that
    // switched back to a shape is resolved again even if shape and size are as before.
    if (!c.resolved || c.data != nullptr || c.shape != mr.shape || c.size != mr.size) {
        c.handle = Shape(mr);
        c.data = nullptr;
        c.shape = mr.shape;
        c.size = mr.size;
        c.resolved = true;
    }
    return c.handle;
}

MeshHandle SceneDrawer::UploadShared(const std::shared_ptr<const MeshData>& data) {
    // Uploads are keyed by the address of the mesh data, so renderers that share data share a
    // handle and can be drawn as one batch.
    auto it = uploads.find(data.get());
    if (it != uploads.end()) return it->second.handle;
    // An invalid mesh is kept as an invalid handle, so it is reported once, not every frame.
    Upload up{data, renderer.LoadMesh(*data)};
    uploads.emplace(data.get(), up);
    return up.handle;
}

MeshHandle SceneDrawer::Shape(const MeshRenderer& mr) {
    // Renderers with the same shape and exactly the same size share a mesh; tint is not part of
    // the key because it is applied per item.
    for (const ShapeMesh& s : shapes)
        if (s.shape == mr.shape && s.size == mr.size) return s.handle;
    const Vec3 size = mr.size;
    MeshData mesh;
    if (mr.shape == "box") {
        mesh = BuildBox(size, kWhite);
    } else if (mr.shape == "cylinder") {
        // Built round Y, turned to lie along X like an axle.
        MeshBuilder b;
        // The x size is the diameter and the y size the length: (0.6, 0.2) gives a radius of 0.3
        // and, after the quarter turn about Z, an extent of 0.2 along X.
        b.AddMesh(BuildCylinder(size.x * 0.5f, size.y, 16, kWhite),
                  glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f)));
        mesh = b.Take();
    } else if (mr.shape == "tree") {
        mesh = BuildTree(size.y, size.y * 0.28f, glm::vec4(0.18f, 0.45f, 0.2f, 1.0f),
                         glm::vec4(0.36f, 0.25f, 0.15f, 1.0f));
    } else if (mr.shape == "car") {
        mesh = BuildCarBody(size.z, size.x, size.y, kWhite, glm::vec4(0.12f, 0.14f, 0.18f, 1.0f));
    } else {
        log.Info("scene drawer: " + mr.Object().Path() + " asks for the unknown shape \"" + mr.shape +
                 "\" (box, cylinder, tree or car); drawn as nothing");
    }
    MeshHandle handle = mesh.IsEmpty() ? MeshHandle{} : renderer.LoadMesh(mesh);
    // An unknown or failed shape is stored too, with its invalid handle. Without that entry the
    // search above would miss it and the message would be logged again for each renderer asking
    // for it.
    shapes.push_back(ShapeMesh{mr.shape, size, handle});
    return handle;
}

void SceneDrawer::PlaceScenery(const Scene& drawn) {
    // Set even if no circuit is found; the stored path is then null and matches the next search,
    // so an empty scene is not placed again every frame.
    sceneryPlaced = true;
    sceneryPath = drawn.FindWithTag("PlayerPath");
    trees.clear();
    found.clear();
    drawn.FindAllWithTag("PlayerPath", found);
    // A copy is needed because found is reused as scratch space inside the loop.
    std::vector<SceneObject*> paths(found.begin(), found.end());
    // The seed starts from the same number at every placement and grows by one per circuit used,
    // so each circuit passes its own seed and gets the same one again while the order of paths
    // stays.
    std::uint32_t seed = 0x7ee5u;
    for (const SceneObject* path : paths) {
        found.clear();
        path->CollectActiveDescendants(found);
        nodes.clear();
        for (const SceneObject* n : found) nodes.push_back(n->Position());
        // A path needs two points to have a direction; a shorter one gets no trees and uses up no
        // seed.
        if (nodes.size() < 2) continue;

        SceneryArea area;
        area.path = nodes;
        float lowest = nodes[0].y;
        for (const Vec3& n : nodes) lowest = std::min(lowest, n.y);
        // Used when no terrain mesh is found: a path whose lowest point is at 2.0 puts the ground
        // at 1.7.
        area.groundY = lowest - 0.3f;
        // The circuit's own ground: the terrain beside its path, by its drawn extent.
        found.clear();
        drawn.FindAllWithTag("Terrain", found);
        const SceneObject* terrain = nullptr;
        // The first terrain is taken as a fallback, and later ones replace it if they share the
        // path's parent. With several such siblings the last one wins.
        for (const SceneObject* t : found)
            if (!terrain || t->Parent() == path->Parent()) terrain = t;
        if (terrain) {
            const auto* mr = terrain->GetComponent<MeshRenderer>();
            const MeshData* mesh = mr && mr->HasMesh() ? mr->Mesh().get() : nullptr;
            if (mesh && !mesh->positions.empty()) {
                // The limits start inverted, so the first vertex sets both. Vertices are taken to
                // world space before comparing, since a turned terrain has other extremes than its
                // mesh.
                Vec3 lo(1e30f), hi(-1e30f);
                for (const glm::vec3& p : mesh->positions) {
                    const Vec3 w = terrain->TransformPoint(p);
                    lo = glm::min(lo, w);
                    hi = glm::max(hi, w);
                }
                area.boundsMin = Vec2(lo.x, lo.z);
                area.boundsMax = Vec2(hi.x, hi.z);
                area.groundY = hi.y;
            }
        }
        const Atmosphere* place = path->Parent() ? path->Parent()->GetComponent<Atmosphere>() : nullptr;
        const float share = place ? std::clamp(place->treeShare, 0.0f, 1.0f) : 1.0f;
        // The new trees are those from this index on, so the loop below sets the kind of this
        // circuit's trees without touching those of earlier circuits.
        const size_t before = trees.size();
        PlaceTrees(area, static_cast<int>(std::lround(kTreesPerCircuit * share)), seed++, trees);
        const TreeKind kind = place ? place->trees : TreeKind::Pine;
        for (size_t i = before; i < trees.size(); ++i) trees[i].kind = static_cast<int>(kind);
        // Has to be set before AddTrees builds this kind's meshes, because the foliage colour is
        // baked into them.
        if (place) treeFoliage[static_cast<int>(kind)] = place->foliage;
    }
    // Later frames only read these; found and nodes keep their capacity.
    found.clear();
}

void SceneDrawer::AddTrees() {
    if (trees.empty()) return;
    // Draws the front part of the list, so the same trees stay visible from frame to frame. The
    // count is rounded down: of 100 trees, 55 are drawn at level 0 and all at level 2.
    const auto shown = static_cast<size_t>(static_cast<float>(trees.size()) * kTreeShare[quality]);
    for (size_t i = 0; i < shown; ++i) {
        const TreePlacement& t = trees[i];
        const int kind = std::clamp(t.kind, 0, kTreeKindCount - 1);
        const int variant = std::clamp(t.variant, 0, kTreeVariants - 1);
        MeshHandle& slot = treeMeshes[kind][variant];
        // Trying once per kind and variant keeps a failed upload from being rebuilt and reported
        // every frame.
        if (!slot.IsValid() && !treeTried[kind][variant]) {
            treeTried[kind][variant] = true;
            Builtin(slot, TreeMesh(static_cast<TreeKind>(kind), variant, treeFoliage[kind]));
        }
        const MeshHandle mesh = slot;
        if (!mesh.IsValid()) continue;
        glm::mat4 m = glm::translate(glm::mat4(1.0f), t.position);
        m = glm::rotate(m, glm::radians(t.yaw), glm::vec3(0.0f, 1.0f, 0.0f));
        // The mesh is one unit high, so the height is the scale on all axes; a tree of 6 m with a
        // crown factor of 0.27 gets a crown factor of 1.62 m.
        m = glm::scale(m, glm::vec3(t.height));
        items.push_back(DrawItem{mesh, m, kWhite, false});
    }
}

void SceneDrawer::AddEffects(const Scene& drawn) {
    const EffectParticleSource* pool = drawn.FindSystemImplementing<EffectParticleSource>();
    if (!pool) return;
    if (!smokeMesh.IsValid()) Builtin(smokeMesh, PuffMesh());
    if (!skidMesh.IsValid()) Builtin(skidMesh, BuildQuad(glm::vec2(1.0f), kWhite));

    if (smokeMesh.IsValid()) {
        // The puff faces −Z in its own axes, so giving it the camera's rotation turns it back
        // towards the viewer. All puffs share this matrix.
        const glm::mat4 facing = glm::mat4_cast(camera.rotation);
        for (const SmokeParticle& p : pool->DrawnSmoke()) {
            // Written as a negated comparison so that a NaN lifetime is rejected along with zero
            // and negative ones, before the division below.
            if (!p.alive || !(p.lifetime > 0.0f)) continue;
            const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            // At half its life a puff is 1.8 times its first size, and at the end 2.6 times.
            const float size = p.size * (1.0f + kSmokeGrowth * life);
            glm::mat4 m = facing * glm::scale(glm::mat4(1.0f), glm::vec3(size));
            m[3] = glm::vec4(p.position, 1.0f);
            // Squaring makes the puff thin out quickly at first: at half life its opacity is 0.45
            // × 0.25, about 0.11.
            const float fade = 1.0f - life;
            items.push_back(
                DrawItem{smokeMesh, m, glm::vec4(glm::vec3(kSmokeColour), kSmokeOpacity * fade * fade), true});
        }
    }
    if (skidMesh.IsValid()) {
        for (const SkidSegment& s : pool->DrawnSkidSegments()) {
            if (!s.alive || !(s.lifetime > 0.0f)) continue;
            const Vec3 along = s.to - s.from;
            const float length2 = glm::dot(along, along);
            // Segments shorter than 0.1 mm have no usable direction and are dropped.
            if (length2 < 1e-8f) continue;
            Vec3 up = glm::dot(s.normal, s.normal) > 1e-8f ? glm::normalize(s.normal) : kUp;
            Vec3 across = glm::cross(up, along);
            // If the mark runs along its own normal, the cross product vanishes and there is no
            // sideways direction to normalize.
            if (glm::dot(across, across) < 1e-12f) continue;
            across = glm::normalize(across) * s.width;
            // The columns place a unit quad directly: X spans the mark's width, Y is the surface
            // normal, and Z keeps the full length of along, so the quad reaches from one end to
            // the other around the midpoint.
            glm::mat4 m(1.0f);
            m[0] = glm::vec4(across, 0.0f);
            m[1] = glm::vec4(up, 0.0f);
            m[2] = glm::vec4(along, 0.0f);
            m[3] = glm::vec4((s.from + s.to) * 0.5f + up * kSkidLift, 1.0f);
            // Marks fade linearly, unlike smoke: at half life the opacity is 0.35.
            const float fade = 1.0f - std::clamp(s.age / s.lifetime, 0.0f, 1.0f);
            items.push_back(DrawItem{skidMesh, m, glm::vec4(glm::vec3(kSkidColour), kSkidOpacity * fade), false});
        }
    }
}

}  // namespace racer
