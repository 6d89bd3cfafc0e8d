#pragma once
// The scenes in build order. Forward scene changes load the active scene's build index + 1,
// so start-up, loading, main menu, level selection and race must stay consecutive in this
// order; returns load "MainMenu" by name. data/build.json lists exactly these.
#include <array>
#include <string_view>

namespace racer {

constexpr int kStartupSceneIndex = 0;         ///< opened at launch; nothing loads it
constexpr int kLoadingSceneIndex = 1;         ///< start-up ad chain, then the main menu
constexpr int kMainMenuSceneIndex = 2;
constexpr int kLevelSelectionSceneIndex = 3;
constexpr int kRaceSceneIndex = 4;
constexpr int kReturnLoadingSceneIndex = 5;   ///< loads "MainMenu"; nothing loads it
constexpr int kSceneCount = 6;

constexpr std::string_view kStartupSceneName = "Startup";
constexpr std::string_view kLoadingSceneName = "Loading";
constexpr std::string_view kMainMenuSceneName = "MainMenu";
constexpr std::string_view kLevelSelectionSceneName = "LevelSelection";
constexpr std::string_view kRaceSceneName = "Race";
constexpr std::string_view kReturnLoadingSceneName = "ReturnLoading";

/// Scene names indexed by build index.
constexpr std::array<std::string_view, kSceneCount> kSceneNames = {
    kStartupSceneName, kLoadingSceneName, kMainMenuSceneName,
    kLevelSelectionSceneName, kRaceSceneName, kReturnLoadingSceneName,
};

static_assert(kLoadingSceneIndex == kStartupSceneIndex + 1 && kMainMenuSceneIndex == kLoadingSceneIndex + 1 &&
                  kLevelSelectionSceneIndex == kMainMenuSceneIndex + 1 &&
                  kRaceSceneIndex == kLevelSelectionSceneIndex + 1,
              "the forward scene changes load build index + 1");
static_assert(kSceneNames[kMainMenuSceneIndex] == kMainMenuSceneName &&
                  kSceneNames[kRaceSceneIndex] == kRaceSceneName &&
                  kSceneNames[kReturnLoadingSceneIndex] == kReturnLoadingSceneName,
              "names follow the build indices");

}  // namespace racer
