// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace karvo::test {

// A clock that moves only when the test says so. Timers fire in due order; a timer whose
// context is gone is skipped, as with QTimer.
class ManualScheduler final : public Scheduler {
public:
    void singleShot(int milliseconds, QObject* context, std::function<void()> fn) override;
    std::unique_ptr<RepeatingTimer> repeating(int milliseconds, QObject* context,
                                              std::function<void()> fn) override;

    void advance(int milliseconds);
    int now() const { return now_; }
    int pendingCount() const;

private:
    struct Entry {
        int due;
        int interval; // 0 for one-shot
        long long order;
        QPointer<QObject> context;
        std::function<void()> fn;
        std::shared_ptr<bool> alive;
    };
    class Timer;
    std::vector<Entry> entries_;
    int now_ = 0;
    long long order_ = 0;
};

} // namespace karvo::test
