// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Fade.h"

namespace karvo {

void Fade::start(double from, double to, std::function<void(double)> apply) {
    // The old timer is dropped here, never from inside its own tick.
    timer_.reset();
    apply_ = std::move(apply);
    count_ = 0;
    value_ = from;
    target_ = to;
    step_ = (to - from) / steps;
    timer_ = scheduler_->repeating(intervalMs, context_, [this] { tick(); });
}

void Fade::stop() {
    if (timer_)
        timer_->stop();
}

void Fade::tick() {
    if (!isRunning())
        return;
    ++count_;
    if (count_ >= steps) {
        value_ = target_;
        timer_->stop();
    } else {
        value_ += step_;
    }
    apply_(value_);
}

} // namespace karvo
