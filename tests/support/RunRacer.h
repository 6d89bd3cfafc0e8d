#pragma once
// Runs the racer binary as a child process and captures what it prints, for acceptance tests.
#include <string>
#include <vector>

namespace racer::test {

struct RunResult {
    int exitCode = -1;
    std::string out;  ///< standard output
    std::string err;  ///< standard error (the log)
};

/// Runs the built racer with these arguments (no shell involved); waits for it to end.
RunResult RunRacer(const std::vector<std::string>& args);
/// A fresh empty folder under the system's temporary folder, removed by the caller if wanted.
std::string MakeTempDir();
/// The value of "key: value" on its own line of `text`, or "" if absent.
std::string SummaryValue(const std::string& text, const std::string& key);

}  // namespace racer::test
