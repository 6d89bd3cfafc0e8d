#include "platform/store/StateDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace racer {

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // The XDG base-directory rules say relative values are to be ignored.
    if (!value || value[0] != '/') return {};
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFromPasswordDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

}  // namespace

std::string DefaultStateDir() {
    std::string dataHome = AbsoluteEnv("XDG_DATA_HOME");
    if (!dataHome.empty()) return dataHome + "/racer";
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) home = HomeFromPasswordDatabase();
    if (home.empty()) return {};
    return home + "/.local/share/racer";
}

}  // namespace racer
