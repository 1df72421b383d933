// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace karvo::motion {

// Computes eased positions and steps a Tween along them. animateTo stores the start, target and
// timing and keeps a repeating timer going; each tick adds 16 ms to the elapsed time, has progress
// turn it into a position on the curve and blends start and target by it. Time is thus counted in
// ticks, not read from a clock. A callback may call animateTo again from inside a tick, so a timer
// replaced there stays in retired_ until a later restart.
double spring(double t, double response, double zeta) {
    if (t <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = std::exp(-zeta * omega * t);
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
    }
    if (zeta == 1)
        return 1 - decay * (1 + omega * t);
    // Overdamped: the sum of two decaying exponentials.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    // Both rates are negative because root is smaller than zeta * omega, so both terms die out:
    // zeta 1.25 gives -0.5 omega and -2 omega.
    const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double cubicBezier(double x1, double y1, double x2, double y2, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto bezier = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    const auto slope = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    };
    // Solve x(s) = t: Newton steps from s = t, bisection where the slope is flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double dx = bezier(x1, x2, s) - t;
        if (std::abs(dx) < 1e-7)
            return bezier(y1, y2, s);
        const double d = slope(x1, x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s = std::clamp(s - dx / d, 0.0, 1.0);
    }
    // For x1 and x2 within [0, 1], x never falls as s grows, so comparing x with t tells which
    // half holds the solution.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(x1, x2, s);
        if (std::abs(x - t) < 1e-7)
            break;
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1, y2, s);
}

double progress(const Timing& timing, int elapsedMs) {
    // The spring only approaches 1, so the end is set here; for the active look the decay left at
    // 500 ms is about 0.0007.
    if (elapsedMs >= timing.durationMs)
        return 1;
    const double t = static_cast<double>(elapsedMs) / timing.durationMs;
    switch (timing.curve) {
    case Curve::spring:
        return spring(elapsedMs / 1000.0, springResponse, springDamping);
    case Curve::easeIn:
        return easeIn(t);
    case Curve::easeInOut:
        return easeInOut(t);
    }
    return 1;
}

void Tween::animateTo(double target, const Timing& timing, std::function<void()> changed) {
    if (target == target_ && (isRunning() || value_ == target))
        return;
    from_ = value_;
    target_ = target;
    timing_ = timing;
    changed_ = std::move(changed);
    elapsedMs_ = 0;
    if (timing.durationMs <= 0) {
        jumpTo(target);
        if (changed_)
            changed_();
        return;
    }
    // A running timer carries on with the fields just set, and the new run takes its first step at
    // the next tick.
    if (isRunning())
        return;
    // A stopped timer is never destroyed from inside its own tick.
    retired_ = std::move(timer_);
    if (!inTick_)
        retired_.reset();
    timer_ = scheduler_->repeating(intervalMs, context_, [this] { tick(); });
}

void Tween::jumpTo(double value) {
    if (timer_)
        timer_->stop();
    value_ = target_ = value;
}

void Tween::tick() {
    if (!isRunning())
        return;
    elapsedMs_ += intervalMs;
    const double p = progress(timing_, elapsedMs_);
    value_ = from_ + (target_ - from_) * p;
    // Elapsed time grows in steps of 16, so a 100 ms timing ends on the seventh tick, at 112 ms.
    if (elapsedMs_ >= timing_.durationMs) {
        value_ = target_;
        timer_->stop();
    }
    // The callback may start another animation of this value.
    inTick_ = true;
    // Runs a copy, since animateTo called from the callback replaces changed_ during the call.
    if (auto changed = changed_)
        changed();
    inTick_ = false;
}

} // namespace karvo::motion
