#pragma once
// The game's log: single information-level lines, to standard error, to an optional
// log file, and to any capture a test installs.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

class Logger {
public:
    Logger() = default;
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// Writes one line (a trailing newline is added; embedded newlines are kept as "\n" text
    /// so one call is always one line). Safe from any thread.
    void Info(std::string_view line);

    /// Also appends every line to this file from now on; returns false (and logs) if it
    /// cannot be opened.
    bool OpenFile(const std::string& path);
    /// Turns the standard-error copy on or off (on by default).
    void SetEchoToStderr(bool echo) { echoToStderr = echo; }

    /// Starts keeping every line in memory (for tests); Lines() returns a copy.
    void BeginCapture();
    std::vector<std::string> Lines() const;
    /// True if any captured line contains the text.
    bool Contains(std::string_view text) const;
    void ClearCapture();

    /// Called with every line on the thread that logged it; used by scripted runs.
    void SetListener(std::function<void(std::string_view)> listener);

private:
    mutable std::mutex mutex;
    std::FILE* file = nullptr;
    bool echoToStderr = true;
    bool capturing = false;
    std::vector<std::string> captured;
    std::function<void(std::string_view)> listener;
};

}  // namespace racer
