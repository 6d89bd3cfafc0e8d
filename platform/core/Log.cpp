#include "platform/core/Log.h"

#include <fcntl.h>
#include <unistd.h>

namespace racer {

Logger::~Logger() {
    if (file) std::fclose(file);
}

void Logger::Info(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else line += c;
    }
    std::function<void(std::string_view)> notify;
    {
        std::lock_guard lock(mutex);
        if (echoToStderr) std::fprintf(stderr, "%s\n", line.c_str());
        if (file) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fflush(file);
        }
        if (capturing) captured.push_back(line);
        notify = listener;
    }
    if (notify) notify(line);
}

bool Logger::OpenFile(const std::string& path) {
    // Only the player reads the log, as with the saved state.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        Info("log: cannot open log file " + path);
        return false;
    }
    std::lock_guard lock(mutex);
    if (file) std::fclose(file);
    file = f;
    return true;
}

void Logger::BeginCapture() {
    std::lock_guard lock(mutex);
    capturing = true;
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
    std::lock_guard lock(mutex);
    listener = std::move(l);
}

}  // namespace racer
