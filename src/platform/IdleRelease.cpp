// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IdleRelease.h"

#include <QMetaObject>

#include <malloc.h>

namespace karvo {

IdleRelease::IdleRelease(Scheduler& scheduler, int delayMs, std::function<void()> release)
    : scheduler_(scheduler), delayMs_(delayMs), release_(std::move(release)) {}

void IdleRelease::restart() {
    // A timer cannot be taken back; an older one finds a newer generation and does nothing.
    const std::uint64_t generation = ++generation_;
    scheduler_.singleShot(delayMs_, &context_, [this, generation] {
        if (generation == generation_ && release_)
            release_();
    });
}

void IdleRelease::restartSoon() {
    QMetaObject::invokeMethod(
        &context_, [this] { restart(); }, Qt::QueuedConnection);
}

void trimHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void keepTheHeapTrimmable() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace karvo
