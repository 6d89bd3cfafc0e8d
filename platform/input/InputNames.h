#pragma once
// The names of the game's input axes, shared by the sources that write them and the components
// that read them.
#include <string_view>

namespace racer {

inline constexpr std::string_view kHorizontalAxis = "Horizontal";  ///< steering, −1 (left) .. 1 (right)
inline constexpr std::string_view kVerticalAxis = "Vertical";      ///< throttle > 0, brake / reverse < 0
inline constexpr std::string_view kJumpAxis = "Jump";              ///< handbrake, 0..1

/// Pointer movement since the last frame, in tenths of a window pixel (right positive).
inline constexpr std::string_view kMouseXAxis = "Mouse X";
/// Pointer movement since the last frame, in tenths of a window pixel (up positive).
inline constexpr std::string_view kMouseYAxis = "Mouse Y";
/// Scroll since the last frame, 0.1 per wheel notch (away from the user positive).
inline constexpr std::string_view kMouseScrollAxis = "Mouse ScrollWheel";
/// The primary pointer button (left mouse button, or a touch on no widget): 1 while held.
inline constexpr std::string_view kPrimaryPointerAxis = "Mouse 0";

}  // namespace racer
