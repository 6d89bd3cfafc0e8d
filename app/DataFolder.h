#pragma once
// Where the game's data folder is. The program finds it from its own location, so an installed
// tree works under any prefix and keeps working when moved: bin/racer reads ../share/racer/data
// (the layout `cmake --install` and the Debian package make), and a program in a build folder
// reads the `data` link the build puts beside it. --data-dir overrides both.
#include <filesystem>
#include <string>
#include <vector>

namespace racer {

/// The folders a program at `programPath` looks in, in order: the installed data folder
/// (…/bin/racer → …/share/racer/data), then `data` beside the program (the build tree).
std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& programPath);

/// `requested` when it is not empty; otherwise the first candidate for `programPath` that holds
/// a build.json. With none, the installed location, so the error that follows names where the
/// data should be ("data" when the program's location is unknown).
std::string FindDataFolder(const std::string& requested, const std::filesystem::path& programPath);
/// The same for the running program (located through /proc/self/exe).
std::string FindDataFolder(const std::string& requested);

/// The running program's own file, symbolic links resolved; empty if the system does not say.
std::filesystem::path ProgramPath();

/// The font file for the widgets: `dataDir`/fonts/DejaVuSans.ttf when the data folder carries
/// one, otherwise empty, which makes the font loader try the system's standard font folders.
std::string DataFolderFont(const std::string& dataDir);

}  // namespace racer
