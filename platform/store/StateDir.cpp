/*
 * Picks the folder for saved state from the environment or the user's password entry, and creates
 * a folder path one level at a time. DefaultStateDir only builds a string and touches no folder.
 * MakeStateFolder does the creating and hands the system's reason back as text when it fails.
 */
#include "platform/store/StateDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace racer {

namespace {

constexpr mode_t kFolderMode = 0700;

std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // The XDG base-directory rules say relative values are to be ignored.
    if (!value || value[0] != '/') return {};
    // "/data//" becomes "/data", but a bare "/" stays, because an empty result means unset to the
    // caller.
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFromPasswordDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return of 0 with `found` null, so both are checked. The
    // entry's strings lie in `buffer`, so the path must be copied out before this function
    // returns.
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

bool MakeStateFolder(const std::string& dir, std::string& error) {
    // Creates each prefix that ends before a slash or at the end of the path: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 skips the empty prefix before a leading slash. An empty `dir`
    // skips the loop and fails at the stat below.
    for (std::size_t end = 1; end <= dir.size(); ++end) {
        if (end != dir.size() && dir[end] != '/') continue;
        std::string part = dir.substr(0, end);
        if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            // Saved first, since the stat below may overwrite errno.
            const int failed = errno;
            struct stat existing {};
            // A folder that is there already is fine, whatever mkdir said (a read-only mount).
            if (stat(part.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) continue;
            error = std::strerror(failed);
            return false;
        }
    }
    // mkdir also reports EEXIST for a plain file of that name, so the full path still has to prove
    // a folder.
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "not a folder";
        return false;
    }
    return true;
}

}  // namespace racer
