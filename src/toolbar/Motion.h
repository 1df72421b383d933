// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

// Timing curves of the toolbar's animations, as plain functions of time, and a value that
// follows one of them on the scheduler's clock.
namespace karvo::motion {

// Position at `seconds` of a damped spring released at rest at 0 and pulled towards 1:
// `response` is the period of the undamped oscillation, `dampingFraction` its damping ratio
// (below 1 it overshoots once a little and settles; 1 and above it creeps up without
// overshooting). 0 at and before the release.
double spring(double seconds, double response, double dampingFraction);

// The cubic Bézier timing curve from (0, 0) to (1, 1) with control points (x1, y1) and
// (x2, y2), at progress t in [0, 1].
double cubicBezier(double x1, double y1, double x2, double y2, double t);
inline double easeIn(double t) {
    return cubicBezier(0.42, 0, 1, 1, t);
}
inline double easeInOut(double t) {
    return cubicBezier(0.42, 0, 0.58, 1, t);
}

enum class Curve { spring, easeIn, easeInOut };

struct Timing {
    Curve curve;
    int durationMs; // for the spring: until it has settled
};

// The active look: response 0.3 s, damping fraction 0.7, settled after half a second.
inline constexpr double springResponse = 0.3;
inline constexpr double springDamping = 0.7;
inline constexpr Timing activeTiming{Curve::spring, 500};
inline constexpr Timing hoverTiming{Curve::easeIn, 100};
inline constexpr Timing tooltipTiming{Curve::easeInOut, 120};
inline constexpr Timing paletteTiming{Curve::easeInOut, 150};

// Progress along a curve after `elapsedMs` of `timing`; exactly 1 at the end.
double progress(const Timing& timing, int elapsedMs);

// A value animated towards a target on the scheduler, ticking at 60 per second. A new target
// starts from wherever the value is (no velocity carried over). `changed` runs after every
// step, the last one landing on the target exactly.
class Tween final {
public:
    static constexpr int intervalMs = 16;

    Tween(Scheduler& scheduler, QObject* context, double value = 0)
        : scheduler_(&scheduler), context_(context), value_(value), target_(value) {}
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    void animateTo(double target, const Timing& timing, std::function<void()> changed);
    void jumpTo(double value);
    double value() const { return value_; }
    double target() const { return target_; }
    bool isRunning() const { return timer_ && timer_->isActive(); }

private:
    void tick();

    Scheduler* scheduler_;
    QObject* context_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::unique_ptr<RepeatingTimer> retired_;
    bool inTick_ = false;
    std::function<void()> changed_;
    Timing timing_{Curve::easeIn, 0};
    double value_;
    double from_ = 0;
    double target_;
    int elapsedMs_ = 0;
};

} // namespace karvo::motion
