/*
 * Collects 2D shapes, images and text as coloured, textured triangles between Begin and End, then
 * draws them in one pass over the frame. Drawing calls turn their input into vertices in a shared
 * list, and a new batch starts when the texture changes, so call order is kept. End uploads the
 * list once and issues one draw per batch that still has vertices. Init must succeed in a current
 * GL context first, since the calls do nothing without its shader program. Images live in reusable
 * slots guarded by generations, while glyph atlases become textures the first time text needs
 * them.
 */
#include "platform/render/Overlay2D.h"

#include "platform/core/Log.h"
#include "platform/render/GlProgram.h"

#include <SDL2/SDL.h>
#include <glm/gtc/constants.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace racer {

// The header declares GL names and counts as plain unsigned and int, and their addresses go
// straight to calls such as glGenTextures, so the sizes must agree.
static_assert(sizeof(GLuint) == sizeof(unsigned) && sizeof(GLint) == sizeof(int) && sizeof(GLsizei) == sizeof(int));

namespace {

// The attribute locations must match the glVertexAttribPointer calls in Init. On a screen 1920
// wide, x = 0 maps to -1, 960 to 0 and 1920 to 1; y = 0 maps to +1, the top edge.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform vec2 uScreenSize;

out vec2 vUv;
out vec4 vColor;

void main() {
    vUv = aUv;
    vColor = aColor;
    // Pixels with y down to clip space with y up.
    gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

// The white texel leaves the vertex colour as it is. A glyph texel with coverage 0.5 reads as (1,
// 1, 1, 0.5) and so only halves the alpha.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = texture(uTexture, vUv) * vColor;
}
)";

// The log text in LoadImage spells this number out, so change both together.
constexpr int kMaxImageSide = 8192;

uint32_t PackColor(glm::vec4 color) {
    std::array<uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(std::clamp(color[i], 0.0f, 1.0f) * 255.0f));
    }
    // Copying the bytes, rather than shifting them together, keeps red first in memory on any byte
    // order, which is how the colour attribute reads them.
    uint32_t packed = 0;
    std::memcpy(&packed, bytes.data(), sizeof(packed));
    return packed;
}

// Takes the cosine and sine ready made so that four corners share one computation. A quarter turn
// (cosine 0, sine 1) takes (1, 0) to (0, 1), from right to down.
glm::vec2 Rotate(glm::vec2 v, float cosine, float sine) {
    // With y down this turns clockwise on screen for a positive angle.
    return {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine};
}

}  // namespace

Overlay2D::~Overlay2D() {
    // Deleting GL objects needs a current context, so if the window's context has already gone the
    // GL calls are skipped.
    if (SDL_GL_GetCurrentContext() != nullptr) Shutdown();
}

bool Overlay2D::Init(Logger& logger, const std::string& fontPath) {
    // Starting from the empty state lets Init be called again without leaking the earlier objects,
    // and leaves IsReady false if a check below fails.
    Shutdown();
    log = &logger;
    if (SDL_GL_GetCurrentContext() == nullptr || !HasRequiredGlVersion()) {
        logger.Info("overlay: no OpenGL 3.3 context is current");
        return false;
    }
    program = CompileProgram("overlay", kVertexShader, kFragmentShader, logger);
    if (program == 0) return false;
    screenSizeUniform = glGetUniformLocation(program, "uScreenSize");
    glUseProgram(program);
    // Texture unit 0 is the one End activates before drawing. The program has to be in use while
    // the uniform is set.
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Room for 4096 vertices to begin with; End enlarges the buffer when a frame needs more.
    vertexBufferBytes = 4096 * sizeof(Vertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferBytes), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, color)));
    // The vertex array remembers the layout and the buffer behind each attribute, so End only has
    // to bind it to draw.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Plain shapes sample a white texel, so one shader and one batch serve shapes and text.
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // The default minifying filter expects mipmaps. This texture has none and would count as
    // incomplete, so the filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // A failed font load does not change the result: Init still returns true and shapes and images
    // work.
    if (font.Load(fontPath, logger)) {
        // The bold face, if it lies beside the regular one; without it bold text is regular.
        std::filesystem::path bold(font.Path());
        bold.replace_filename(bold.stem().string() + "-Bold" + bold.extension().string());
        std::error_code error;
        // The error_code form reports a missing or unreadable path as false instead of throwing.
        if (std::filesystem::is_regular_file(bold, error)) boldFont.Load(bold.string(), logger);
    }
    vertices.reserve(4096);
    batches.reserve(64);
    return true;
}

