#include "platform/IdleRelease.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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

} // namespace
