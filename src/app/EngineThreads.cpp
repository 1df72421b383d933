#include "app/EngineThreads.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace karvo {
namespace {

bool openMPLoaded() {
    // Only looks: a runtime not loaded yet stays so.
    void* runtime = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!runtime)
        return false;
    ::dlclose(runtime);
    return true;
}

} // namespace

void restartWithOneEngineThread(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    if (openMPLoaded())
        ::execv("/proc/self/exe", argv);
    // Still here: the runtime reads the limit when it loads, or (the restart failed) the
    // engine keeps its own threads.
}

} // namespace karvo
