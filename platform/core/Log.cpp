#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace racer {

namespace {

// Only the player reads the log, as with the saved state.
std::FILE* OpenPrivateAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!f && fd >= 0) ::close(fd);
    return f;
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

// Room for the held terminal lines of a frame; a busier frame writes as it fills up.
constexpr std::size_t kHeldEchoRoom = 64 * 1024;

Logger::~Logger() {
    WriteHeldEcho();
    if (file) std::fclose(file);
}

void Logger::HoldEcho(bool hold) {
    std::lock_guard lock(mutex);
    if (hold && heldEcho.capacity() < kHeldEchoRoom) heldEcho.reserve(kHeldEchoRoom);
    if (!hold) WriteHeldEcho();
    echoHeld = hold;
}

void Logger::FlushEcho() {
    std::lock_guard lock(mutex);
    WriteHeldEcho();
}

void Logger::WriteHeldEcho() {
    if (heldEcho.empty()) return;
    std::fwrite(heldEcho.data(), 1, heldEcho.size(), stderr);
    heldEcho.clear();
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
        if (echoToStderr) {
            if (echoHeld && line.size() < heldEcho.capacity()) {
                if (heldEcho.size() + line.size() + 1 > heldEcho.capacity()) WriteHeldEcho();
                heldEcho.insert(heldEcho.end(), line.begin(), line.end());
                heldEcho.push_back('\n');
            } else {
                // Whole lines in one write, so lines of two processes on one terminal do not
                // interleave; a line too long to hold follows the held ones.
                WriteHeldEcho();
                std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
            }
        }
        if (file) WriteToFile(line);
        if (capturing) captured.emplace_back(line);
        notify = listener;
    }
    if (notify && *notify) (*notify)(line);
}

void Logger::WriteToFile(std::string_view line) {
    const long size = static_cast<long>(line.size()) + 1;
    // A line alone larger than the limit still goes into a file of its own.
    if (fileBytes > 0 && fileBytes + size > fileLimit && !StartNewFile()) return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
    fileBytes += size;
}

bool Logger::StartNewFile() {
    std::fclose(file);
    file = nullptr;
    // Replaces the previous old file: the log never holds more than two files.
    const bool moved = std::rename(filePath.c_str(), oldFilePath.c_str()) == 0;
    file = OpenPrivateAppend(filePath);
    if (!file) {
        if (echoToStderr) {
            WriteHeldEcho();
            std::fprintf(stderr, "log: cannot start a new log file %s\n", filePath.c_str());
        }
        return false;
    }
    // Not moved (the folder went read-only): keep appending rather than lose lines.
    struct stat info {};
    fileBytes = !moved && ::fstat(::fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    if (!moved) fileLimit = fileBytes + kDefaultFileLimit;
    return true;
}

bool Logger::OpenFile(const std::string& path, long limitBytes) {
    std::FILE* f = OpenPrivateAppend(path);
    if (!f) {
        // Said on the terminal even when the log is kept off it: it is where the lines go.
        if (!echoToStderr) std::fprintf(stderr, "log: cannot open log file %s\n", path.c_str());
        Info("log: cannot open log file " + path);
        return false;
    }
    struct stat info {};
    const long existing = ::fstat(::fileno(f), &info) == 0 ? static_cast<long>(info.st_size) : 0;
    std::lock_guard lock(mutex);
    if (file) std::fclose(file);
    file = f;
    filePath = path;
    oldFilePath = path + ".1";
    fileLimit = limitBytes > 0 ? limitBytes : kDefaultFileLimit;
    fileBytes = existing;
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