// Can be called repeatedly: names are zeroed and lists emptied, so a second call deletes nothing.
// Zeroing the program turns IsReady false, which stops later drawing. The fonts are not touched;
// only their textures go, and AtlasTexture uploads them again on demand after another Init.
void Overlay2D::Shutdown() {
    for (auto& [atlas, texture] : atlasTextures) glDeleteTextures(1, &texture);
    atlasTextures.clear();
    for (Image& image : images) {
        // An unloaded slot stays in the list with its texture already deleted, so only loaded ones
        // are freed here.
        if (image.loaded) glDeleteTextures(1, &image.texture);
    }
    images.clear();
    freeImages.clear();
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    if (program) glDeleteProgram(program);
    whiteTexture = vertexBuffer = vertexArray = program = 0;
    vertexBufferBytes = 0;
    inFrame = false;
}

OverlayImage Overlay2D::LoadImage(const uint8_t* rgba, int width, int height) {
    if (!IsReady()) return {};
    if (!rgba || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        log->Info("overlay: image not loaded: size " + std::to_string(width) + "x" + std::to_string(height) +
                  " is outside 1..8192 or it has no pixels");
        return {};
    }
    uint32_t index = 0;
    // Freed slots are used again before the list grows, so the list is only as long as the largest
    // number of images held at once.
    if (!freeImages.empty()) {
        index = freeImages.back();
        freeImages.pop_back();
    } else {
        index = static_cast<uint32_t>(images.size());
        images.emplace_back();
    }
    // Taken after the list may have grown, because growing can move the elements and would leave
    // an earlier reference dangling.
    Image& image = images[index];
    // Each reuse of a slot gets a new generation, so handles to its former image stop matching. A
    // fresh slot goes from 0 to 1; after the largest 32-bit value the count skips 0, which means
    // "no image".
    image.generation = image.generation + 1 == 0 ? 1 : image.generation + 1;
    image.loaded = true;
    image.size = {width, height};
    glGenTextures(1, &image.texture);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Mipmaps: a banner is often drawn much smaller than it was downloaded.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps filtering at the border from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return OverlayImage{index, image.generation};
}

// A handle matches only if its slot exists, is loaded and has the same generation. If slot 0 is
// unloaded and filled again, handle {0, 1} fails because the slot is now at generation 2. Don't
// keep the pointer across LoadImage, which may move the slots.
const Overlay2D::Image* Overlay2D::Find(OverlayImage handle) const {
    if (!handle.IsValid() || handle.index >= images.size()) return nullptr;
    const Image& image = images[handle.index];
    return image.loaded && image.generation == handle.generation ? &image : nullptr;
}

void Overlay2D::UnloadImage(OverlayImage handle) {
    // A stale or repeated unload stops here; otherwise the same index could enter the free list
    // twice and be given to two images.
    if (!Find(handle)) return;
    Image& image = images[handle.index];
    // A batch of this frame may still name the texture; End skips batches whose texture
    // is gone, so unloading mid-frame is safe.
    for (Batch& batch : batches) {
        if (batch.texture == image.texture) batch.count = 0;
    }
    glDeleteTextures(1, &image.texture);
    image.texture = 0;
    // The slot's generation is left alone so that the next LoadImage counts on from it.
    image.loaded = false;
    image.size = glm::ivec2(0);
    freeImages.push_back(handle.index);
}

bool Overlay2D::IsImageLoaded(OverlayImage image) const { return Find(image) != nullptr; }

glm::ivec2 Overlay2D::ImageSize(OverlayImage handle) const {
    const Image* image = Find(handle);
    return image ? image->size : glm::ivec2(0);
}

// Uploads an atlas once and finds it again by its address, so an atlas must keep its address and
// pixels for as long as its entry is here. Needs the GL context current, even though it is called
// while drawing is still being collected.
GLuint Overlay2D::AtlasTexture(const FontAtlas& atlas) {
    const auto found = atlasTextures.find(&atlas);
    if (found != atlasTextures.end()) return found->second;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows hold one byte per pixel with no padding. With the default alignment of 4, a row 30
    // pixels wide would be read as 32 bytes and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
    // Coverage in red; read as white with coverage for alpha so text shares the shape shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    atlasTextures.emplace(&atlas, texture);
    return texture;
}

