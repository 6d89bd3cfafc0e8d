#pragma once
// The sample promotional banner of services/site/banner.png, drawn in code so it can be made
// again (`racer-services --write-banner FILE`): a night-sky gradient, chequered flags at both
// ends and the words "RACER" and "TAP TO PLAY" in block letters.
#include <string>
#include <vector>

namespace racer::services {

inline constexpr int kBannerWidth = 800;   ///< pixels
inline constexpr int kBannerHeight = 400;  ///< pixels

/// RGBA8 pixels, row 0 at the top, kBannerWidth x kBannerHeight.
std::vector<unsigned char> DrawBanner();

/// Writes the banner as a PNG; false with one line in `error` if it cannot.
bool WriteBannerPng(const std::string& path, std::string& error);

}  // namespace racer::services
