#pragma once
// The game's log: single information-level lines, to standard error, to an optional
// log file, and to any capture a test installs.
//
// A line that fits kLineRoom bytes is written without touching the heap (a stack buffer, the
// file's own stdio buffer), so per-step code may log; build such lines with Infof rather than
// by adding strings together. Only a test's capture copies lines onto the heap.
//
// The log file is kept bounded: once it would pass its size limit it is renamed to "<file>.1"
// (replacing the previous one) and a fresh file is started, so at most two files of about the
// limit exist at any time.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

class Logger {
public:
    /// Longest line (after escaping) that goes out without a heap allocation; Infof cuts its
    /// text to this length.
    static constexpr std::size_t kLineRoom = 512;
    /// The log file's size limit unless OpenFile is told otherwise.
    static constexpr long kDefaultFileLimit = 1024 * 1024;

    Logger() = default;
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// Writes one line (a trailing newline is added; embedded newlines are kept as "\n" text
    /// so one call is always one line). Safe from any thread.
    void Info(std::string_view line);
    /// printf-style Info into a fixed buffer: allocates nothing (a longer text is cut).
    void Infof(const char* format, ...) __attribute__((format(printf, 2, 3)));

    /// Also appends every line to this file from now on, starting a new file (the old one
    /// kept as "<path>.1") whenever it would grow past `limitBytes`; returns false (and logs)
    /// if it cannot be opened.
    bool OpenFile(const std::string& path, long limitBytes = kDefaultFileLimit);
    /// Turns the standard-error copy on or off (on by default).
    void SetEchoToStderr(bool echo) { echoToStderr = echo; }
    /// While held, the standard-error copy of each line waits in memory until FlushEcho (the
    /// run loop flushes once a frame), so a frame's lines reach the terminal in one write
    /// instead of one each: an opponent that logs every step would otherwise spend a sixth of a
    /// fast headless race in terminal writes. The file and any listener still get each line at
    /// once, so a crash loses nothing of the log itself. Releasing the hold flushes.
    void HoldEcho(bool hold);
    /// Writes the held standard-error lines, in order, in one go.
    void FlushEcho();

    /// Starts keeping every line in memory (for tests); Lines() returns a copy.
    void BeginCapture();
    /// Stops keeping lines (those kept stay readable): for tests that count allocations.
    void EndCapture();
    std::vector<std::string> Lines() const;
    /// True if any captured line contains the text.
    bool Contains(std::string_view text) const;
    void ClearCapture();

    /// Called with every line on the thread that logged it; used by scripted runs.
    void SetListener(std::function<void(std::string_view)> listener);

private:
    using Listener = std::function<void(std::string_view)>;
    void Emit(std::string_view line);
    void WriteToFile(std::string_view line);  // with the mutex held
    bool StartNewFile();                      // with the mutex held
    void WriteHeldEcho();                     // with the mutex held

    mutable std::mutex mutex;
    std::FILE* file = nullptr;
    std::string filePath;
    std::string oldFilePath;  // made when the file is opened, so a rotation builds no string
    long fileLimit = kDefaultFileLimit;
    long fileBytes = 0;
    bool echoToStderr = true;
    bool echoHeld = false;
    std::vector<char> heldEcho;  // reserved once when the hold starts; never grows past it
    bool capturing = false;
    std::vector<std::string> captured;
    // Shared so that taking a copy to call outside the lock never allocates.
    std::shared_ptr<const Listener> listener;
};

}  // namespace racer