// Drops whatever was collected before. Clearing keeps the lists' capacity, so frames of similar
// size need no new allocations.
void Overlay2D::Begin(glm::ivec2 viewportSize) {
    viewport = viewportSize;
    vertices.clear();
    batches.clear();
    inFrame = true;
}

// Call this before AddVertex. Only the last batch can be extended, because joining an earlier one
// would change what covers what: textures A, B, A make three batches.
void Overlay2D::UseTexture(GLuint texture) {
    if (batches.empty() || batches.back().texture != texture) {
        batches.push_back({texture, static_cast<GLint>(vertices.size()), 0});
    }
}

void Overlay2D::AddVertex(glm::vec2 position, glm::vec2 uv, uint32_t color) {
    vertices.push_back({position, uv, color});
    // Counts towards the last batch, so there must be one already.
    ++batches.back().count;
}

void Overlay2D::DrawQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, glm::vec4 color) {
    if (!inFrame || !IsReady()) return;
    UseTexture(whiteTexture);
    const uint32_t packed = PackColor(color);
    // The middle of the single white texel.
    const glm::vec2 uv(0.5f);
    // Two triangles that share the diagonal from a to c, which is why the corners must be in order
    // and the quad convex.
    for (const glm::vec2& p : {a, b, c, a, c, d}) AddVertex(p, uv, packed);
}

void Overlay2D::DrawRect(const ScreenRect& rect, glm::vec4 color) {
    const glm::vec2 p0 = rect.position;
    const glm::vec2 p1 = rect.position + rect.size;
    DrawQuad(p0, {p1.x, p0.y}, p1, {p0.x, p1.y}, color);
}

// Turns the four corner offsets about the origin and then moves them to the centre, so the
// rectangle spins in place.
void Overlay2D::DrawRotatedRect(glm::vec2 centre, glm::vec2 size, float radians, glm::vec4 color) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const glm::vec2 h = size * 0.5f;
    DrawQuad(centre + Rotate({-h.x, -h.y}, c, s), centre + Rotate({h.x, -h.y}, c, s), centre + Rotate({h.x, h.y}, c, s),
             centre + Rotate({-h.x, h.y}, c, s), color);
}

void Overlay2D::AddArc(glm::vec2 centre, float innerRadius, float outerRadius, float start, float end, glm::vec4 color) {
    // Written as a negated comparison so that a NaN radius is rejected as well.
    if (!inFrame || !IsReady() || !(outerRadius > 0.0f)) return;
    innerRadius = std::clamp(innerRadius, 0.0f, outerRadius);
    // More than a full turn would paint over itself and make translucent colours denser. A
    // negative span runs the other way round.
    const float span = std::clamp(end - start, -glm::two_pi<float>(), glm::two_pi<float>());
    // About one segment per 4 pixels of outer edge keeps the outline smooth at any size.
    const int segments = std::clamp(static_cast<int>(std::ceil(std::abs(span) * outerRadius / 4.0f)), 6, 256);
    // A full circle of radius 50 has an edge of about 314 pixels and gets 79 segments; one of
    // radius 2 is raised to the minimum of 6.
    const float step = span / static_cast<float>(segments);
    UseTexture(whiteTexture);
    const uint32_t solid = PackColor(color);
    // Same colour with zero alpha, so a fade changes only the opacity. Fading to transparent black
    // would darken the edge, as colours are not premultiplied.
    const uint32_t clear = PackColor(glm::vec4(glm::vec3(color), 0.0f));
    const glm::vec2 uv(0.5f);
    // A half-pixel fade on each edge, centred on the true radius, stands in for
    // anti-aliasing that the window's framebuffer does not have.
    const float outerCore = std::max(outerRadius - 0.5f, innerRadius);
    const float outerFade = outerRadius + 0.5f;
    // Radii 20 and 30 give a solid part from 20.5 to 29.5 with fades out to 19.5 and 30.5. In a
    // ring thinner than the fades the solid part shrinks to nothing instead of turning inside out.
    // Zero marks a filled disc.
    const float innerCore = innerRadius > 0.0f ? std::min(innerRadius + 0.5f, outerCore) : 0.0f;
    const float innerFade = std::max(innerRadius - 0.5f, 0.0f);
    auto point = [&](float angle, float radius) { return centre + radius * glm::vec2(std::cos(angle), std::sin(angle)); };
    // One slice of a ring between two angles, with colour c0 along radius r0 and c1 along r1;
    // blending between them makes the fades.
    auto band = [&](float a0, float a1, float r0, float r1, uint32_t c0, uint32_t c1) {
        const glm::vec2 p00 = point(a0, r0), p01 = point(a0, r1), p10 = point(a1, r0), p11 = point(a1, r1);
        AddVertex(p00, uv, c0);
        AddVertex(p01, uv, c1);
        AddVertex(p11, uv, c1);
        AddVertex(p00, uv, c0);
        AddVertex(p11, uv, c1);
        AddVertex(p10, uv, c0);
    };
    // Only the curved edges fade; the two straight ends of a partial arc are cut hard.
    for (int i = 0; i < segments; ++i) {
        const float a0 = start + step * static_cast<float>(i);
        const float a1 = a0 + step;
        // With no hole the slice is a triangle from the centre, and there is no inner edge to
        // fade.
        if (innerCore <= 0.0f) {
            AddVertex(centre, uv, solid);
            AddVertex(point(a0, outerCore), uv, solid);
            AddVertex(point(a1, outerCore), uv, solid);
        } else {
            band(a0, a1, innerCore, outerCore, solid, solid);
            band(a0, a1, innerFade, innerCore, clear, solid);
        }
        band(a0, a1, outerCore, outerFade, solid, clear);
    }
}

