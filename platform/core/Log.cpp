#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace racer {

// What a hold keeps: whole lines, each with its newline. The fatal-signal handler reads it
// without the logger's mutex (a handler must not lock), so the byte count is published only
// after a line has been copied in whole, and the destinations are mirrored in atomics.
struct HeldLogLines {
    // Room for a frame's lines; a busier frame writes as it fills up.
    static constexpr std::size_t kRoom = 64 * 1024;
    char data[kRoom];
    std::atomic<std::size_t> size{0};
    std::atomic<int> fileFd{-1};  // -1: no log file
    std::atomic<int> echoFd{-1};  // -1: no terminal copy
};

namespace {

// Only the player reads the log, as with the saved state.
int OpenPrivateAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// Writes all `n` bytes, going on after a partial write or an interrupted call. Safe in a signal
// handler.
void WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a full disk or a closed terminal: nothing better to do with it
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// One line and its newline in one write, so it cannot be split by another process's line.
void WriteLineTo(int fd, std::string_view line) {
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&newline, 1}};
    const ssize_t w = ::writev(fd, parts, 2);
    if (w < 0 && errno != EINTR) return;
    const std::size_t done = w < 0 ? 0 : static_cast<std::size_t>(w);
    if (done >= line.size() + 1) return;
    if (done < line.size()) WriteAll(fd, line.data() + done, line.size() - done);
    WriteAll(fd, &newline, 1);
}

// Writes what a hold keeps, file first (the copy that outlives the process). Safe in a signal
// handler.
void WriteOut(HeldLogLines& held) {
    const std::size_t n = held.size.load(std::memory_order_acquire);
    if (n == 0) return;
    if (const int fd = held.fileFd.load(std::memory_order_acquire); fd >= 0) WriteAll(fd, held.data, n);
    if (const int fd = held.echoFd.load(std::memory_order_acquire); fd >= 0) WriteAll(fd, held.data, n);
    held.size.store(0, std::memory_order_release);
}

// The holds a fatal signal must write out. A signal handler has no other way to find them;
// each logger puts its hold here while it holds and takes it out when it stops.
constexpr int kHoldSlots = 8;
std::atomic<HeldLogLines*> holdsToSave[kHoldSlots];

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT};
constexpr int kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction previousActions[kFatalSignalCount];

// A process that ends through exit() without unwinding to the logger's owner (a library's
// exit call, a handler's) still writes what is held.
void SaveHeldLinesAtExit() {
    for (auto& slot : holdsToSave)
        if (HeldLogLines* held = slot.load(std::memory_order_acquire)) WriteOut(*held);
}

void SaveHeldLinesOnSignal(int signal) {
    const int savedErrno = errno;
    SaveHeldLinesAtExit();  // async-signal-safe: atomics and write(2) only
    // The signal then does what it would have done without us (a core dump, a sanitizer's
    // report, a test harness's handler): it is blocked while we run, so it arrives on return.
    for (int i = 0; i < kFatalSignalCount; ++i)
        if (kFatalSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
    errno = savedErrno;
    ::raise(signal);
}

void InstallSignalHandlersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(SaveHeldLinesAtExit);
        for (int i = 0; i < kFatalSignalCount; ++i) {
            struct sigaction action {};
            action.sa_handler = SaveHeldLinesOnSignal;
            sigfillset(&action.sa_mask);  // one handler at a time writes the holds
            // The alternate stack where one was set up: a stack overflow leaves no room on its own.
            action.sa_flags = SA_ONSTACK;
            if (::sigaction(kFatalSignals[i], nullptr, &previousActions[i]) != 0) continue;
            // An ignored signal (a SIGINT under nohup) stays ignored.
            if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN) continue;
            ::sigaction(kFatalSignals[i], &action, nullptr);
        }
    });
}

bool AddHoldToSave(HeldLogLines* held) {
    for (auto& slot : holdsToSave) {
        HeldLogLines* expected = nullptr;
        if (slot.load() == held || slot.compare_exchange_strong(expected, held)) return true;
    }
    return false;
}

