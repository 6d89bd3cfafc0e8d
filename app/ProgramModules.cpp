#include "app/ProgramModules.h"

#include <dlfcn.h>

#include <system_error>

#include "app/DataFolder.h"

// The path from the program's folder to the installed modules folder; the build sets it from
// the install layout (GNUInstallDirs), the same under every prefix.
#ifndef RACER_MODULES_FROM_PROGRAM
#define RACER_MODULES_FROM_PROGRAM "../lib/racer"
#endif

namespace racer {

namespace fs = std::filesystem;

std::vector<fs::path> ModuleFolderCandidates(const fs::path& programPath) {
    const fs::path folder = programPath.parent_path();
    return {(folder / RACER_MODULES_FROM_PROGRAM).lexically_normal(), folder};
}

void* LoadModuleEntry(const fs::path& programPath, const std::string& fileName, const char* symbol,
                      std::string& error) {
    if (programPath.empty()) {
        error = fileName + ": the program's own location is unknown";
        return nullptr;
    }
    const std::vector<fs::path> folders = ModuleFolderCandidates(programPath);
    for (const fs::path& folder : folders) {
        const fs::path file = folder / fileName;
        std::error_code ignored;
        if (!fs::is_regular_file(file, ignored)) continue;
        // RTLD_NOW: a module that does not fit this program fails here, not halfway through a
        // frame. Never closed: its code runs until the process ends.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module) {
            const char* why = dlerror();
            error = why ? why : file.string() + ": cannot be loaded";
            return nullptr;
        }
        void* entry = dlsym(module, symbol);
        if (!entry) error = file.string() + " has no " + symbol;
        return entry;
    }
    error = fileName + " not found in " + folders.front().string() + " or " + folders.back().string();
    return nullptr;
}

WindowedRunner LoadWindowFrontEnd(std::string& error) {
    return reinterpret_cast<WindowedRunner>(LoadModuleEntry(ProgramPath(), "racer-window.so", "RacerRunWindowed", error));
}

std::unique_ptr<HttpTransport> MakeModuleHttpTransport(const HttpSettings& settings, Logger& log,
                                                       std::string& error) {
    using Maker = HttpTransport* (*)(const HttpSettings&, Logger&);
    const auto make =
        reinterpret_cast<Maker>(LoadModuleEntry(ProgramPath(), "racer-net.so", "RacerMakeHttpTransport", error));
    return make ? std::unique_ptr<HttpTransport>(make(settings, log)) : nullptr;
}

}  // namespace racer