namespace {

// Segments of a rounded rectangle's corner: about one per 3 pixels of its arc.
int CornerSegments(float radius) {
    // A radius of 12 gives an arc of about 18.8 pixels and 7 segments. A radius of 0 still gives
    // 1, which keeps the division by segments valid.
    return std::clamp(static_cast<int>(std::ceil(radius * glm::half_pi<float>() / 3.0f)), 1, 16);
}

// Point `k` (0 .. 4 * (segments + 1) - 1, clockwise on screen from the top-left corner's left
// end) of the outline `offset` pixels out from the edge of a rectangle with corners of `radius`.
// Inside by more than the radius the corners are square.
glm::vec2 RoundedOutlinePoint(const ScreenRect& rect, float radius, int segments, int k, float offset) {
    // Each corner owns segments + 1 points, both ends included, and the straight sides appear
    // where one corner's last point joins the next one's first. With 7 segments, k = 19 is step 3
    // of corner 2, the bottom right.
    const int corner = k / (segments + 1);
    const int step = k % (segments + 1);
    // The corner circles' centres lie on these lines: a 100 by 40 rectangle at the origin with
    // radius 10 gives (10, 10) and (90, 30).
    const glm::vec2 lo = rect.position + glm::vec2(radius), hi = rect.position + rect.size - glm::vec2(radius);
    // With y down, pi points left and 1.5 pi points up, so the top-left corner sweeps from its
    // left end to its top.
    static constexpr float kStartAngle[4] = {glm::pi<float>(), 1.5f * glm::pi<float>(), 0.0f, 0.5f * glm::pi<float>()};
    static constexpr glm::vec2 kDiagonal[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    const glm::vec2 centre(corner == 0 || corner == 3 ? lo.x : hi.x, corner < 2 ? lo.y : hi.y);
    const float r = radius + offset;
    // A negative radius on the arc would flip the corner through its centre. Radius 4 with offset
    // -6 gives r = -2, which moves the top-left centre (4, 4) to (6, 6), six pixels in from both
    // sides, for every step of that corner.
    if (r <= 0.0f) return centre + r * kDiagonal[corner];
    const float a = kStartAngle[corner] + glm::half_pi<float>() * static_cast<float>(step) / static_cast<float>(segments);
    return centre + r * glm::vec2(std::cos(a), std::sin(a));
}

}  // namespace

void Overlay2D::AddRoundedBand(const ScreenRect& rect, float radius, int segments, float from, float to,
                               uint32_t inner, uint32_t outer) {
    const int points = 4 * (segments + 1);
    const glm::vec2 uv(0.5f);
    // Starting from the last point closes the loop: the first quad joins the end of the outline to
    // its beginning. Both outlines use the same segment count, so their points pair up one to one.
    glm::vec2 a0 = RoundedOutlinePoint(rect, radius, segments, points - 1, from);
    glm::vec2 b0 = RoundedOutlinePoint(rect, radius, segments, points - 1, to);
    for (int k = 0; k < points; ++k) {
        const glm::vec2 a1 = RoundedOutlinePoint(rect, radius, segments, k, from);
        const glm::vec2 b1 = RoundedOutlinePoint(rect, radius, segments, k, to);
        AddVertex(a0, uv, inner);
        AddVertex(b0, uv, outer);
        AddVertex(b1, uv, outer);
        AddVertex(a0, uv, inner);
        AddVertex(b1, uv, outer);
        AddVertex(a1, uv, inner);
        a0 = a1;
        b0 = b1;
    }
}

void Overlay2D::DrawRoundedRect(const ScreenRect& rect, float radius, glm::vec4 color, float feather) {
    if (!inFrame || !IsReady() || !(rect.size.x > 0.0f) || !(rect.size.y > 0.0f) || !(color.a > 0.0f)) return;
    const float half = 0.5f * std::min(rect.size.x, rect.size.y);
    // The feather may not exceed the shorter side, since half of it reaches inwards. A value that
    // is not finite counts as 1, and such a radius as 0.
    feather = std::clamp(std::isfinite(feather) ? feather : 1.0f, 0.0f, 2.0f * half);
    radius = std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, half);
    const float fade = 0.5f * feather;
    // Sized for the outermost outline, which has the longest arcs.
    const int segments = CornerSegments(radius + fade);
    UseTexture(whiteTexture);
    const uint32_t solid = PackColor(color);
    const uint32_t clear = PackColor(glm::vec4(glm::vec3(color), 0.0f));
    // The solid core: a fan from the middle to the outline half the feather in.
    const int points = 4 * (segments + 1);
    const glm::vec2 middle = rect.position + rect.size * 0.5f;
    const glm::vec2 uv(0.5f);
    // Stops just short of the middle so the core keeps some area: a shorter side of 40 with
    // feather 40 gives -19.99 rather than -20.
    const float core = std::max(-fade, -half + 0.01f);
    glm::vec2 previous = RoundedOutlinePoint(rect, radius, segments, points - 1, core);
    for (int k = 0; k < points; ++k) {
        const glm::vec2 p = RoundedOutlinePoint(rect, radius, segments, k, core);
        AddVertex(middle, uv, solid);
        AddVertex(previous, uv, solid);
        AddVertex(p, uv, solid);
        previous = p;
    }
    // The band starts on the core's own outline with the same points, so no gap shows between
    // them, and reaches zero alpha half a feather outside the edge.
    if (fade > 0.0f) AddRoundedBand(rect, radius, segments, core, fade, solid, clear);
}

