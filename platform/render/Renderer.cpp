/*
 * Draws one frame of instanced 3D meshes with sun shadows, fog and debug lines through OpenGL.
 * Init builds the programs and shared buffers, and LoadMesh turns mesh data into GL buffers behind
 * generation-checked handles. Between BeginFrame and EndFrame, Submit and SubmitLine merely queue
 * work. EndFrame then matches the render targets to the quality level, culls and sorts the queue,
 * uploads one shared instance buffer, and draws shadow map, opaque, translucent and line passes in
 * that order. The GL calls need the context current, and the passes rely on state left by the ones
 * before.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/render/GlProgram.h"

#include <SDL2/SDL.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace racer {

static_assert(sizeof(GLuint) == sizeof(unsigned) && sizeof(GLint) == sizeof(int) && sizeof(GLsizei) == sizeof(int));

namespace {

// Attribute locations shared by both programs and every mesh's vertex array.
enum Attribute : GLuint {
    // These numbers are repeated by hand in the layout(location = n) lines of the shader strings,
    // so a change here must be made there too.
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kModel0 = 3,  // four columns: 3..6
    kTint = 7,
    kEmissive = 8,
};

// Lighting is worked out per vertex: faces are flat, so the result is the same as per
// pixel at a fraction of the cost on software GL. Only fog distance and the shadow test
// are per pixel.
constexpr const char* kMeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in float aEmissive;

uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;  // unit, towards the sun
uniform vec3 uSunColor;
uniform vec3 uAmbientColor;
uniform mat4 uLightMatrix;   // world to shadow-map coordinates 0..1

out vec3 vBase;
out vec3 vSun;
out vec3 vShadowCoord;
out vec3 vFromCamera;
out float vAlpha;

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // For rotation × scale, the inverse transpose is the model matrix divided by the
    // squared scale on each axis; no per-vertex matrix inverse needed.
    mat3 linear = mat3(model);
    vec3 scale2 = max(vec3(dot(linear[0], linear[0]), dot(linear[1], linear[1]), dot(linear[2], linear[2])), vec3(1e-12));
    vec3 normal = normalize(linear * (aNormal / scale2));
    vec4 albedo = aColor * aTint;
    float facing = max(dot(normal, uSunDirection), 0.0);
    vBase = albedo.rgb * mix(uAmbientColor, vec3(1.0), aEmissive);
    vSun = albedo.rgb * uSunColor * (facing * (1.0 - aEmissive));
    // Looked up a little off the surface, more so the more it turns from the sun: faces at a
    // grazing angle to the light would otherwise shadow themselves in stripes and saw-teeth.
    vec3 lifted = world.xyz + normal * (0.02 + 0.08 * (1.0 - facing));
    vShadowCoord = (uLightMatrix * vec4(lifted, 1.0)).xyz;
    vFromCamera = world.xyz - uCameraPosition;
    vAlpha = albedo.a;
    gl_Position = uViewProjection * world;
}
)";

// Debug lines: a colour per vertex, unlit, drawn over the scene.
constexpr const char* kLineVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kLineFragmentShader = R"(
in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vColor; }
)";

// Shadowing scales vSun alone, so ambient and emissive light survive in shadow. Fog grows linearly
// with distance from the camera: with start 100 and end 300, uFogRange.y is 1/200, and a pixel 200
// m away gets (200 - 100) / 200 = 0.5 fog.
constexpr const char* kMeshFragmentShader = R"(
in vec3 vBase;
in vec3 vSun;
in vec3 vShadowCoord;
in vec3 vFromCamera;
in float vAlpha;

uniform vec3 uFogColor;
uniform vec3 uFogRange;       // start (m), 1 / (end - start), 1 if fog is on
uniform int uShadowMode;      // 0 off, 1 one tap, 4 four taps
uniform vec2 uShadowTexel;    // one texel in shadow-map coordinates
uniform sampler2DShadow uShadowMap;

layout(location = 0) out vec4 outColor;

float SunVisibility() {
    if (uShadowMode == 0) return 1.0;
    // Sampled before any test that varies per pixel: lookups in divergent control flow
    // have undefined derivatives, and some drivers then filter garbage.
    vec3 c = vShadowCoord;
    float lit;
    if (uShadowMode == 1) {
        lit = texture(uShadowMap, c);
    } else {
        // Four bilinear compares half a texel apart: a 3×3-texel soft edge.
        vec2 o = uShadowTexel * 0.5;
        lit = 0.25 * (texture(uShadowMap, vec3(c.xy + vec2(-o.x, -o.y), c.z)) +
                      texture(uShadowMap, vec3(c.xy + vec2(o.x, -o.y), c.z)) +
                      texture(uShadowMap, vec3(c.xy + vec2(-o.x, o.y), c.z)) +
                      texture(uShadowMap, vec3(c.xy + vec2(o.x, o.y), c.z)));
    }
    // Outside the shadow map nothing is known: call it lit.
    bool inside = c.x > 0.0 && c.x < 1.0 && c.y > 0.0 && c.y < 1.0 && c.z < 1.0;
    return inside ? lit : 1.0;
}

void main() {
    vec3 color = vBase + vSun * SunVisibility();
    float fog = clamp((length(vFromCamera) - uFogRange.x) * uFogRange.y, 0.0, 1.0) * uFogRange.z;
    outColor = vec4(mix(color, uFogColor, fog), vAlpha);
}
)";

// Uses the same attribute locations as the mesh program, so a mesh's one vertex array serves both
// the shadow and the main pass.
constexpr const char* kShadowVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;

uniform mat4 uViewProjection;

void main() {
    gl_Position = uViewProjection * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// Nothing to output: the depth of each fragment is written by the fixed pipeline, and that is all
// the shadow map holds.
constexpr const char* kShadowFragmentShader = R"(
void main() {}
)";

// Indexed by quality level. The all-zero row means no shadow map and no multisampling, since
// PrepareTargets creates those just for values above zero.
constexpr std::array<QualityPreset, kQualityLevelCount> kPresets{{
    {0, 0, 0},
    {1024, 1, 0},
    {2048, 4, 4},
}};

// Metres beyond the shadowed region, towards the sun, that may still cast into it
// (trees and barriers standing outside the view).
constexpr float kCasterReach = 60.0f;

// A point p is on the inner side when dot(normal, p) + distance >= 0. Distance is a signed offset,
// and is in world units only because ExtractFrustum normalises the plane.
struct Plane {
    glm::vec3 normal;
    float distance;
};
using Frustum = std::array<Plane, 6>;

// The six planes of a clip matrix, normals inward (Gribb and Hartmann).
Frustum ExtractFrustum(const glm::mat4& clip) {
    // glm stores matrices by column, so a row has to be gathered from the four columns.
    const auto row = [&](int i) { return glm::vec4(clip[0][i], clip[1][i], clip[2][i], clip[3][i]); };
    // A clip-space point is inside while -w <= x <= w, and likewise for y and z. Written as w + x
    // >= 0 and w - x >= 0, each bound becomes a sum or difference of matrix rows: left, right,
    // bottom, top, near, far. The near plane uses row 3 + row 2 because GL depth runs from -w.
    const std::array<glm::vec4, 6> raw{row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                       row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    Frustum frustum{};
    for (size_t i = 0; i < raw.size(); ++i) {
        // All four components are divided by the length of the normal, so plane distances can be
        // compared with a sphere radius. For example (0, 0, 2, 6) becomes normal (0, 0, 1) and
        // distance 3.
        const float length = glm::length(glm::vec3(raw[i]));
        frustum[i] = {glm::vec3(raw[i]) / length, raw[i].w / length};
    }
    return frustum;
}

// True when the sphere lies wholly behind at least one plane. A centre 5 behind a plane is outside
// with radius 3 (-5 < -3) but kept with radius 6. The test errs towards keeping: a sphere near a
// frustum corner may be outside without being behind a single plane.
bool SphereOutside(const Frustum& frustum, glm::vec3 centre, float radius) {
    for (const Plane& plane : frustum) {
        if (glm::dot(plane.normal, centre) + plane.distance < -radius) return true;
    }
    return false;
}

// The longest of the three axis columns, which for rotation × scale is the largest scale factor. A
// scale of (1, 2, 3) gives 3, so a bounding sphere multiplied by it still covers the unevenly
// stretched mesh. Squares are compared first so that one square root is enough.
float MaxScale(const glm::mat4& model) {
    return std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                               glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                               glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
}

// Sorting these keys orders by primary first and by item index second. The index makes each key in
// a list unique, so std::sort, which is not stable, still leaves equal primaries in submission
// order. MakeKey(2, 5) is 0x0000000200000005.
constexpr uint64_t MakeKey(uint32_t primary, uint32_t item) { return (static_cast<uint64_t>(primary) << 32) | item; }
constexpr uint32_t KeyItem(uint64_t key) { return static_cast<uint32_t>(key & 0xFFFFFFFFu); }

glm::vec3 SafeDirection(glm::vec3 direction) {
    const float length = glm::length(direction);
    // Written as a negated comparison so that a NaN length also fails it; isfinite then catches
    // infinity. Such directions, and those too short to normalise, fall back to straight down.
    if (!(length > 1e-6f) || !std::isfinite(length)) return glm::vec3(0.0f, -1.0f, 0.0f);
    return direction / length;
}

}  // namespace

// Clamps rather than fails: -1 gives the first preset and 9 the last.
QualityPreset QualityPresetFor(int level) { return kPresets[static_cast<size_t>(std::clamp(level, 0, kQualityLevelCount - 1))]; }

Renderer::~Renderer() {
    // Deleting GL objects needs a context; without one they went with it.
    if (SDL_GL_GetCurrentContext() != nullptr) Shutdown();
}

// Can be called again to start afresh, since it begins with Shutdown. The logger is kept by
// pointer and must outlive its use here. On failure it returns false with the programs at 0, and
// whatever had been compiled is deleted.
bool Renderer::Init(Logger& logger) {
    Shutdown();
    log = &logger;
    if (SDL_GL_GetCurrentContext() == nullptr || !HasRequiredGlVersion()) {
        logger.Info("renderer: no OpenGL 3.3 context is current");
        return false;
    }
    meshProgram = CompileProgram("mesh", kMeshVertexShader, kMeshFragmentShader, logger);
    shadowProgram = CompileProgram("shadow", kShadowVertexShader, kShadowFragmentShader, logger);
    lineProgram = CompileProgram("line", kLineVertexShader, kLineFragmentShader, logger);
    if (meshProgram == 0 || shadowProgram == 0 || lineProgram == 0) {
        Shutdown();
        return false;
    }
    uniforms.viewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
    uniforms.cameraPosition = glGetUniformLocation(meshProgram, "uCameraPosition");
    uniforms.sunDirection = glGetUniformLocation(meshProgram, "uSunDirection");
    uniforms.sunColor = glGetUniformLocation(meshProgram, "uSunColor");
    uniforms.ambientColor = glGetUniformLocation(meshProgram, "uAmbientColor");
    uniforms.fogColor = glGetUniformLocation(meshProgram, "uFogColor");
    uniforms.fogRange = glGetUniformLocation(meshProgram, "uFogRange");
    uniforms.lightMatrix = glGetUniformLocation(meshProgram, "uLightMatrix");
    uniforms.shadowMode = glGetUniformLocation(meshProgram, "uShadowMode");
    uniforms.shadowMap = glGetUniformLocation(meshProgram, "uShadowMap");
    uniforms.shadowTexel = glGetUniformLocation(meshProgram, "uShadowTexel");
    shadowViewProjection = glGetUniformLocation(shadowProgram, "uViewProjection");
    lineViewProjection = glGetUniformLocation(lineProgram, "uViewProjection");
    // glUniform1i acts on the program in use, hence the bind around it. Unit 0 is the one
    // UseMeshProgram binds the shadow texture to, so the sampler needs setting just once.
    glUseProgram(meshProgram);
    glUniform1i(uniforms.shadowMap, 0);
    glUseProgram(0);

    // Must exist before the first LoadMesh, because each mesh's vertex array refers to this buffer
    // by name. UploadInstances later replaces the storage but keeps the name, so those references
    // stay good. The starting room is for 256 instances.
    glGenBuffers(1, &instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    instanceBufferBytes = 256 * sizeof(Instance);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBufferBytes), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenVertexArrays(1, &lineVertexArray);
    glGenBuffers(1, &lineBuffer);
    // The vertex array remembers lineBuffer through the pointer calls below, so DrawLinePass can
    // resize the buffer without setting up the attributes again. Colours are four floats here,
    // unlike the normalised bytes of meshes.
    glBindVertexArray(lineVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Zero makes the first frame that has lines allocate the storage.
    lineBufferBytes = 0;

    // The shadow sampler always has a depth texture behind it, even with shadows off, so
    // no driver sees a shadow sampler on an incomplete unit.
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    const GLuint farDepth = 0xFFFFFFFFu;
    // One texel at the largest depth, 1.0, so a comparison against it comes out lit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &farDepth);
    // With comparison switched on below, linear filtering blends the results of neighbouring depth
    // tests instead of the depths, which is what softens the shadow edge in the fragment shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs compare mode. A lookup then yields 1 (lit) where the given depth is
    // <= the stored one and 0 where something nearer the sun was drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    shadowSize = 1;

    items.reserve(512);
    instances.reserve(1024);
    reportedGlError = false;
    return true;
}

// Names are set to zero once deleted, so a second call finds nothing to delete. With nothing
// created it makes no GL calls at all, which lets Init call it before checking for a context.
void Renderer::Shutdown() {
    for (Mesh& mesh : meshes) {
        if (!mesh.loaded) continue;
        glDeleteVertexArrays(1, &mesh.vertexArray);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    meshes.clear();
    freeMeshes.clear();
    ReleaseTargets();
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    shadowTexture = 0;
    shadowSize = 0;
    if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
    instanceBuffer = 0;
    instanceBufferBytes = 0;
    if (lineBuffer) glDeleteBuffers(1, &lineBuffer);
    if (lineVertexArray) glDeleteVertexArrays(1, &lineVertexArray);
    lineBuffer = 0;
    lineVertexArray = 0;
    lineBufferBytes = 0;
    if (meshProgram) glDeleteProgram(meshProgram);
    if (shadowProgram) glDeleteProgram(shadowProgram);
    if (lineProgram) glDeleteProgram(lineProgram);
    meshProgram = 0;
    shadowProgram = 0;
    lineProgram = 0;
    inFrame = false;
}

// Null for a handle that is invalid, out of range, unloaded or stale. If slot 3 was loaded as
// generation 1, unloaded and reused as generation 2, the handle {3, 1} no longer matches. The
// pointer goes into the meshes vector, so don't hold it across LoadMesh, which may reallocate.
const Renderer::Mesh* Renderer::Find(MeshHandle handle) const {
    if (!handle.IsValid() || handle.index >= meshes.size()) return nullptr;
    const Mesh& mesh = meshes[handle.index];
    return mesh.loaded && mesh.generation == handle.generation ? &mesh : nullptr;
}

bool Renderer::IsMeshLoaded(MeshHandle mesh) const { return Find(mesh) != nullptr; }

// Slots are never removed while running; an unloaded one waits in freeMeshes, so the difference is
// the number in use.
int Renderer::LoadedMeshCount() const { return static_cast<int>(meshes.size() - freeMeshes.size()); }

// Checks the data, packs it, takes a slot, then records buffers and attributes in a vertex array.
// Failures are logged, except when the renderer is not ready, and return a default handle. The
// checks come before a slot is taken, so a rejected mesh changes nothing. GL copies the data, so
// the caller may free it afterwards.
MeshHandle Renderer::LoadMesh(const MeshData& data) {
    if (!IsReady()) return {};
    if (const char* error = FindMeshDataError(data)) {
        log->Info(std::string("renderer: mesh not loaded: ") + error);
        return {};
    }
    if (data.IsEmpty()) {
        log->Info("renderer: mesh not loaded: it has no triangles");
        return {};
    }

    // 28-byte vertices: position and normal as floats, colour as normalised bytes.
    struct Vertex {
        glm::vec3 position;
        glm::vec3 normal;
        std::array<uint8_t, 4> color;
    };
    static_assert(sizeof(Vertex) == 28);
    std::vector<Vertex> vertices(data.positions.size());
    // Both start at the opposite extreme, so the first position replaces them.
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = data.positions[i];
        vertices[i].normal = data.normals[i];
        for (int c = 0; c < 4; ++c) {
            // Clamped first because a value beyond 0..1 would not fit a byte. 0.5 becomes
            // lround(127.5) = 128, which the shader reads back as 128/255, about 0.502.
            const float value = std::clamp(data.colors[i][c], 0.0f, 1.0f);
            vertices[i].color[static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(value * 255.0f));
        }
        low = glm::min(low, data.positions[i]);
        high = glm::max(high, data.positions[i]);
    }

    uint32_t index = 0;
    // Reuses the most recently freed slot before growing the vector, so the indices of other
    // meshes don't move.
    if (!freeMeshes.empty()) {
        index = freeMeshes.back();
        freeMeshes.pop_back();
    } else {
        index = static_cast<uint32_t>(meshes.size());
        meshes.emplace_back();
    }
    Mesh& mesh = meshes[index];
    // A new generation makes handles to the slot's previous mesh stale. When the counter wraps
    // round it skips 0, so a loaded mesh never has generation 0.
    mesh.generation = mesh.generation + 1 == 0 ? 1 : mesh.generation + 1;
    mesh.loaded = true;
    // The sphere is centred on the bounding box, but its radius reaches the farthest vertex rather
    // than the box corner. Six points at ±1 on the axes give radius 1, where the box's half
    // diagonal would give 1.73. A tighter sphere means more culling.
    mesh.boundsCentre = (low + high) * 0.5f;
    mesh.boundsRadius = 0.0f;
    for (const glm::vec3& p : data.positions) {
        mesh.boundsRadius = std::max(mesh.boundsRadius, glm::length(p - mesh.boundsCentre));
    }
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());

    glGenVertexArrays(1, &mesh.vertexArray);
    glGenBuffers(1, &mesh.vertexBuffer);
    glGenBuffers(1, &mesh.indexBuffer);
    // From here until it is unbound, attribute pointers, enables, divisors and the index buffer
    // binding are all recorded in this vertex array.
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(kColor);
    // GL_TRUE maps the bytes 0..255 back to 0..1 for the shader.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));

    // Divisor 1 advances these attributes once per instance instead of once per vertex. A mat4
    // attribute takes four locations, one per column. Enables and divisors stay in the vertex
    // array, so BindInstances later has to change just the pointers.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(kModel0 + column);
        glVertexAttribDivisor(kModel0 + column, 1);
    }
    glEnableVertexAttribArray(kTint);
    glVertexAttribDivisor(kTint, 1);
    glEnableVertexAttribArray(kEmissive);
    glVertexAttribDivisor(kEmissive, 1);
    BindInstances(0);

    // The index buffer binding belongs to the vertex array, so this must happen while the array is
    // bound. Drawing relies on it and never binds an index buffer itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    // With at most 65535 vertices the highest index is 65534, which fits 16 bits and halves the
    // index memory. DrawBatches reads the choice from indexType.
    if (vertices.size() <= 0xFFFF) {
        std::vector<uint16_t> shortIndices(data.indices.begin(), data.indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(uint16_t)),
                     shortIndices.data(), GL_STATIC_DRAW);
        mesh.indexType = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        mesh.indexType = GL_UNSIGNED_INT;
    }
    // The vertex array is released first, so that later buffer work cannot alter it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return MeshHandle{index, mesh.generation};
}

// Does nothing for a stale or invalid handle, so a slot cannot enter freeMeshes twice. Items
// already submitted this frame with the handle are counted as skipped in EndFrame, where handles
// are looked up.
void Renderer::UnloadMesh(MeshHandle handle) {
    if (!Find(handle)) return;
    Mesh& mesh = meshes[handle.index];
    glDeleteVertexArrays(1, &mesh.vertexArray);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
    mesh.vertexArray = mesh.vertexBuffer = mesh.indexBuffer = 0;
    mesh.loaded = false;
    freeMeshes.push_back(handle.index);
}

// Stores the level and no more; PrepareTargets rebuilds what differs at the next EndFrame that
// draws. The log check is there because this may be called before Init has set a logger.
void Renderer::SetQualityLevel(int level) {
    if (level < 0 || level >= kQualityLevelCount) {
        if (log) log->Info("renderer: quality level " + std::to_string(level) + " out of range 0..2, clamped");
        level = std::clamp(level, 0, kQualityLevelCount - 1);
    }
    qualityLevel = level;
}

// Leaves shadowTexture alone, as the mesh program's sampler needs it even without shadows;
// Shutdown deletes it separately. The zeroed sizes make PrepareTargets build the targets again
// when they are wanted.
void Renderer::ReleaseTargets() {
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    shadowFramebuffer = 0;
    if (msaaFramebuffer) glDeleteFramebuffers(1, &msaaFramebuffer);
    if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
    if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
    msaaFramebuffer = msaaColor = msaaDepth = 0;
    msaaSamples = 0;
    msaaSize = glm::ivec2(0);
}

// Brings the shadow and multisample targets in line with the quality level and window size,
// reallocating when one of them has changed. It needs the viewport to be positive, which EndFrame
// checks first.
void Renderer::PrepareTargets() {
    const QualityPreset preset = QualityPresetFor(qualityLevel);

    // With shadows off the texture shrinks to one texel instead of going away, so the sampler
    // stays complete. This also keeps shadowSize above zero for the divisions by it.
    const int wantedShadow = preset.shadowMapSize > 0 ? preset.shadowMapSize : 1;
    if (wantedShadow != shadowSize) {
        // New storage under the same texture name, so a shadow framebuffer made earlier stays
        // attached to it.
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, wantedShadow, wantedShadow, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        shadowSize = wantedShadow;
    }
    if (preset.shadowMapSize > 0 && shadowFramebuffer == 0) {
        glGenFramebuffers(1, &shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // There is no colour attachment, so drawing and reading colour are switched off; desktop
        // GL may otherwise call the framebuffer incomplete.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log->Info("renderer: shadow framebuffer incomplete, shadows off");
            glDeleteFramebuffers(1, &shadowFramebuffer);
            shadowFramebuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The driver may allow fewer samples than the preset asks for: 4 wanted with a limit of 2
    // gives 2.
    const int wantedSamples = std::min(preset.msaaSamples, static_cast<int>(maxSamples));
    // The window size matters only when multisampling is wanted; without it the scene goes
    // straight to the window, whatever its size.
    if (wantedSamples != msaaSamples || (wantedSamples > 0 && msaaSize != viewport)) {
        if (msaaFramebuffer) glDeleteFramebuffers(1, &msaaFramebuffer);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        msaaFramebuffer = msaaColor = msaaDepth = 0;
        msaaSamples = 0;
        msaaSize = glm::ivec2(0);
        if (wantedSamples > 0) {
            // A multisample resolve must match the window's colour format exactly on GLES.
            GLint alphaBits = 0;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Desktop GL and GLES name the window's back buffer differently in this query.
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, epoxy_is_desktop_gl() ? GL_BACK_LEFT : GL_BACK,
                                                  GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
            glGenRenderbuffers(1, &msaaColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, alphaBits > 0 ? GL_RGBA8 : GL_RGB8,
                                             viewport.x, viewport.y);
            glGenRenderbuffers(1, &msaaDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, GL_DEPTH_COMPONENT24, viewport.x, viewport.y);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glGenFramebuffers(1, &msaaFramebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                // Recorded only once the framebuffer is known to be complete. ClearMainTarget and
                // ResolveToWindow go by msaaSamples, so while it is 0 they use the window
                // directly.
                msaaSamples = wantedSamples;
                msaaSize = viewport;
            } else {
                log->Info("renderer: multisample framebuffer incomplete, anti-aliasing off");
                glDeleteFramebuffers(1, &msaaFramebuffer);
                glDeleteRenderbuffers(1, &msaaColor);
                glDeleteRenderbuffers(1, &msaaDepth);
                msaaFramebuffer = msaaColor = msaaDepth = 0;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }
}

// Copies the camera and environment, so later changes by the caller don't affect this frame. It
// makes no GL calls, and drops items left from a frame that was never ended.
void Renderer::BeginFrame(const Camera& frameCamera, const Environment& frameEnvironment, glm::ivec2 viewportSize) {
    camera = frameCamera;
    environment = frameEnvironment;
    viewport = viewportSize;
    items.clear();
    lines.clear();
    stats = RenderStats{};
    inFrame = true;
}

// Ignored outside BeginFrame and EndFrame. The mesh handle is not checked here but in
// SortDrawList.
void Renderer::Submit(const DrawItem& item) {
    if (!inFrame) return;
    items.push_back(item);
}

// Adds two vertices per line, the layout GL_LINES expects; DrawLinePass halves the count for its
// statistics.
void Renderer::SubmitLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) {
    if (!inFrame) return;
    lines.push_back(LineVertex{from, color});
    lines.push_back(LineVertex{to, color});
}

// Appends one instance per key to the shared list and merges neighbours with the same mesh into
// one batch. firstInstance must equal instances.size() on entry, as offsets are counted from it.
// Keys for meshes 3, 3, 7 with firstInstance 10 give the batches {3, 10, 2} and {7, 12, 1}.
void Renderer::BuildBatches(const std::vector<uint64_t>& keys, std::vector<Batch>& batches, GLint firstInstance) {
    batches.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        const DrawItem& item = items[KeyItem(keys[i])];
        const uint32_t mesh = item.mesh.index;
        instances.push_back({item.model, item.tint, item.emissive ? 1.0f : 0.0f});
        if (!batches.empty() && batches.back().mesh == mesh) {
            ++batches.back().instanceCount;
        } else {
            batches.push_back({mesh, firstInstance + static_cast<GLint>(i), 1});
        }
    }
}

// Changes whichever vertex array is bound, so the mesh's own must be bound before the call.
void Renderer::BindInstances(GLint firstInstance) {
    // No base-instance draw in GL 3.3 / GLES 3.0, so each batch points the instance
    // attributes at its own slice of the shared buffer.
    const size_t base = static_cast<size_t>(firstInstance) * sizeof(Instance);
    const auto at = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at that moment, so this
    // has to come before the pointers. The offsets are in bytes from the start of that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(kModel0 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, model) + column * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(kTint, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, tint)));
    glVertexAttribPointer(kEmissive, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, emissive)));
}

// The caller sets up the program, framebuffer and blend state; this changes the vertex array and
// instance pointers. countStats is false for the shadow pass, which has a counter of its own and
// adds no triangles. A mesh of 36 indices drawn 10 times adds 12 × 10 = 120 triangles.
void Renderer::DrawBatches(const std::vector<Batch>& batches, bool countStats) {
    for (const Batch& batch : batches) {
        const Mesh& mesh = meshes[batch.mesh];
        glBindVertexArray(mesh.vertexArray);
        BindInstances(batch.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, mesh.indexType, nullptr, batch.instanceCount);
        if (countStats) {
            ++stats.drawCalls;
            stats.triangles += static_cast<int64_t>(mesh.indexCount / 3) * batch.instanceCount;
        } else {
            ++stats.shadowDrawCalls;
        }
    }
}

// Leaves its own framebuffer, viewport and disabled culling behind; ClearMainTarget, which runs
// next, sets all three again.
void Renderer::DrawShadowMap(const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, shadowSize, shadowSize);
    // The depth mask governs glClear as well as drawing, so it must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces go in: thin low-poly parts (road edges, signs) have no back to rely on.
    glDisable(GL_CULL_FACE);
    // Slope-scaled offset keeps lit faces from shadowing themselves (acne).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    DrawBatches(shadowBatches, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Values derived once per frame by MakeFrameView and then read by the passes, so that culling,
// sorting and drawing agree. Both frustums are in world space, and toSun points the opposite way
// to environment.sunDirection.
struct Renderer::FrameView {
    float aspect = 1.0f;
    glm::mat4 viewProjection{1.0f};
    Frustum frustum{};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 toSun{0.0f, 1.0f, 0.0f};
    QualityPreset preset;
    bool shadows = false;
    glm::mat4 lightViewProjection{1.0f};  // identity without shadows
    Frustum lightFrustum{};
};

// Cleared up front, inFrame ends the frame even when nothing can be drawn, for instance with a
// minimised window of size 0. In that case submitted is the one statistic filled in.
void Renderer::EndFrame() {
    if (!inFrame) return;
    inFrame = false;
    stats.submitted = static_cast<int>(items.size());
    if (!IsReady() || viewport.x <= 0 || viewport.y <= 0) return;
    // Comes before MakeFrameView, which reads shadowFramebuffer and shadowSize to decide on
    // shadows and fit them.
    PrepareTargets();

    const FrameView view = MakeFrameView();
    SortDrawList(view);
    UploadInstances();

    // Set outright rather than assumed, since other users of the context may have changed it. The
    // scissor test and colour mask would also limit the clears below.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The main pass samples this map, so it has to be finished first.
    if (view.shadows) DrawShadowMap(view.lightViewProjection);

    ClearMainTarget();
    UseMeshProgram(view);
    // Opaque meshes go first to fill the depth buffer, so translucent ones behind them are
    // rejected and those in front blend over a finished scene.
    DrawBatches(opaqueBatches, true);
    DrawTranslucentPass();
    DrawLinePass(view);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);

    ResolveToWindow();
    ReportGlErrorOnce();
}

Renderer::FrameView Renderer::MakeFrameView() const {
    FrameView view;
    view.aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
    view.viewProjection = ProjectionMatrix(camera, view.aspect) * ViewMatrix(camera);
    view.frustum = ExtractFrustum(view.viewProjection);
    view.forward = SafeDirection(camera.Forward());
    // environment.sunDirection is the way the light travels, while the shader wants the way
    // towards the sun. A zero direction falls back to straight down, which puts the sun overhead.
    view.toSun = -SafeDirection(environment.sunDirection);
    view.preset = QualityPresetFor(qualityLevel);
    // Also false when the shadow framebuffer could not be made, so the frame is then drawn fully
    // lit.
    view.shadows = view.preset.shadowMapSize > 0 && shadowFramebuffer != 0;
    if (view.shadows) FitShadowLight(view);
    return view;
}

// Wraps an orthographic light camera round the sphere described below. Its radius depends on
// distance, field of view and aspect but not on where the camera stands or looks, so the texel
// size stays constant as the camera moves, which the snapping relies on.
void Renderer::FitShadowLight(FrameView& view) const {
    // The shadowed region: a sphere round the near part of the view, up to
    // shadowDistance. For a view cone of half-diagonal slope k the smallest sphere holding
    // the apex and the far corners sits at (d² + k²d²) / 2d along the view, at most d.
    const float d = std::max(environment.shadowDistance, 1.0f);
    // The clamp keeps the tangent positive and finite; at 180 degrees it would blow up.
    const float tanHalf = std::tan(glm::radians(std::clamp(camera.verticalFov, 1.0f, 179.0f)) * 0.5f);
    // The half height at distance 1 is tanHalf and the half width tanHalf × aspect, so the slope
    // to a corner is their combined length.
    const float k = tanHalf * std::sqrt(1.0f + view.aspect * view.aspect);
    // With d = 100 and k = 0.5, along is 62.5 and the radius sqrt(37.5² + 50²) = 62.5, touching
    // apex and corners alike. From k = 1 up, the centre stays at d and the radius is k × d.
    const float along = std::min(d, 0.5f * d * (1.0f + k * k));
    const float radius = std::sqrt((d - along) * (d - along) + k * k * d * d);
    const glm::vec3 centre = camera.position + view.forward * along;
    // lookAt breaks down when up is parallel to the view direction, so a sun within about 8
    // degrees of the vertical uses z as up.
    const glm::vec3 up = std::abs(view.toSun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The light's eye sits kCasterReach outside the sphere. Seen from there the sphere spans
    // depths 60 to 60 + 2 × radius, so the near plane at 0 takes in casters in front of it and the
    // far plane touches its back.
    const glm::mat4 lightView = glm::lookAt(centre + view.toSun * (radius + kCasterReach), centre, up);
    glm::mat4 lightProjection = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + kCasterReach);
    // Snap the map to whole texels so edges do not crawl as the camera moves.
    const glm::vec4 origin = lightProjection * lightView * glm::vec4(0, 0, 0, 1);
    // Clip space -1..1 covers shadowSize texels, so one unit is half that many. On a 1024 map, a
    // world origin landing at texel 100.3 is shifted by -0.3 / 512 to land on 100. The shift goes
    // into the translation column, which moves the whole map evenly as w is 1.
    const float half = static_cast<float>(shadowSize) * 0.5f;
    lightProjection[3][0] += (std::round(origin.x * half) - origin.x * half) / half;
    lightProjection[3][1] += (std::round(origin.y * half) - origin.y * half) / half;
    view.lightViewProjection = lightProjection * lightView;
    view.lightFrustum = ExtractFrustum(view.lightViewProjection);
}

// Turns the submitted items into three sorted key lists. An item may be in both the shadow list
// and a view list, or in neither.
void Renderer::SortDrawList(const FrameView& view) {
    // Opaque by mesh (one instanced draw per mesh), translucent far to near, shadow casters
    // by mesh.
    opaqueKeys.clear();
    translucentKeys.clear();
    shadowKeys.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const Mesh* mesh = Find(item.mesh);
        if (!mesh) {
            ++stats.skipped;
            continue;
        }
        // Bounding sphere taken to world space, where both frustums are.
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(mesh->boundsCentre, 1.0f));
        const float radius = mesh->boundsRadius * MaxScale(item.model);
        // Decided by the tint's alpha alone; the alpha in the mesh's vertex colours plays no part.
        const bool translucent = item.tint.a < 0.999f;
        const auto index = static_cast<uint32_t>(i);
        // Tested before the view culling below, because an object off screen can still throw a
        // shadow into view. Translucent items cast none.
        if (view.shadows && !translucent && !SphereOutside(view.lightFrustum, centre, radius)) {
            shadowKeys.push_back(MakeKey(item.mesh.index, index));
        }
        if (SphereOutside(view.frustum, centre, radius)) {
            ++stats.culled;
            continue;
        }
        if (translucent) {
            // The bits of non-negative floats sort in the same order as their values, hence the
            // clamp at 0; inverting them puts the farthest first. Depth 10 (0x41200000) becomes
            // 0xBEDFFFFF and depth 2 (0x40000000) becomes 0xBFFFFFFF, so 10 is drawn before 2.
            const float depth = std::max(glm::dot(centre - camera.position, view.forward), 0.0f);
            translucentKeys.push_back(MakeKey(~std::bit_cast<uint32_t>(depth), index));
        } else {
            opaqueKeys.push_back(MakeKey(item.mesh.index, index));
        }
    }
    std::sort(opaqueKeys.begin(), opaqueKeys.end());
    std::sort(translucentKeys.begin(), translucentKeys.end());
    std::sort(shadowKeys.begin(), shadowKeys.end());
    stats.drawn = static_cast<int>(opaqueKeys.size() + translucentKeys.size());
    stats.shadowCasters = static_cast<int>(shadowKeys.size());
}

// Packs the three lists back to back in one buffer: with 5 opaque, 2 translucent and 6 shadow keys
// they start at 0, 5 and 7. Must follow SortDrawList and precede the draws.
void Renderer::UploadInstances() {
    instances.clear();
    BuildBatches(opaqueKeys, opaqueBatches, 0);
    // Sorted far to near, neighbouring items of one mesh still draw in order within one
    // instanced call, so merging them keeps the blend order.
    BuildBatches(translucentKeys, translucentBatches, static_cast<GLint>(instances.size()));
    BuildBatches(shadowKeys, shadowBatches, static_cast<GLint>(instances.size()));

    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t bytes = instances.size() * sizeof(Instance);
    // At least doubles when too small and never shrinks before Shutdown, so a slowly growing scene
    // doesn't enlarge the buffer every frame.
    if (bytes > instanceBufferBytes) instanceBufferBytes = std::max(bytes, instanceBufferBytes * 2);
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBufferBytes), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

// Chooses where the main pass goes: the multisample framebuffer if there is one, else the window.
// It also sets the culling that the mesh passes need, which the shadow pass had turned off.
void Renderer::ClearMainTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, msaaSamples > 0 ? msaaFramebuffer : 0);
    glViewport(0, 0, viewport.x, viewport.y);
    glDepthMask(GL_TRUE);
    glClearColor(environment.skyColor.r, environment.skyColor.g, environment.skyColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Front faces run clockwise on screen in the game's axes (see ViewMatrix).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
}

void Renderer::UseMeshProgram(const FrameView& view) {
    // Shadow-map coordinates 0..1 from the light's clip space.
    const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    const glm::mat4 lightMatrix = toTexture * view.lightViewProjection;
    // The floor avoids dividing by zero when the fog ends where it starts or before; the fog then
    // becomes a sharp edge at fogStart.
    const float fogSpan = std::max(environment.fogEnd - environment.fogStart, 1e-3f);
    glUseProgram(meshProgram);
    glUniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(uniforms.cameraPosition, 1, glm::value_ptr(camera.position));
    glUniform3fv(uniforms.sunDirection, 1, glm::value_ptr(view.toSun));
    glUniform3fv(uniforms.sunColor, 1, glm::value_ptr(environment.sunColor));
    glUniform3fv(uniforms.ambientColor, 1, glm::value_ptr(environment.ambientColor));
    glUniform3fv(uniforms.fogColor, 1, glm::value_ptr(environment.fogColor));
    glUniform3f(uniforms.fogRange, environment.fogStart, 1.0f / fogSpan, environment.fogEnabled ? 1.0f : 0.0f);
    glUniformMatrix4fv(uniforms.lightMatrix, 1, GL_FALSE, glm::value_ptr(lightMatrix));
    // Mode 0 makes the shader skip the shadow map, so its contents and the identity light matrix
    // don't matter then.
    glUniform1i(uniforms.shadowMode, view.shadows ? view.preset.shadowTaps : 0);
    glUniform2f(uniforms.shadowTexel, 1.0f / static_cast<float>(shadowSize), 1.0f / static_cast<float>(shadowSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
}

// Expects the mesh program and its uniforms still set from the opaque pass.
void Renderer::DrawTranslucentPass() {
    if (translucentBatches.empty()) return;
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that the target stays opaque: alpha 0.4 over 1.0 gives 0.4 +
    // 1.0 × 0.6 = 1.0.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Still tested against the opaque depth but not written, so one translucent surface cannot
    // hide another drawn after it.
    glDepthMask(GL_FALSE);
    DrawBatches(translucentBatches, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Runs after the mesh passes and before the resolve, so lines lie on top of the scene and share
// its anti-aliasing.
void Renderer::DrawLinePass(const FrameView& view) {
    stats.lines = static_cast<int>(lines.size() / 2);
    if (lines.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    const size_t bytes = lines.size() * sizeof(LineVertex);
    // Reallocates, at least doubling, only when the lines no longer fit; otherwise the existing
    // storage is overwritten from the start.
    if (bytes > lineBufferBytes) {
        lineBufferBytes = std::max(bytes, lineBufferBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineBufferBytes), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lines.data());
    // Over everything, so a ray or a trigger inside the road or a car still shows.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(lineProgram);
    glUniformMatrix4fv(lineViewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glBindVertexArray(lineVertexArray);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
    glEnable(GL_DEPTH_TEST);
}

// Without multisampling the scene is already in the window and only the bindings are reset. A
// multisample blit needs source and destination rectangles of equal size, which holds because
// PrepareTargets keeps the target at the viewport size.
void Renderer::ResolveToWindow() {
    if (msaaSamples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, viewport.x, viewport.y, 0, 0, viewport.x, viewport.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewport.x, viewport.y);
}

void Renderer::ReportGlErrorOnce() {
    // glGetError also clears the flag it returns, so it is called every frame even after the one
    // report. The error may stem from any GL call since the last check, not just from drawing.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR && !reportedGlError) {
        // Once per renderer: a fault that repeats every frame would flood the log.
        reportedGlError = true;
        log->Info("renderer: GL error " + std::to_string(error) + " while drawing a frame");
    }
}

}  // namespace racer
