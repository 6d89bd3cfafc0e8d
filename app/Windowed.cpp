#include <cstdio>
#include <cstdlib>

#include "app/RunObservers.h"
#include "platform/core/Log.h"

namespace racer {

int RunWindowed(const Options&, BuildOrder&, Logger& log, Store&, int) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        log.Info("racer: no display found; run with --headless to play without a window");
        return 1;
    }
    log.Info("racer: the window is not available in this build; run with --headless");
    return 1;
}

}  // namespace racer
