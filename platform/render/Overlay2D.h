#pragma once
// Immediate 2D drawing over the 3D frame, for the widgets: rectangles, rotated quads,
// circles and rings (the on-screen steering wheel), images from RGBA pixels, and text with
// inline colour tags. Calls between Begin and End are collected and drawn at End in call
// order, batched by texture.
//
// Coordinates are framebuffer pixels with the origin at the top-left corner and y down.
// Colours are RGBA 0..1, not premultiplied.
#include "platform/render/Font.h"
#include "platform/render/RichText.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace racer {

class Logger;

/// An axis-aligned rectangle in pixels: top-left corner and size.
struct ScreenRect {
    glm::vec2 position{0.0f};  ///< top-left, pixels
    glm::vec2 size{0.0f};      ///< width and height, pixels (≥ 0)
};

/// An image uploaded to the overlay; the generation makes stale handles harmless.
struct OverlayImage {
    uint32_t index = 0;
    uint32_t generation = 0;  ///< 0 means "no image"
    bool IsValid() const { return generation != 0; }
    bool operator==(const OverlayImage&) const = default;
};

/// Where text sits vertically in a box.
enum class VerticalAlign { Top, Middle, Bottom };

/// How a piece of text is drawn.
struct TextStyle {
    float pixelSize = 24.0f;                       ///< em size, pixels (baked per whole pixel)
    glm::vec4 color{1.0f};                         ///< colour outside colour tags
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    float opacity = 1.0f;                          ///< multiplies every run's alpha (widget groups)
    bool richText = true;                          ///< read colour tags; false draws tags as text
    /// Drawn under the text in one colour, whatever its tags say, so light text reads on a
    /// bright background: a copy moved by `shadowOffset` pixels, and copies moved
    /// `outlineWidth` pixels every way round (transparent colours draw none).
    glm::vec4 shadowColor{0.0f};
    glm::vec2 shadowOffset{0.0f};
    glm::vec4 outlineColor{0.0f};
    float outlineWidth = 0.0f;
    bool bold = false;  ///< the font's bold face, when one lies beside it (the regular one otherwise)
};

class Overlay2D {
public:
    Overlay2D() = default;
    ~Overlay2D();
    Overlay2D(const Overlay2D&) = delete;
    Overlay2D& operator=(const Overlay2D&) = delete;

    /// Builds the shader and buffers in the current GL context and loads the font
    /// (`fontPath`, or DejaVu Sans from the standard folders when empty), and its bold face
    /// from beside it ("DejaVuSans-Bold.ttf" beside "DejaVuSans.ttf") when there is one.
    /// Returns false with one log line if GL fails. A missing font is logged but not fatal:
    /// shapes and images still draw, text draws nothing.
    bool Init(Logger& log, const std::string& fontPath = {});
    /// Frees every GL object (images and glyph textures too); needs the context current.
    void Shutdown();
    bool IsReady() const { return program != 0; }

    /// Copies `width × height` RGBA8 pixels (top row first) into a texture. Returns an
    /// invalid handle and logs if the size is not 1..8192 or pixels is null.
    OverlayImage LoadImage(const uint8_t* rgba, int width, int height);
    void UnloadImage(OverlayImage image);
    bool IsImageLoaded(OverlayImage image) const;
    /// Pixel size of a loaded image, (0, 0) otherwise.
    glm::ivec2 ImageSize(OverlayImage image) const;

    /// Starts collecting a frame of 2D drawing for a framebuffer of this size in pixels.
    void Begin(glm::ivec2 viewportSize);
    /// Draws everything since Begin into the bound framebuffer, alpha-blended over it.
    void End();

