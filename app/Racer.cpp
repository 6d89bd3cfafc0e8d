#include "app/Racer.h"

#include <cstdio>

namespace racer {

int RunRacer(int, char**) {
    std::puts("racer: not built yet");
    return 0;
}

}  // namespace racer
