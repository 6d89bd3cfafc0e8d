// Launch to leaving the start-up scene, as a player's launch runs it: the racer program,
// headless, against a local services server that answers at once, on the picture-failure way
// (document served, banner 404). Wall time from starting the process to its
// "Carga Loading Scene..." line (target: under 300 ms).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "services/ServicesServer.h"

namespace {

std::string TempDir() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/racer-bench-XXXXXX";
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Seconds from spawning racer to the line on its standard error; negative if it never came.
double SecondsToLine(const std::vector<std::string>& args, const std::string& line) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1.0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::close(pipeFds[0]);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string bin = RACER_BINARY;
        argv.push_back(bin.data());
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string seen;
    double seconds = -1.0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(line) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    ::kill(pid, SIGTERM);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

void BM_LaunchToLoadingScene_PictureFails(benchmark::State& state) {
    const std::string dir = TempDir();
    racer::services::ServicesOptions options;
    options.filesDir = RACER_SOURCE_DIR "/services/site";
    options.certDir = dir + "/cert";
    std::string error;
    options.modes["/banner.png"] = *racer::services::EndpointMode::Parse("status:404", error);
    racer::services::ServicesServer server(options);
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string stateDir = dir + "/state" + std::to_string(state.iterations());
        std::filesystem::create_directories(stateDir);
        const double seconds = SecondsToLine(
            {"--headless", "--state-dir", stateDir, "--max-seconds", "60", "--setting",
             "remoteConfigUrl=" + server.Origin() + "/config.json", "--setting", "caBundle=" + server.CertificatePath()},
            "Carga Loading Scene...");
        if (seconds < 0.0) {
            state.SkipWithError("no \"Carga Loading Scene...\" line");
            break;
        }
        state.SetIterationTime(seconds);
    }
    server.Stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LaunchToLoadingScene_PictureFails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
