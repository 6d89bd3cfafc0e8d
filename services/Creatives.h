#pragma once
// The sample advertisements of racer-services' two ad networks, drawn in code: the game's own
// circuits (the Easy oval, the Medium kidney, the Hard figure with a hairpin) seen from above,
// with a car of the showroom's colours on the start line.
#include <string>
#include <vector>

namespace racer::services {

inline constexpr int kCreativeCount = 3;
inline constexpr int kCreativeWidth = 960;   ///< pixels
inline constexpr int kCreativeHeight = 540;  ///< pixels

/// RGBA8 pixels, row 0 at the top, of creative `index` (0 .. kCreativeCount - 1).
std::vector<unsigned char> DrawCreative(int index);
/// The same as a PNG file's bytes.
std::string CreativePng(int index);

}  // namespace racer::services
