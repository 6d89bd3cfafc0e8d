// racer-services: the game's network peer on this machine (see services/ServicesServer.h).
// Prints "port: N", "certificate: PATH" and "origin: URL" on standard output once it listens,
// then serves until interrupted (Ctrl-C, SIGTERM, SIGHUP).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "services/Banner.h"
#include "services/ServicesServer.h"

#ifndef RACER_SERVICES_SITE_DIR
// Fallback when the build defines no folder; being relative, it depends on the working directory.
#define RACER_SERVICES_SITE_DIR "services/site"
#endif

namespace {

const char* kUsage =
    "usage: racer-services [options]\n"
    "  --files DIR           serve the files of DIR at /NAME (default: the shipped services/site)\n"
    "  --cert-dir DIR        make (first start) or reuse DIR/cert.pem and DIR/key.pem\n"
    "                        (default: $XDG_STATE_HOME/racer-services, else ~/.local/state/racer-services)\n"
    "  --cert FILE --key FILE  use this certificate and key instead\n"
    "  --host ADDRESS        address to listen on (default 127.0.0.1; keep it a loopback address)\n"
    "  --port N              port (default 0: any free port, printed at start)\n"
    "  --mode PATH=MODE      how PATH answers: ok, status:CODE, stall:SECONDS, garbage,\n"
    "                        redirect:URL (repeatable; also POST /control/mode?path=P&mode=M)\n"
    "  --http                plain HTTP instead of HTTPS\n"
    "  --write-banner FILE   write the sample banner as a PNG and exit\n"
    "  --help                this text\n"
    "Documents (.json) have @ORIGIN@ replaced by the server's own https://HOST:PORT.\n";

// An empty variable counts as unset. With HOME=/h and no XDG_STATE_HOME the result is
// /h/.local/state/racer-services; with neither, it is a folder relative to the working directory.
std::string DefaultCertDir() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::string(state) + "/racer-services";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/racer-services";
    return "racer-services-cert";
}

// Returns 2 so that main can refuse and exit in one statement; a server that fails to start exits
// with 1.
int Fail(const std::string& line) {
    std::fprintf(stderr, "racer-services: %s\n", line.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using racer::services::EndpointMode;
    racer::services::ServicesOptions o;
    o.filesDir = RACER_SERVICES_SITE_DIR;
    o.certDir = DefaultCertDir();
    // Options apply from left to right, a later one replacing an earlier; --help and
    // --write-banner act at once, so what follows them is not read.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument, whatever it looks like, and moves i past it; at the end of the
        // list it returns false and leaves `out` unchanged.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--write-banner") {
            std::string error;
            if (!value(v)) return Fail("--write-banner needs a file");
            if (!racer::services::WriteBannerPng(v, error)) return Fail(error);
            return 0;
        } else if (a == "--http") {
            o.plainHttp = true;
        } else if (a == "--files") {
            if (!value(o.filesDir)) return Fail("--files needs a folder");
        } else if (a == "--cert-dir") {
            if (!value(o.certDir) || o.certDir.empty()) return Fail("--cert-dir needs a folder");
        } else if (a == "--cert") {
            if (!value(o.certificate)) return Fail("--cert needs a file");
        } else if (a == "--key") {
            if (!value(o.key)) return Fail("--key needs a file");
        } else if (a == "--host") {
            if (!value(o.host)) return Fail("--host needs an address");
        } else if (a == "--port") {
            char* end = nullptr;
            if (!value(v)) return Fail("--port needs a number");
            const long p = std::strtol(v.c_str(), &end, 10);
            // v.empty() matters: strtol turns an empty string into 0 with *end at the terminator,
            // which would pass as port 0. "80x" stops at the x and is refused.
            if (v.empty() || *end != '\0' || p < 0 || p > 65535) return Fail("--port needs 0..65535, not \"" + v + "\"");
            o.port = static_cast<int>(p);
        } else if (a == "--mode") {
            if (!value(v)) return Fail("--mode needs PATH=MODE");
            // Only the first = splits, so a redirect URL may hold more: "/a=redirect:/b?c=d" gives
            // path /a and location /b?c=d.
            const auto eq = v.find('=');
            std::string error;
            const auto mode = eq == std::string::npos ? std::nullopt : EndpointMode::Parse(v.substr(eq + 1), error);
            // Testing eq first also makes v[0] valid, since v then holds at least the =.
            if (eq == std::string::npos || v[0] != '/' || !mode)
                return Fail("--mode needs /PATH=MODE" + (error.empty() ? std::string() : ": " + error));
            // A path given twice keeps its last mode.
            o.modes[v.substr(0, eq)] = *mode;
        } else {
            return Fail("unknown option \"" + a + "\" (see --help)");
        }
    }
    std::error_code ec;
    // Checked here because the server itself would start and answer 404 for each file.
    if (!std::filesystem::is_directory(o.filesDir, ec)) return Fail("no folder " + o.filesDir + " to serve");

    // Blocked before the server's threads start, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the process;
    // ignored, the write just fails.
    signal(SIGPIPE, SIG_IGN);

    racer::services::ServicesServer server(o);
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "racer-services: %s\n", error.c_str());
        return 1;
    }
    std::printf("port: %d\n", server.Port());
    // Empty with plain HTTP; the play line below then drops its caBundle part too.
    if (!server.CertificatePath().empty()) std::printf("certificate: %s\n", server.CertificatePath().c_str());
    std::printf("origin: %s\n", server.Origin().c_str());
    std::printf("play: racer --setting remoteConfigUrl=%s/config.json%s%s\n", server.Origin().c_str(),
                server.CertificatePath().empty() ? "" : " --setting caBundle=", server.CertificatePath().c_str());
    // Output to a pipe is fully buffered, so without this a parent program would not see the port
    // while main sleeps in sigwait.
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    // The signals stay blocked, so a second one cannot cut short the join inside Stop.
    server.Stop();
    return 0;
}
