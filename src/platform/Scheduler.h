// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace karvo {

// A running repeating timer; destroying it or calling stop() ends it.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// All deferred work of the main thread goes through here, so tests advance a manual clock
// instead of sleeping. Both forms are weak on `context`: once it is destroyed, nothing runs.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void singleShot(int milliseconds, QObject* context, std::function<void()> fn) = 0;
    virtual std::unique_ptr<RepeatingTimer> repeating(int milliseconds, QObject* context,
                                                      std::function<void()> fn) = 0;
};

// QTimer-backed scheduler of the program.
Scheduler& systemScheduler();

} // namespace karvo
