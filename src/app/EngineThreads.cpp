#include "app/EngineThreads.h"

#include <cstdlib>
#include <unistd.h>

namespace karvo {

void restartWithOneEngineThread(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // Still here: go on with the engine's own threads.
}

} // namespace karvo