void Overlay2D::DrawRoundedFrame(const ScreenRect& rect, float radius, float thickness, glm::vec4 color) {
    if (!inFrame || !IsReady() || !(rect.size.x > 0.0f) || !(rect.size.y > 0.0f) || !(color.a > 0.0f)) return;
    const float half = 0.5f * std::min(rect.size.x, rect.size.y);
    thickness = std::clamp(std::isfinite(thickness) ? thickness : 0.0f, 0.0f, half);
    // A thickness that is zero, negative or not finite draws nothing, rather than leaving a faint
    // line made of the two fades.
    if (thickness <= 0.0f) return;
    radius = std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, half);
    const int segments = CornerSegments(radius + 0.5f);
    UseTexture(whiteTexture);
    const uint32_t solid = PackColor(color);
    const uint32_t clear = PackColor(glm::vec4(glm::vec3(color), 0.0f));
    // Half-pixel fades on both sides, as the circles have.
    const float outerCore = -std::min(0.5f, thickness * 0.5f);
    // Thickness 4 is solid from -3.5 to -0.5, with fades out to 0.5 and in to -4.5. Thickness 0.5
    // puts both limits at -0.25, so the solid band is skipped and the fades meet.
    const float innerCore = std::min(-thickness + 0.5f, outerCore);
    AddRoundedBand(rect, radius, segments, outerCore, 0.5f, solid, clear);
    if (innerCore < outerCore) AddRoundedBand(rect, radius, segments, innerCore, outerCore, solid, solid);
    AddRoundedBand(rect, radius, segments, innerCore, -thickness - 0.5f, solid, clear);
}

