#pragma once
// Opening a web address with the system's handler (the browser). The address comes from
// outside (the remote document), so Open() lets only plain http(s) addresses through and logs
// one line for anything else; what happens to an accepted address is the subclass's:
//   SystemBrowserOpener  the window: xdg-open started without a shell, not waited for;
//   LoggingOpener        headless, scripted and recording runs: the address is logged, nothing
//                        is started;
//   RecordingOpener      tests: the addresses are kept for the test to read.
// Components reach the run's opener through their engine: Engine().Browser() (null: none lent,
// as in most engine tests; treat it as "nothing to open with").
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace racer {

class Logger;

/// True for an address an opener may pass on: the scheme http or https (any case), "://", a
/// host, at most 2048 characters, and no spaces, control or non-ASCII bytes (so it is one
/// argument to the handler and cannot read as an option or a second address).
bool IsOpenableWebAddress(std::string_view address);

class WebOpener {
public:
    explicit WebOpener(Logger& log) : log(log) {}
    virtual ~WebOpener() = default;
    WebOpener(const WebOpener&) = delete;
    WebOpener& operator=(const WebOpener&) = delete;

    /// Opens the address if IsOpenableWebAddress, returning whether it was passed on; otherwise
    /// logs "net: not opening a web address that is not http(s): ..." and returns false.
    bool Open(const std::string& address);

protected:
    /// Called with an address that passed the check; returns false (having logged) if it
    /// could not be handed on.
    virtual bool Launch(const std::string& address) = 0;
    /// Called with an address Open() turned down, after the log line.
    virtual void NoteRefused(const std::string& /*address*/) {}
    Logger& log;
};

/// Starts `xdg-open ADDRESS` through posix_spawnp with an argument vector (no shell, no
/// quoting), not waited for: finished children are reaped without blocking at the next Open()
/// and when the opener goes, so none is left a zombie for long.
class SystemBrowserOpener final : public WebOpener {
public:
    explicit SystemBrowserOpener(Logger& log, std::string program = "xdg-open")
        : WebOpener(log), program(std::move(program)) {}
    ~SystemBrowserOpener() override;

protected:
    bool Launch(const std::string& address) override;

private:
    void ReapFinished();
    std::string program;         // looked up in PATH
    std::vector<pid_t> children;  // started, not yet reaped
};

/// Headless runs: logs "net: headless run, not opening https://..." instead of opening.
class LoggingOpener final : public WebOpener {
public:
    using WebOpener::WebOpener;

protected:
    bool Launch(const std::string& address) override;
};

/// Tests: keeps what it was asked to open, and what it refused.
class RecordingOpener final : public WebOpener {
public:
    using WebOpener::WebOpener;
    std::vector<std::string> opened;   ///< addresses passed on, in order
    std::vector<std::string> refused;  ///< addresses Open() turned down, in order

protected:
    bool Launch(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    void NoteRefused(const std::string& address) override { refused.push_back(address); }
};

}  // namespace racer
