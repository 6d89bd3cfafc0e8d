#pragma once
// The game's log: single information-level lines, to standard error, to an optional
// log file, and to any capture a test installs.
//
// A line that fits kLineRoom bytes is written without touching the heap (a stack buffer, the
// hold's buffer made once), so per-step code may log; build such lines with Infof rather than
// by adding strings together. Only a test's capture copies lines onto the heap.
//
// Each write to the file is whole lines appended in one write(2), so several processes on one
// file never mix their lines inside a line.
//
// The log file is kept bounded: once it would pass its size limit it is renamed to "<file>.1"
// (replacing the previous one) and a fresh file is started, so at most two files of about the
// limit exist at any time.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace racer {

struct HeldLogLines;  // the hold's buffer, shared with the fatal-signal handler (Log.cpp)

class Logger {
public:
    /// Longest line (after escaping) that goes out without a heap allocation; Infof cuts its
    /// text to this length.
    static constexpr std::size_t kLineRoom = 512;
    /// The log file's size limit unless OpenFile is told otherwise.
    static constexpr long kDefaultFileLimit = 1024 * 1024;

    Logger();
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
    void SetEchoToStderr(bool echo);
    /// While held, each line waits in memory (both its terminal and its file copy) until Flush
    /// (the run loop flushes once a frame), so a frame's lines go out in one write per
    /// destination instead of one each: an opponent that logs every step would otherwise spend
    /// a good share of a fast headless race in writes. Held lines are not lost: a full hold,
    /// the file's size limit, releasing the hold and the logger's end all write them first, and
    /// a fatal signal the process can catch (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM,
    /// SIGINT) writes them before the signal goes on to whatever handled it before. Lines that
    /// arrive in the last moment before a SIGKILL are the only ones that can go missing.
    void Hold(bool hold);
    /// Writes the held lines, in order, in one write to each destination.
    void Flush();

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
    void WriteLine(std::string_view line);  // with the mutex held
    bool StartNewFile();                    // with the mutex held
    void WriteHeld();                       // with the mutex held
    void ShareDestinations();               // with the mutex held: tells the hold where lines go

    mutable std::mutex mutex;
    int fileFd = -1;  // opened for appending; -1 without a log file
    std::string filePath;
    std::string oldFilePath;  // made when the file is opened, so a rotation builds no string
    long fileLimit = kDefaultFileLimit;
    long fileBytes = 0;
    bool echoToStderr = true;
    // Made by the first hold and kept (its buffer never moves, so a signal handler may read
    // it); null until then, and only lines that go somewhere are held.
    std::unique_ptr<HeldLogLines> held;
    bool holding = false;
    bool capturing = false;
    std::vector<std::string> captured;
    // Shared so that taking a copy to call outside the lock never allocates.
    std::shared_ptr<const Listener> listener;
};

}  // namespace racer
