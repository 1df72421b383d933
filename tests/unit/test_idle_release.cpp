// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IdleRelease.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

using namespace karvo;
using namespace karvo::test;

namespace {

// The release comes a full delay after the last restart, once, and never after the object
// is gone.
TEST(IdleReleaseTest, ReleasesOnceADelayAfterTheLastRestart) {
    ManualScheduler clock;
    int released = 0;
    auto idle = std::make_unique<IdleRelease>(clock, 60000, [&] { ++released; });

    idle->restart();
    clock.advance(59999);
    EXPECT_EQ(released, 0);
    idle->restart(); // another capture ended: the minute starts again
    clock.advance(59999);
    EXPECT_EQ(released, 0);
    clock.advance(1);
    EXPECT_EQ(released, 1);
    clock.advance(600000);
    EXPECT_EQ(released, 1) << "released again without a new restart";

    idle->restart();
    idle.reset();
    clock.advance(60000);
    EXPECT_EQ(released, 1) << "a timer outlived its object";
}

TEST(IdleReleaseTest, RestartFromAnotherThreadArrivesOnTheMainThread) {
    ManualScheduler clock;
    int released = 0;
    IdleRelease idle(clock, 1000, [&] { ++released; });
    std::thread worker([&] { idle.restartSoon(); });
    worker.join();
    EXPECT_EQ(clock.pendingCount(), 0) << "scheduled off the main thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(1000);
    EXPECT_EQ(released, 1);
}

long residentAnonymousKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A crop made on a worker after an earlier frame was freed (which raises the C library's
// threshold, so the crop comes from a heap, not a mapping of its own): 0 when the idle trim
// gives it back to the system.
[[maybe_unused]] int freeACropOnAWorkerAndTrim() {
    keepTheHeapTrimmable();
    constexpr std::size_t frame = 30u << 20;
    constexpr std::size_t crop = 27u << 20;
    auto touched = [](std::size_t bytes) {
        auto* p = static_cast<char*>(std::malloc(bytes));
        std::memset(p, 1, bytes);
        asm volatile("" : : "r"(p) : "memory"); // written, not optimised away
        return p;
    };
    std::free(touched(frame));
    long held = 0;
    std::thread worker([&] {
        char* p = touched(crop);
        held = residentAnonymousKb();
        std::free(p);
    });
    worker.join();
    trimHeap();
    const long kept = residentAnonymousKb();
    std::fprintf(stderr, "held %ld kB, after the trim %ld kB\n", held, kept);
    return held - kept > 20L * 1024 ? 0 : 1;
}

// In a process of its own: a thread of an earlier test would have left a heap to reuse.
TEST(IdleReleaseTest, ACropFreedOnAWorkerGoesBackAtTheTrim) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "not the C library's allocator";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(freeACropOnAWorkerAndTrim()), ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
