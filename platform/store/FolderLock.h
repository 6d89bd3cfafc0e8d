#pragma once
// One game process per saved-state folder: a lock (flock) on "racer.lock" in the folder, held
// for as long as the object lives. Two games writing one folder would each add their race
// bonus to the credits they read at start, and the second write would undo the first.
#include <string>

namespace racer {

class FolderLock {
public:
    enum class Outcome {
        Held,       ///< this process holds the lock
        Busy,       ///< another process holds it
        Unlockable, ///< no lock file can be made or opened (a read-only folder): not held
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Tries to take the lock of `dir` without waiting. `reason` says why when not Held.
    Outcome Take(const std::string& dir, std::string& reason);
    bool IsHeld() const { return fd >= 0; }

private:
    int fd = -1;
};

}  // namespace racer
