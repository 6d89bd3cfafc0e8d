#pragma once
// One "Ads" object of the remote configuration document, read by key name. A key the object
// leaves out stays empty (std::nullopt), which is not the same as a key given as "": the start-up
// scene keeps the stored identifier for a key left out.
#include <optional>
#include <string>
#include <string_view>

namespace racer {

struct RemoteInfo {
    std::optional<std::string> Imagen;            ///< address of the banner image
    std::optional<std::string> URL;               ///< address the open-link button opens
    std::optional<std::string> google_id;         ///< AdMob application identifier
    std::optional<std::string> google_inter_1;    ///< first AdMob interstitial unit identifier
    std::optional<std::string> google_inter_2;    ///< second AdMob interstitial unit identifier
    std::optional<std::string> facebook_id;       ///< Audience Network application identifier
    std::optional<std::string> facebook_inter_1;  ///< first Audience Network placement identifier
    std::optional<std::string> facebook_inter_2;  ///< second Audience Network placement identifier
};

/// Reads one JSON object (the whole text, nothing before or after it) into `info`. Keys other
/// than the eight fields are ignored. False, with one line in `error`, if the text is not one
/// JSON object or one of the eight keys holds anything but a string; `info` is then unchanged.
bool ReadRemoteInfo(std::string_view objectText, RemoteInfo& info, std::string& error);

}  // namespace racer
