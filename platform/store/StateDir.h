#pragma once
// Where the saved state lives when the command line does not say.
#include <string>

namespace racer {

/// The per-user data folder of the game: "$XDG_DATA_HOME/racer" when that variable is an
/// absolute path, else "$HOME/.local/share/racer" (the home folder from the password
/// database when HOME is unset). Empty if no home folder can be found. The folder may not
/// exist yet. Desktop only: a phone build will ask the platform for its app data folder.
std::string DefaultStateDir();

/// Creates every missing folder of `dir` with mode 0700 (existing folders keep theirs);
/// false with `error` set if that fails or `dir` is not a folder.
bool MakeStateFolder(const std::string& dir, std::string& error);

}  // namespace racer
