// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Scheduler.h"

#include <QPointer>
#include <QTimer>

namespace karvo {
namespace {

// Runs deferred work on QTimer. The scheduler has no state of its own; each repeating timer is a
// QTimer that is both a child of its context and deleted by its handle. Either may go first,
// because the QPointer turns null when the context takes the timer with it.
class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(int ms, QObject* context, std::function<void()> fn) {
        timer_ = new QTimer(context);
        // Qt's default coarse timers may be off by about 5% of the interval.
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(ms);
        QObject::connect(timer_, &QTimer::timeout, context, std::move(fn));
        timer_->start();
    }
    ~QtRepeatingTimer() override { delete timer_.data(); }
    void stop() override {
        if (timer_)
            timer_->stop();
    }
    bool isActive() const override { return timer_ && timer_->isActive(); }

private:
    QPointer<QTimer> timer_;
};

class QtScheduler final : public Scheduler {
public:
    void singleShot(int ms, QObject* context, std::function<void()> fn) override {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
    }
    std::unique_ptr<RepeatingTimer> repeating(int ms, QObject* context,
                                              std::function<void()> fn) override {
        return std::make_unique<QtRepeatingTimer>(ms, context, std::move(fn));
    }
};

} // namespace

// Created on the first call and shared by all callers until the program exits.
Scheduler& systemScheduler() {
    static QtScheduler scheduler;
    return scheduler;
}

} // namespace karvo
