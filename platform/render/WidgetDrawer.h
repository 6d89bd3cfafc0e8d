#pragma once
// Draws a scene's widgets over the 3D frame with the 2D overlay, in scene order, laid out on
// the canvas of the framebuffer (see WidgetLayout.h), each in the look of its WidgetStyle
// (platform/ui/WidgetStyle.h): outlined labels with their colour tags, images (solid, from
// pixels, panels and plates, round, or as the steering wheel when a PointerControl turns them),
// rounded buttons with their caption or icon and their held, disabled and focused states,
// toggles as switches or as the segments of a choice, sliders. Group opacity multiplies into
// everything below it.
//
// Images given pixels are uploaded once per `pixelsVersion` and kept until the scene changes.
#include <unordered_map>

#include <glm/vec2.hpp>

#include "platform/render/Overlay2D.h"
#include "platform/render/WidgetLayout.h"
#include "platform/ui/WidgetStyle.h"

namespace racer {

class WidgetDrawer {
public:
    explicit WidgetDrawer(Overlay2D& overlay) : overlay(overlay) {}
    ~WidgetDrawer();
    WidgetDrawer(const WidgetDrawer&) = delete;
    WidgetDrawer& operator=(const WidgetDrawer&) = delete;

    /// Draws every shown widget into the bound framebuffer of this size, keeping those that
    /// respect it inside the safe area (insets in pixels).
    void Draw(const Scene& scene, glm::ivec2 framebufferPixels, const UiInsets& safeAreaPixels = {});
    /// Frees what was kept for the previous scene's images.
    void ForgetScene();

private:
    // What one widget is drawn with: its style, its box in pixels, its groups' opacity and the
    // canvas's pixels per reference unit.
    struct Look {
        const WidgetStyle& style;
        ScreenRect box;
        float alpha;
        float scale;
    };
    void DrawVisit(const WidgetVisit& visit, const UiCanvas& canvas);
    void DrawLabel(const Label& label, const Look& look);
    void DrawImage(const Image& image, const Look& look);
    void DrawButton(const Button& button, const Look& look);
    void DrawToggle(const Toggle& toggle, const Look& look);
    void DrawSlider(const Slider& slider, const Look& look);
    void DrawPanel(const ScreenRect& box, glm::vec4 fill, glm::vec4 border, float radius, const Look& look, bool shadow);
    void DrawCaption(std::string_view text, const ScreenRect& box, glm::vec4 color, bool shadowed, const Look& look);
    void DrawIcon(std::string_view icon, const ScreenRect& box, glm::vec4 color, const Look& look);
    void DrawFocusRing(const ScreenRect& box, float radius, const Look& look);

    struct Uploaded {
        int version = -1;
        OverlayImage image;
    };
    Overlay2D& overlay;
    std::unordered_map<const Image*, Uploaded> images;
    const Scene* scene = nullptr;
};

}  // namespace racer
