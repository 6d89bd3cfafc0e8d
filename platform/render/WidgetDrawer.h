#pragma once
// Draws a scene's widgets over the 3D frame with the 2D overlay, in scene order, laid out on
// the canvas of the framebuffer (see WidgetLayout.h): labels with their colour tags, images
// (solid, from pixels, round, or as the steering wheel when a PointerControl turns them),
// buttons with their caption and held state, toggles, sliders; the keyboard and gamepad focus as
// a bright frame round its widget. Group opacity multiplies into
// everything below it; a button that cannot be clicked is drawn faded.
//
// Images given pixels are uploaded once per `pixelsVersion` and kept until the scene changes.
#include <unordered_map>

#include <glm/vec2.hpp>

#include "platform/render/Overlay2D.h"
#include "platform/render/WidgetLayout.h"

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
    void DrawVisit(const WidgetVisit& visit, const UiCanvas& canvas);
    void DrawLabel(const Label& label, const ScreenRect& box, float alpha, float scale);
    void DrawImage(const Image& image, const ScreenRect& box, float alpha);
    void DrawButton(const Button& button, const ScreenRect& box, float alpha, float scale);
    void DrawToggle(const Toggle& toggle, const ScreenRect& box, float alpha, float scale);
    void DrawSlider(const Slider& slider, const ScreenRect& box, float alpha);
    void DrawFocusRing(const ScreenRect& box, float alpha, float scale);
    void DrawCaption(std::string_view text, const ScreenRect& box, glm::vec4 background, float alpha, float scale);

    struct Uploaded {
        int version = -1;
        OverlayImage image;
    };
    Overlay2D& overlay;
    std::unordered_map<const Image*, Uploaded> images;
    const Scene* scene = nullptr;
};

}  // namespace racer