void Overlay2D::DrawCircle(glm::vec2 centre, float radius, glm::vec4 color) {
    AddArc(centre, 0.0f, radius, 0.0f, glm::two_pi<float>(), color);
}

void Overlay2D::DrawRing(glm::vec2 centre, float innerRadius, float outerRadius, glm::vec4 color) {
    AddArc(centre, innerRadius, outerRadius, 0.0f, glm::two_pi<float>(), color);
}

void Overlay2D::DrawArc(glm::vec2 centre, float innerRadius, float outerRadius, float startRadians, float endRadians,
                        glm::vec4 color) {
    AddArc(centre, innerRadius, outerRadius, startRadians, endRadians, color);
}

void Overlay2D::DrawImage(OverlayImage handle, const ScreenRect& rect, glm::vec4 tint, const ScreenRect& uv) {
    const Image* image = Find(handle);
    // Readiness needs no test of its own: Shutdown empties the image list, so a handle that is
    // found implies a live program.
    if (!inFrame || !image) return;
    UseTexture(image->texture);
    const uint32_t packed = PackColor(tint);
    const glm::vec2 p0 = rect.position;
    const glm::vec2 p1 = rect.position + rect.size;
    const glm::vec2 t0 = uv.position;
    const glm::vec2 t1 = uv.position + uv.size;
    AddVertex(p0, t0, packed);
    AddVertex({p1.x, p0.y}, {t1.x, t0.y}, packed);
    AddVertex(p1, t1, packed);
    AddVertex(p0, t0, packed);
    AddVertex(p1, t1, packed);
    AddVertex({p0.x, p1.y}, {t0.x, t1.y}, packed);
}

// Only the positions turn; the texture corners stay fixed to their own corner, so the picture
// turns with the quad.
void Overlay2D::DrawImageRotated(OverlayImage handle, glm::vec2 centre, glm::vec2 size, float radians, glm::vec4 tint) {
    const Image* image = Find(handle);
    if (!inFrame || !image) return;
    UseTexture(image->texture);
    const uint32_t packed = PackColor(tint);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const glm::vec2 h = size * 0.5f;
    const glm::vec2 p00 = centre + Rotate({-h.x, -h.y}, c, s);
    const glm::vec2 p10 = centre + Rotate({h.x, -h.y}, c, s);
    const glm::vec2 p11 = centre + Rotate({h.x, h.y}, c, s);
    const glm::vec2 p01 = centre + Rotate({-h.x, h.y}, c, s);
    AddVertex(p00, {0, 0}, packed);
    AddVertex(p10, {1, 0}, packed);
    AddVertex(p11, {1, 1}, packed);
    AddVertex(p00, {0, 0}, packed);
    AddVertex(p11, {1, 1}, packed);
    AddVertex(p01, {0, 1}, packed);
}

