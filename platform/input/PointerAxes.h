#pragma once
// The pointer axes the orbit camera reads: "Mouse X" and "Mouse Y" (movement since the last
// frame, a tenth of a window pixel per unit, up positive), "Mouse ScrollWheel" (0.1 per wheel
// notch) and the primary button "Mouse 0". The window's event code adds movements as they come;
// Apply, once per frame, writes the pointer source and starts the next frame's sums at 0.
namespace racer {

class InputAxes;

class PointerAxes {
public:
    static constexpr float kUnitsPerPixel = 0.1f;
    static constexpr float kUnitsPerNotch = 0.1f;

    /// Movement in window pixels, y down as windows report it.
    void AddMotion(float dxPixels, float dyPixels);
    /// Wheel notches, positive away from the user.
    void AddScroll(float notches);
    void SetPrimaryHeld(bool held) { primaryHeld = held; }
    bool PrimaryHeld() const { return primaryHeld; }
    /// Lets go of the button and drops the movement (the window lost focus).
    void Reset();

    void Apply(InputAxes& input);

private:
    float dx = 0.0f;
    float dy = 0.0f;
    float scroll = 0.0f;
    bool primaryHeld = false;
};

}  // namespace racer
