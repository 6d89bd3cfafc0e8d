/*
 * Makes saving fail on purpose with real kernel mounts and a real change of user. SmallDisk::Mount
 * and BindReadOnly first call PrivateMounts, which gives this process its own mount namespace, and
 * pass on its reason when that is refused. A SmallDisk owns its tmpfs and folder until it is
 * destroyed. RunAsOtherUser needs no mount: it forks, drops root in the child and carries the
 * body's message back through a pipe.
 */
#include "tests/support/FaultDisk.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/RunRacer.h"

namespace racer::test {

namespace {

// Moves this process into a mount namespace of its own, once; "" on success.
std::string PrivateMounts() {
    // The static initialiser runs once, so a failure is remembered and repeated to later callers.
    static std::string whyNot = [] {
        if (geteuid() != 0) return std::string("needs root to mount (running as uid ") + std::to_string(geteuid()) + ")";
        if (unshare(CLONE_NEWNS) != 0) return std::string("cannot make a private mount namespace: ") + std::strerror(errno);
        // A new namespace can still share mount events with its parent, so / and all below it are
        // made private; otherwise test mounts could spread to the machine.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make mounts private: ") + std::strerror(errno);
        return std::string();
    }();
    return whyNot;
}

std::string FillerPath(const std::string& disk) { return disk + "/.filler"; }

}  // namespace

std::unique_ptr<SmallDisk> SmallDisk::Mount(std::size_t bytes, std::string& whyNot) {
    whyNot = PrivateMounts();
    if (!whyNot.empty()) return nullptr;
    const std::string dir = MakeTempDir();
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (dir.empty() || mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        whyNot = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        if (!dir.empty()) rmdir(dir.c_str());
        return nullptr;
    }
    return std::unique_ptr<SmallDisk>(new SmallDisk(dir));
}

SmallDisk::~SmallDisk() {
    // Detaching works even while files on the disk are open. It comes first because rmdir cannot
    // remove a mount point.
    umount2(path.c_str(), MNT_DETACH);
    rmdir(path.c_str());
}

bool SmallDisk::Fill(std::size_t leaveFree) {
    const int fd = open(FillerPath(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> chunk(4096, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    // Single bytes then take any space too small for a whole chunk.
    while (write(fd, chunk.data(), 1) > 0) {
    }
    bool ok = errno == ENOSPC;
    if (ok && leaveFree > 0) {
        // Cutting the filler back frees the space: 1048576 bytes with leaveFree 8192 becomes
        // 1040384.
        const off_t size = lseek(fd, 0, SEEK_END);
        ok = ftruncate(fd, size > static_cast<off_t>(leaveFree) ? size - static_cast<off_t>(leaveFree) : 0) == 0;
    }
    close(fd);
    struct statvfs info {};
    // Free space is counted in blocks, so up to 4096 bytes more than asked is accepted.
    if (ok && statvfs(path.c_str(), &info) == 0) ok = info.f_bavail * info.f_frsize <= leaveFree + 4096;
    return ok;
}

void SmallDisk::Unfill() { unlink(FillerPath(path).c_str()); }

bool SmallDisk::SetReadOnly(bool readOnly) {
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return mount("tmpfs", path.c_str(), "tmpfs", flags, nullptr) == 0;
}

bool BindReadOnly(const std::string& path, std::string& whyNot) {
    whyNot = PrivateMounts();
    if (!whyNot.empty()) return false;
    // The kernel ignores the read-only flag while making a bind mount, so a second, remounting
    // call sets it. Unlike permission bits, it stops root too.
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        whyNot = std::string("cannot bind-mount read-only: ") + std::strerror(errno);
        umount2(path.c_str(), MNT_DETACH);
        return false;
    }
    return true;
}

void UnbindReadOnly(const std::string& path) { umount2(path.c_str(), MNT_DETACH); }

std::string RunAsOtherUser(const std::function<std::string()>& body, std::string& whyNot) {
    whyNot.clear();
    if (geteuid() != 0) {
        whyNot = "needs root to run a child as another user";
        return "";
    }
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // The user goes last: once root is given up, the process may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kOtherGid) != 0 || setuid(kOtherUid) != 0) result = "cannot change user";
        else result = body();
        if (!result.empty() && write(fds[1], result.data(), result.size()) < 0) _exit(2);
        _exit(result.empty() ? 0 : 1);
    }
    // The read loop sees the end of the pipe only when every write end is closed, this one
    // included.
    close(fds[1]);
    std::string message;
    char buffer[512];
    // Drained before waiting: a child whose message is larger than the pipe holds would block in
    // write and never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0 && message.empty()) return "the child failed";
    return message;
}

}  // namespace racer::test