// Splits the text into coloured runs, has the font place them as glyph quads, and adds those quads
// from the atlas texture. The run and glyph lists are members, reused from call to call.
void Overlay2D::DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) {
    if (!inFrame || !IsReady()) return;
    Font& face = FaceFor(style.bold);
    const FontAtlas* atlas = face.Atlas(style.pixelSize);
    if (!atlas) return;
    if (style.richText) {
        ParseRichText(text, style.color, runs);
    } else {
        runs.assign(1, RichTextRun{text, style.color});
    }
    const float opacity = std::clamp(style.opacity, 0.0f, 1.0f);
    // Opacity is applied here for the text and again below for shadow and outline, so all three
    // fade together.
    for (RichTextRun& run : runs) run.color.a *= opacity;
    glyphs.clear();
    face.LayoutRuns(runs, style.pixelSize, style.align, anchor, glyphs);
    if (glyphs.empty()) return;
    UseTexture(AtlasTexture(*atlas));
    // One layout, drawn several times: the shadow, the outline round it, then the text.
    auto emit = [&](glm::vec2 shift, const glm::vec4* oneColor) {
        const uint32_t fixed = oneColor ? PackColor(*oneColor) : 0u;
        for (const PlacedGlyph& g : glyphs) {
            const uint32_t packed = oneColor ? fixed : PackColor(g.color);
            const glm::vec2 p0 = g.p0 + shift, p1 = g.p1 + shift;
            AddVertex(p0, g.uv0, packed);
            AddVertex({p1.x, p0.y}, {g.uv1.x, g.uv0.y}, packed);
            AddVertex(p1, g.uv1, packed);
            AddVertex(p0, g.uv0, packed);
            AddVertex(p1, g.uv1, packed);
            AddVertex({p0.x, p1.y}, {g.uv0.x, g.uv1.y}, packed);
        }
    };
    if (style.shadowColor.a > 0.0f) {
        const glm::vec4 shadow(glm::vec3(style.shadowColor), style.shadowColor.a * opacity);
        emit(style.shadowOffset, &shadow);
    }
    if (style.outlineColor.a > 0.0f && style.outlineWidth > 0.0f) {
        const glm::vec4 outline(glm::vec3(style.outlineColor), style.outlineColor.a * opacity);
        // 0.7071 is about 1/√2, so diagonal copies lie as far out as straight ones: a width of 2
        // moves them 1.414 on each axis, a distance of 2.
        const float w = style.outlineWidth, d = style.outlineWidth * 0.7071f;
        for (const glm::vec2 shift : {glm::vec2(w, 0.0f), glm::vec2(-w, 0.0f), glm::vec2(0.0f, w), glm::vec2(0.0f, -w),
                                      glm::vec2(d, d), glm::vec2(-d, d), glm::vec2(d, -d), glm::vec2(-d, -d)})
            emit(shift, &outline);
    }
    emit(glm::vec2(0.0f), nullptr);
}

// Turns the box into an anchor for the other DrawText. In a box 50 high, text 20 high starts 15
// down for Middle and 30 down for Bottom; text taller than the box gets a negative shift and
// sticks out.
void Overlay2D::DrawText(std::string_view text, const ScreenRect& box, const TextStyle& style) {
    const glm::vec2 size = MeasureText(text, style.pixelSize, style.richText, style.bold);
    glm::vec2 anchor = box.position;
    if (style.align == TextAlign::Center) anchor.x += box.size.x * 0.5f;
    if (style.align == TextAlign::Right) anchor.x += box.size.x;
    if (style.verticalAlign == VerticalAlign::Middle) anchor.y += (box.size.y - size.y) * 0.5f;
    if (style.verticalAlign == VerticalAlign::Bottom) anchor.y += box.size.y - size.y;
    DrawText(text, anchor, style);
}

// Picks the face just as DrawText does, so the sizes agree, and needs neither a frame nor a GL
// program. It overwrites the shared run list, so don't call it while those runs are still in use.
glm::vec2 Overlay2D::MeasureText(std::string_view text, float pixelSize, bool richText, bool bold) {
    Font& face = FaceFor(bold);
    if (!richText) return face.MeasureText(text, pixelSize);
    // White is only a filler, as the result is a size.
    ParseRichText(text, glm::vec4(1.0f), runs);
    return face.MeasureRuns(runs, pixelSize);
}

void Overlay2D::End() {
    if (!inFrame) return;
    // Cleared before the checks below, so a frame that has nothing to draw still ends.
    inFrame = false;
    if (!IsReady() || vertices.empty() || viewport.x <= 0 || viewport.y <= 0) return;

    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const size_t bytes = vertices.size() * sizeof(Vertex);
    // At least doubling keeps reallocation rare: from 81920 bytes, a frame needing 90000 grows the
    // buffer to 163840.
    if (bytes > vertexBufferBytes) vertexBufferBytes = std::max(bytes, vertexBufferBytes * 2);
    // Asking for new storage before filling it lets the driver hand out a fresh block instead of
    // waiting for draws that still read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());

    glViewport(0, 0, viewport.x, viewport.y);
    // The overlay must cover the scene whatever its depth, and its triangles wind both ways, so
    // depth testing and culling would drop parts of it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Keeps destination alpha meaningful too, should the frame be read back with alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(screenSizeUniform, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& batch : batches) {
        // UnloadImage sets the count to zero for images removed during the frame.
        if (batch.count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Blending goes off and depth testing on for whatever draws next. Culling and the scissor test
    // stay off and the viewport stays as set, so later code that needs them otherwise must set
    // them itself.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace racer
