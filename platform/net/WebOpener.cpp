/*
 * Checks web addresses and passes the accepted ones on. Open() is the gate in front of each
 * subclass's Launch(), which therefore does not check again. The browser opener remembers the
 * processes it starts in children, and ReapFinished() collects them later without blocking.
 */
#include "platform/net/WebOpener.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/net/NetText.h"

extern char** environ;

namespace racer {

bool IsOpenableWebAddress(std::string_view address) {
    constexpr std::size_t kLongest = 2048;
    if (address.empty() || address.size() > kLongest) return false;
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7f) return false;  // spaces, control and non-ASCII bytes
    }
    const std::string scheme = net::SchemeOf(address);
    if (scheme != "http" && scheme != "https") return false;
    const std::string_view rest = address.substr(scheme.size());
    if (rest.substr(0, 3) != "://") return false;
    const std::string_view authority = rest.substr(3, rest.substr(3).find_first_of("/?#"));
    const auto at = authority.rfind('@');
    const std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !hostPort.empty() && hostPort[0] != ':';
}

bool WebOpener::Open(const std::string& address) {
    if (!IsOpenableWebAddress(address)) {
        // This address failed the check and may hold control bytes, hence PrintableText; Launch()
        // logs accepted ones as they are.
        log.Info("net: not opening a web address that is not http(s): \"" + net::PrintableText(address) + "\"");
        NoteRefused(address);
        return false;
    }
    return Launch(address);
}

SystemBrowserOpener::~SystemBrowserOpener() { ReapFinished(); }

void SystemBrowserOpener::ReapFinished() {
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        const pid_t r = waitpid(*it, &status, WNOHANG);
        // waitpid gives 0 for a child still running, which stays listed; ECHILD means there is
        // nothing left to wait for, so the pid is dropped.
        if (r == *it || (r < 0 && errno == ECHILD)) it = children.erase(it);
        else ++it;
    }
}

bool SystemBrowserOpener::Launch(const std::string& address) {
    ReapFinished();
    // An argument vector, no shell: the address is one argument whatever it contains.
    std::string arg0 = program;
    // argv needs writable char pointers, so these copies must live until the spawn call returns.
    std::string arg1 = address;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child reads end of file on standard input instead of sharing the game's.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Without this the child would inherit the calling thread's blocked signals.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        log.Info("net: cannot start " + program + " to open " + address + ": " + std::strerror(rc));
        return false;
    }
    children.push_back(pid);
    log.Info("net: opening " + address + " with " + program);
    return true;
}

bool LoggingOpener::Launch(const std::string& address) {
    log.Info("net: headless run, not opening " + address);
    return true;
}

}  // namespace racer