void RemoveHoldToSave(HeldLogLines* held) {
    for (auto& slot : holdsToSave) {
        HeldLogLines* expected = held;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

// Copies `text` into `out` with each newline written as the two characters "\n"; returns the
// length needed, which may exceed `room` (then `out` holds only a prefix).
std::size_t Escape(std::string_view text, char* out, std::size_t room) {
    std::size_t n = 0;
    for (char c : text) {
        if (c == '\n') {
            if (n + 2 <= room) {
                out[n] = '\\';
                out[n + 1] = 'n';
            }
            n += 2;
        } else {
            if (n < room) out[n] = c;
            ++n;
        }
    }
    return n;
}

}  // namespace

Logger::Logger() = default;

Logger::~Logger() {
    std::lock_guard lock(mutex);
    WriteHeld();
    if (held) RemoveHoldToSave(held.get());
    if (fileFd >= 0) ::close(fileFd);
}

void Logger::Hold(bool hold) {
    std::lock_guard lock(mutex);
    if (!hold) {
        WriteHeld();
        if (held) RemoveHoldToSave(held.get());
        holding = false;
        return;
    }
    if (!held) {
        held = std::make_unique<HeldLogLines>();
        InstallSignalHandlersOnce();
    }
    ShareDestinations();
    // With no slot left a crash could not save the lines: then they are not held at all.
    holding = AddHoldToSave(held.get());
}

void Logger::Flush() {
    std::lock_guard lock(mutex);
    WriteHeld();
}

void Logger::WriteHeld() {
    if (held) WriteOut(*held);
}

void Logger::ShareDestinations() {
    if (!held) return;
    held->fileFd.store(fileFd, std::memory_order_release);
    held->echoFd.store(echoToStderr ? STDERR_FILENO : -1, std::memory_order_release);
}

void Logger::SetEchoToStderr(bool echo) {
    std::lock_guard lock(mutex);
    WriteHeld();  // the held lines were meant for the terminal as it was
    echoToStderr = echo;
    ShareDestinations();
}

void Logger::Info(std::string_view text) {
    char room[kLineRoom];
    const std::size_t length = Escape(text, room, sizeof room);
    if (length <= sizeof room) {
        Emit({room, length});
        return;
    }
    // A long line (a file's parse error, a listing): rare and never from a step.
    std::string line(length, '\0');
    Escape(text, line.data(), line.size());
    Emit(line);
}

void Logger::Infof(const char* format, ...) {
    char text[kLineRoom];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0) return;
    const std::size_t length = static_cast<std::size_t>(written) < sizeof text ? static_cast<std::size_t>(written)
                                                                               : sizeof text - 1;
    Info({text, length});
}

void Logger::Emit(std::string_view line) {
    std::shared_ptr<const Listener> notify;
    {
        std::lock_guard lock(mutex);
        WriteLine(line);
        if (capturing) captured.emplace_back(line);
        notify = listener;
    }
    if (notify && *notify) (*notify)(line);
}

void Logger::WriteLine(std::string_view line) {
    const std::size_t size = line.size() + 1;
    // A line alone larger than the limit still goes into a file of its own. The held lines
    // belong to the file that is ending.
    if (fileFd >= 0 && fileBytes > 0 && fileBytes + static_cast<long>(size) > fileLimit) {
        WriteHeld();
        StartNewFile();
    }
    if (fileFd < 0 && !echoToStderr) return;
    if (fileFd >= 0) fileBytes += static_cast<long>(size);

    if (holding && size <= HeldLogLines::kRoom) {
        std::size_t n = held->size.load(std::memory_order_relaxed);
        if (n + size > HeldLogLines::kRoom) {
            WriteHeld();
            n = 0;
        }
        std::memcpy(held->data + n, line.data(), line.size());
        held->data[n + line.size()] = '\n';
        held->size.store(n + size, std::memory_order_release);
        return;
    }
    // Not held, or too long to hold: after the held ones, so lines stay in order.
    WriteHeld();
    if (fileFd >= 0) WriteLineTo(fileFd, line);
    if (echoToStderr) WriteLineTo(STDERR_FILENO, line);
}

bool Logger::StartNewFile() {
    if (held) held->fileFd.store(-1, std::memory_order_release);
    ::close(fileFd);
    fileFd = -1;
    // Replaces the previous old file: the log never holds more than two files.
    const bool moved = std::rename(filePath.c_str(), oldFilePath.c_str()) == 0;
    fileFd = OpenPrivateAppend(filePath);
    if (fileFd < 0) {
        if (echoToStderr) std::fprintf(stderr, "log: cannot start a new log file %s\n", filePath.c_str());
        return false;
    }
    ShareDestinations();
    // Not moved (the folder went read-only): keep appending rather than lose lines.
    struct stat info {};
    fileBytes = !moved && ::fstat(fileFd, &info) == 0 ? static_cast<long>(info.st_size) : 0;
    if (!moved) fileLimit = fileBytes + kDefaultFileLimit;
    return true;
}

bool Logger::OpenFile(const std::string& path, long limitBytes) {
    const int fd = OpenPrivateAppend(path);
    if (fd < 0) {
        // Said on the terminal even when the log is kept off it: it is where the lines go.
        if (!echoToStderr) std::fprintf(stderr, "log: cannot open log file %s\n", path.c_str());
        Info("log: cannot open log file " + path);
        return false;
    }
    struct stat info {};
    const long existing = ::fstat(fd, &info) == 0 ? static_cast<long>(info.st_size) : 0;
    std::lock_guard lock(mutex);
    WriteHeld();  // into the file they were meant for
    if (held) held->fileFd.store(-1, std::memory_order_release);
    if (fileFd >= 0) ::close(fileFd);
    fileFd = fd;
    filePath = path;
    oldFilePath = path + ".1";
    fileLimit = limitBytes > 0 ? limitBytes : kDefaultFileLimit;
    fileBytes = existing;
    ShareDestinations();
    return true;
}

void Logger::BeginCapture() {
    std::lock_guard lock(mutex);
    capturing = true;
}

void Logger::EndCapture() {
    std::lock_guard lock(mutex);
    capturing = false;
}

std::vector<std::string> Logger::Lines() const {
    std::lock_guard lock(mutex);
    return captured;
}

bool Logger::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& l : captured)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void Logger::ClearCapture() {
    std::lock_guard lock(mutex);
    captured.clear();
}

void Logger::SetListener(std::function<void(std::string_view)> l) {
    auto shared = l ? std::make_shared<const Listener>(std::move(l)) : nullptr;
    std::lock_guard lock(mutex);
    listener = std::move(shared);
}

}  // namespace racer
