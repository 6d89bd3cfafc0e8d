#pragma once
// Places where saving goes wrong, made for fault tests: a tiny disk that can be filled or made
// read-only, read-only bind mounts, and a child process run as another user. Mounts live in a
// mount namespace of this test process (and its children) only, so nothing leaks to the
// machine even if a test dies. Each needs root; callers skip with the reason given otherwise.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace racer::test {

/// A small tmpfs on a fresh temporary folder.
class SmallDisk {
public:
    /// Null, with `whyNot` set, where private mounts are not possible (not root, no rights).
    static std::unique_ptr<SmallDisk> Mount(std::size_t bytes, std::string& whyNot);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& Path() const { return path; }
    /// Writes a filler file until at most `leaveFree` bytes remain free; false if it cannot.
    bool Fill(std::size_t leaveFree = 0);
    /// Removes the filler.
    void Unfill();
    /// Remounts the disk read-only or read-write again.
    bool SetReadOnly(bool readOnly);

private:
    explicit SmallDisk(std::string path) : path(std::move(path)) {}
    std::string path;
};

/// Binds a file or folder onto itself read-only, in this process's own mount namespace; false
/// with `whyNot` set if that is not possible. Undone by UnbindReadOnly (or the process's end).
bool BindReadOnly(const std::string& path, std::string& whyNot);
void UnbindReadOnly(const std::string& path);

/// The user the "another user" cases run as (nobody).
constexpr unsigned kOtherUid = 65534;
constexpr unsigned kOtherGid = 65534;

/// Runs `body` in a forked child as kOtherUid/kOtherGid; returns what it returns (empty for
/// success, else a failure message), or a message if it crashed. Sets `whyNot` and returns ""
/// without running when this process cannot change user (not root).
std::string RunAsOtherUser(const std::function<std::string()>& body, std::string& whyNot);

}  // namespace racer::test
