// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

namespace karvo {

// A value stepped linearly towards a target in a fixed number of ticks at 60 per second.
// Each tick hands the new value to `apply`; the last tick lands on the target exactly.
// Restarting stops the previous run, so a fade can begin from wherever the last one got to.
class Fade final {
public:
    static constexpr int steps = 12;      // 0.2 s at 60 ticks per second
    static constexpr int intervalMs = 17; // 1/60 s, rounded

    Fade(Scheduler& scheduler, QObject* context) : scheduler_(&scheduler), context_(context) {}
    // The running timer calls back into this object.
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;

    void start(double from, double to, std::function<void(double)> apply);
    void stop();
    bool isRunning() const { return timer_ && timer_->isActive(); }
    double target() const { return target_; }

private:
    void tick();

    Scheduler* scheduler_;
    QObject* context_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::function<void(double)> apply_;
    int count_ = 0;
    double value_ = 0;
    double target_ = 0;
    double step_ = 0;
};

} // namespace karvo
