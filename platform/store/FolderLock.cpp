/*
 * Ties an exclusive flock to a single descriptor, where -1 means nothing is held. Take fills it
 * in, moves hand it on, and the destructor closes it.
 */
#include "platform/store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace racer {

FolderLock::~FolderLock() {
    if (fd >= 0) ::close(fd);  // closing the only descriptor releases the lock
}

// The source is left at -1, so its destructor closes nothing and the lock keeps one owner.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) ::close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

FolderLock::Outcome FolderLock::Take(const std::string& dir, std::string& reason) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    path += "racer.lock";
    // Close-on-exec: a browser or other program the game starts must not hold it on.
    int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // flock needs no write access
    if (f < 0) {
        reason = path + ": " + std::strerror(errno);
        return Outcome::Unlockable;
    }
    int result;
    // A signal can interrupt flock with EINTR, which says nothing about the lock, so ask again.
    do result = ::flock(f, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(f);
        if (error == EWOULDBLOCK) {
            reason = "another racer is running with the saved state in " + dir;
            return Outcome::Busy;
        }
        reason = path + ": " + std::strerror(error);
        return Outcome::Unlockable;
    }
    // An earlier lock is dropped only once the new one is won, so a failed Take leaves it held.
    if (fd >= 0) ::close(fd);
    fd = f;
    return Outcome::Held;
}

}  // namespace racer
