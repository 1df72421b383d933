// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar's timing curves: the damped spring against its closed form's landmarks, the
// Bézier easings, and a value animated on the manual clock.
#include "support/ManualScheduler.h"
#include "toolbar/Motion.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace karvo::motion;

namespace {

// Checks the motion curves as functions of time, then a Tween that plays one on a clock the test
// moves by hand. spring() takes seconds while the timings hold milliseconds, hence the divisions
// by 1000. The spring is held to its known peak and sampled every millisecond for its shape; the
// easings are checked at chosen points. The Tween test then counts every step, so nothing depends
// on real time.
TEST(Spring, UnderdampedOvershootsOnceByTheDampingRatiosAmountAndSettles) {
    const double response = 0.3, zeta = 0.7;
    EXPECT_EQ(spring(0, response, zeta), 0);
    EXPECT_EQ(spring(-1, response, zeta), 0);
    // The peak comes at half the damped period with an overshoot of exp(-zeta pi / sqrt(1-z^2)).
    const double omegaD = 2 * std::numbers::pi / response * std::sqrt(1 - zeta * zeta);
    // For these values the peak comes at about 0.21 s, at a height of about 1.046.
    const double peakTime = std::numbers::pi / omegaD;
    const double overshoot = std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta));
    EXPECT_NEAR(spring(peakTime, response, zeta), 1 + overshoot, 1e-9);
    EXPECT_NEAR(overshoot, 0.046, 0.001);
    double highest = 0, previous = 0;
    bool rising = true;
    for (int ms = 1; ms < 1000; ++ms) {
        const double t = ms / 1000.0;
        const double x = spring(t, response, zeta);
        highest = std::max(highest, x);
        // The check stops 2 ms short of the peak, because the curve falls after it.
        if (t < peakTime - 0.002)
            rising = rising && x > previous;
        previous = x;
    }
    EXPECT_TRUE(rising);
    // The samples are 1 ms apart and can miss the exact peak, so the tolerance is wider than
    // above.
    EXPECT_NEAR(highest, 1 + overshoot, 1e-4);
    EXPECT_NEAR(spring(activeTiming.durationMs / 1000.0, response, zeta), 1, 1e-3)
        << "settled when the animation lands";
}

TEST(Spring, CriticalAndOverdampedNeverOvershoot) {
    for (double zeta : {1.0, 1.5}) {
        double previous = 0;
        for (int ms = 1; ms < 2000; ++ms) {
            const double t = ms / 1000.0;
            const double x = spring(t, 0.3, zeta);
            EXPECT_LE(x, 1.0) << zeta << " at " << t;
            // Equality is allowed: close to 1 the steps become smaller than a double can show.
            EXPECT_GE(x, previous) << zeta << " at " << t;
            previous = x;
        }
        EXPECT_NEAR(previous, 1, 1e-3);
    }
    // Continuous across the critical ratio.
    EXPECT_NEAR(spring(0.1, 0.3, 0.999999), spring(0.1, 0.3, 1.0), 1e-5);
    EXPECT_NEAR(spring(0.1, 0.3, 1.000001), spring(0.1, 0.3, 1.0), 1e-5);
}

TEST(Easing, CurvesRunFromZeroToOneWithTheirShapes) {
    EXPECT_DOUBLE_EQ(easeIn(0), 0);
    EXPECT_NEAR(easeIn(1), 1, 1e-9);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-6) << "symmetric";
    EXPECT_NEAR(easeInOut(0.25) + easeInOut(0.75), 1, 1e-6);
    EXPECT_LT(easeIn(0.5), 0.35) << "slow start";
    EXPECT_NEAR(cubicBezier(0.42, 0, 0.58, 1, 0.2), 0.08166, 1e-4); // solved by bisection
    // Control points at the ends of the diagonal make progress equal to time.
    EXPECT_NEAR(cubicBezier(0, 0, 1, 1, 0.3), 0.3, 1e-6) << "the straight line";
}

TEST(Tween, StepsOnTheClockLandsOnTheTargetAndRestartsFromWhereItIs) {
    karvo::test::ManualScheduler scheduler;
    // Declared before the tween, so it is destroyed after it.
    QObject context;
    Tween tween(scheduler, &context);
    int changes = 0;
    tween.animateTo(1, tooltipTiming, [&] { ++changes; });
    EXPECT_TRUE(tween.isRunning());
    scheduler.advance(Tween::intervalMs * 4);
    const double partway = tween.value();
    // Four steps of 16 ms make 64 of the tooltip's 120 ms.
    EXPECT_NEAR(partway, easeInOut(64.0 / 120), 1e-9);
    tween.animateTo(0, tooltipTiming, [&] { ++changes; });
    scheduler.advance(Tween::intervalMs);
    EXPECT_LT(tween.value(), partway);
    scheduler.advance(200);
    EXPECT_DOUBLE_EQ(tween.value(), 0);
    EXPECT_FALSE(tween.isRunning());
    // Four steps before the restart, then eight: 120 / 16 is 7.5, so the eighth step lands. The
    // 200 ms leave room for further steps, which would show up in this count.
    EXPECT_EQ(changes, 4 + 8);
    // A finished tween leaves no timer behind.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