    void DrawRect(const ScreenRect& rect, glm::vec4 color);
    /// A rectangle of `size` centred on `centre`, turned by `radians` clockwise on screen.
    void DrawRotatedRect(glm::vec2 centre, glm::vec2 size, float radians, glm::vec4 color);
    /// Any convex quad, corners in order.
    void DrawQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, glm::vec4 color);
    /// A filled circle with a one-pixel soft edge.
    void DrawCircle(glm::vec2 centre, float radius, glm::vec4 color);
    /// A ring between two radii, soft-edged on both sides.
    void DrawRing(glm::vec2 centre, float innerRadius, float outerRadius, glm::vec4 color);
    /// Part of a ring from `startRadians` to `endRadians`, clockwise on screen from +x.
    void DrawArc(glm::vec2 centre, float innerRadius, float outerRadius, float startRadians, float endRadians,
                 glm::vec4 color);
    /// A rectangle with its corners rounded by `radius` pixels (at most half its shorter side)
    /// and a soft edge `feather` pixels wide centred on its outline: 1 smooths the outline, a
    /// few pixels more make a blurred shadow.
    void DrawRoundedRect(const ScreenRect& rect, float radius, glm::vec4 color, float feather = 1.0f);
    /// The outline of such a rectangle: a band `thickness` pixels wide inside its edge.
    void DrawRoundedFrame(const ScreenRect& rect, float radius, float thickness, glm::vec4 color);
    /// An image stretched over `rect`, its colours multiplied by `tint`; `uv` picks the part
    /// of the image (0..1, top-left origin). Stale handles draw nothing.
    void DrawImage(OverlayImage image, const ScreenRect& rect, glm::vec4 tint = glm::vec4(1.0f),
                   const ScreenRect& uv = ScreenRect{{0.0f, 0.0f}, {1.0f, 1.0f}});
    /// An image of `size` centred on `centre`, turned by `radians` clockwise (a steering wheel).
    void DrawImageRotated(OverlayImage image, glm::vec2 centre, glm::vec2 size, float radians,
                          glm::vec4 tint = glm::vec4(1.0f));

    /// Text with its top at anchor.y; anchor.x is the left edge, centre or right edge of
    /// each line by style.align (verticalAlign is ignored). '\n' starts a new line.
    void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style);
    /// Text placed inside `box` by style.align and style.verticalAlign (not clipped).
    void DrawText(std::string_view text, const ScreenRect& box, const TextStyle& style);
    /// Size in pixels of the text as DrawText lays it out (tags removed when richText).
    glm::vec2 MeasureText(std::string_view text, float pixelSize, bool richText = true, bool bold = false);

    /// The font the overlay draws with (for measuring without drawing).
    Font& TextFont() { return font; }

private:
    struct Vertex {
        glm::vec2 position;
        glm::vec2 uv;
        uint32_t color;  // RGBA8, as bytes in memory order
    };
    struct Batch {
        unsigned texture;
        int first;
        int count;
    };
    struct Image {
        unsigned texture = 0;
        glm::ivec2 size{0};
        uint32_t generation = 0;
        bool loaded = false;
    };

    void UseTexture(unsigned texture);
    void AddVertex(glm::vec2 position, glm::vec2 uv, uint32_t color);
    void AddArc(glm::vec2 centre, float innerRadius, float outerRadius, float start, float end, glm::vec4 color);
    // A band between two outlines of a rounded rectangle, `from` and `to` pixels out from its
    // edge (negative: in), coloured `inner` and `outer`.
    void AddRoundedBand(const ScreenRect& rect, float radius, int segments, float from, float to, uint32_t inner,
                        uint32_t outer);
    unsigned AtlasTexture(const FontAtlas& atlas);
    const Image* Find(OverlayImage image) const;

    Logger* log = nullptr;
    unsigned program = 0;
    int screenSizeUniform = -1;
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    size_t vertexBufferBytes = 0;
    unsigned whiteTexture = 0;
    Font& FaceFor(bool bold) { return bold && boldFont.IsLoaded() ? boldFont : font; }

    Font font;
    Font boldFont;
    std::unordered_map<const FontAtlas*, unsigned> atlasTextures;
    std::vector<Image> images;
    std::vector<uint32_t> freeImages;

    glm::ivec2 viewport{0};
    bool inFrame = false;
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    std::vector<RichTextRun> runs;
    std::vector<PlacedGlyph> glyphs;
};

}  // namespace racer
