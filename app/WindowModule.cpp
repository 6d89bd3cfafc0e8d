// The window module's entry point: the program opens racer-window.so for a window run only.
#include "app/ProgramModules.h"

extern "C" __attribute__((visibility("default"))) int RacerRunWindowed(const racer::Options& options,
                                                                      racer::BuildOrder& order, racer::Logger& log,
                                                                      racer::Store& store, int firstScene,
                                                                      const racer::GameSettings& settings) {
    return racer::RunWindowed(options, order, log, store, firstScene, settings);
}
