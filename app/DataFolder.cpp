#include "app/DataFolder.h"

#include <system_error>

// The path from the program's folder to the installed data folder; the build sets it from the
// install layout (GNUInstallDirs), the same under every prefix.
#ifndef RACER_DATA_FROM_PROGRAM
#define RACER_DATA_FROM_PROGRAM "../share/racer/data"
#endif

namespace racer {

namespace fs = std::filesystem;

namespace {

// A folder counts as the data folder only with the build order in it: a stray `data` folder
// beside the program must not stand in for the game's own.
bool HoldsGameData(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / "build.json", error);
}

}  // namespace

std::vector<fs::path> DataFolderCandidates(const fs::path& programPath) {
    const fs::path folder = programPath.parent_path();
    return {(folder / RACER_DATA_FROM_PROGRAM).lexically_normal(), folder / "data"};
}

std::string FindDataFolder(const std::string& requested, const fs::path& programPath) {
    if (!requested.empty()) return requested;
    if (programPath.empty()) return "data";
    const std::vector<fs::path> candidates = DataFolderCandidates(programPath);
    for (const fs::path& candidate : candidates)
        if (HoldsGameData(candidate)) return candidate.string();
    return candidates.front().string();
}

std::string FindDataFolder(const std::string& requested) {
    if (!requested.empty()) return requested;
    return FindDataFolder(requested, ProgramPath());
}

fs::path ProgramPath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return path;
}

std::string DataFolderFont(const std::string& dataDir) {
    const fs::path font = fs::path(dataDir) / "fonts" / "DejaVuSans.ttf";
    std::error_code error;
    return fs::is_regular_file(font, error) ? font.string() : std::string();
}

}  // namespace racer
