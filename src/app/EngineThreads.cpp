// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EngineThreads.h"

#include <climits>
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
    if (!openMPLoaded())
        return;
    // The kernel names a process after the file it executes, not after argv[0]: started as
    // /proc/self/exe, the instance would be "exe" to ps, pgrep, killall and the bus.
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) {
        program[length] = '\0';
        ::execv(program, argv);
    }
    // A program file replaced since (" (deleted)"): the running one, under the link's name.
    ::execv("/proc/self/exe", argv);
    // Still here: the engine keeps its own threads.
}

} // namespace karvo
