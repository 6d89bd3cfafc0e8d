/*
 * Runs the racer binary in a forked child and hands back its exit code and output. RunRacer sends
 * both streams to files in a folder from MakeTempDir, waits, reads them back and deletes them.
 * Files rather than pipes let the child print at length without the parent reading meanwhile.
 * SummaryValue picks single values out of such text.
 */
#include "tests/support/RunRacer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace racer::test {

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/racer-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char* made = ::mkdtemp(buf.data());
    return made ? std::string(made) : std::string();
}

RunResult RunRacer(const std::vector<std::string>& args) {
    const std::string dir = MakeTempDir();
    const std::string outPath = dir + "/out.txt", errPath = dir + "/err.txt";
    RunResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(in, 0);
        // These pointers lead into bin and copy, so both must live until execv.
        std::vector<char*> argv;
        std::string bin = RACER_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by signal 11 gives 139, as in a shell; 127 is what the child exits with if
    // execv fails.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    ::rmdir(dir.c_str());
    return r;
}

std::string SummaryValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    // The prefix must start the line, and the first match wins: key "laps" finds 3 in "laps: 3"
    // but nothing in "best laps: 3".
    const std::string prefix = key + ": ";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

}  // namespace racer::test
