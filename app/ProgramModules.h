#pragma once
// The program's loadable parts. A headless run needs neither a window nor the network, so the
// libraries behind them (SDL with X11, Wayland and PulseAudio; GL; libcurl with TLS and its
// name services) stay out of the executable and its start-up: they are linked into two modules
// the program opens only when it needs them.
//
//   racer-window.so  the window front end (drawing, window input, sound device); a window run
//   racer-net.so     the HTTP transport; the first request of the run
//
// The modules use the game and the engine from the executable, which exports them. The program
// finds its modules from its own location, as it finds its data (app/DataFolder.h): the
// installed modules folder (…/bin/racer → …/lib/racer), then the program's own folder (the
// build tree). A module is opened once and kept for the rest of the process.
#include <filesystem>
#include <string>
#include <vector>

#include "app/RunLoop.h"
#include "platform/net/HttpTransport.h"

namespace racer {

/// The folders a program at `programPath` looks for its modules in, in order.
std::vector<std::filesystem::path> ModuleFolderCandidates(const std::filesystem::path& programPath);

/// Opens the module `fileName` from the first candidate folder of `programPath` that has it and
/// returns its entry point `symbol`; null with `error` set to one line naming the module and
/// why (not found, unreadable, unresolved symbols, no such entry point).
void* LoadModuleEntry(const std::filesystem::path& programPath, const std::string& fileName, const char* symbol,
                      std::string& error);

/// A window run of the game (RunWindowed); the window module's entry point.
using WindowedRunner = int (*)(const Options& options, BuildOrder& order, Logger& log, Store& store, int firstScene,
                               const GameSettings& settings);

/// The window front end from racer-window.so; null with `error` set when it cannot be loaded.
WindowedRunner LoadWindowFrontEnd(std::string& error);

/// The HTTP transport from racer-net.so, for HttpClient: loads the module at the first call
/// and makes a transport; null with `error` set when the module cannot be loaded.
std::unique_ptr<HttpTransport> MakeModuleHttpTransport(const HttpSettings& settings, Logger& log,
                                                       std::string& error);

}  // namespace racer

// The modules' entry points (C names, found with dlsym).
extern "C" {
int RacerRunWindowed(const racer::Options& options, racer::BuildOrder& order, racer::Logger& log,
                     racer::Store& store, int firstScene, const racer::GameSettings& settings);
racer::HttpTransport* RacerMakeHttpTransport(const racer::HttpSettings& settings, racer::Logger& log);
}
