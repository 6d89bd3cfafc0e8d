// The network module's entry point: the program opens racer-net.so at its first request only.
#include "app/ProgramModules.h"

extern "C" __attribute__((visibility("default"))) racer::HttpTransport* RacerMakeHttpTransport(
    const racer::HttpSettings& settings, racer::Logger& log) {
    std::string unused;
    return racer::MakeCurlTransport(settings, log, unused).release();
}
