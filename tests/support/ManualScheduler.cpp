// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ManualScheduler.h"

#include <algorithm>

namespace karvo::test {

// Virtual time for timers: entries wait in a list, and advancing the clock runs those that fall
// due. A repeating timer's handle and its entry share one flag, so stopping or destroying the
// handle kills the entry, which is removed on a later pass.
class ManualScheduler::Timer final : public RepeatingTimer {
public:
    explicit Timer(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    ~Timer() override { *alive_ = false; }
    void stop() override { *alive_ = false; }
    bool isActive() const override { return *alive_; }

private:
    std::shared_ptr<bool> alive_;
};

void ManualScheduler::singleShot(int ms, QObject* context, std::function<void()> fn) {
    entries_.push_back(
        {now_ + ms, 0, order_++, context, std::move(fn), std::make_shared<bool>(true)});
}

std::unique_ptr<RepeatingTimer> ManualScheduler::repeating(int ms, QObject* context,
                                                           std::function<void()> fn) {
    auto alive = std::make_shared<bool>(true);
    // At least 1, because an interval of 0 marks a one-shot.
    entries_.push_back({now_ + ms, std::max(ms, 1), order_++, context, std::move(fn), alive});
    return std::make_unique<Timer>(alive);
}

void ManualScheduler::advance(int ms) {
    const int target = now_ + ms;
    for (;;) {
        // Repeated on each pass, since a callback may stop timers or destroy contexts.
        std::erase_if(entries_, [](const Entry& e) { return !*e.alive || !e.context; });
        auto next = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == entries_.end() || next->due > target)
            break;
        // Callbacks see their own due time: advance(100) runs a 30 ms repeating timer at 30, 60
        // and 90, then leaves the clock at 100.
        now_ = next->due;
        // Copied and rescheduled before the call, as the callback may add entries and invalidate
        // the iterator.
        Entry e = *next;
        if (e.interval > 0) {
            next->due += e.interval;
            next->order = order_++;
        } else {
            entries_.erase(next);
        }
        e.fn();
    }
    now_ = target;
}

int ManualScheduler::pendingCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return *e.alive && e.context; }));
}

} // namespace karvo::test
