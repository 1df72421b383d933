// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace karvo {

// Gives memory back once the program has been idle for a while: restart() at every end of
// activity, and `release` runs once, `delayMs` after the last restart. Main thread only.
class IdleRelease final {
public:
    IdleRelease(Scheduler& scheduler, int delayMs, std::function<void()> release);

    void restart();
    // restart() from any thread: queued to the main thread.
    void restartSoon();

private:
    Scheduler& scheduler_;
    const int delayMs_;
    std::function<void()> release_;
    std::uint64_t generation_ = 0;
    QObject context_; // the pending timers go with this object
};

// Returns the heap's free pages to the system (the C library keeps them otherwise).
void trimHeap();

// Call before the first thread starts. Every thread then allocates from the one heap whose
// free pages and top trimHeap() can give back: a thread's own heap keeps its top (a freed
// 27 MB crop) however long the program is idle.
void keepTheHeapTrimmable();

} // namespace karvo
